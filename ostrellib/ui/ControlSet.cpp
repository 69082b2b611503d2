// The control set's cache: the id index, record look-up with screen overlays,
// the "INI:[" bindings, loading of what a widget names, and memory.
#include "ostrellib/ui/ControlSet.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/core/Aini.h"
#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/files/ResourceFile.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/ui/ListBox.h"
#include "ostrellib/ui/TextBox.h"
#include "ostrellib/ui/WidgetFactory.h"
#include "ostrellib/ui/WidgetRecordReader.h"

namespace ostrellib::ui {

namespace {

constexpr uint32_t kNoRecordKey = 0xFFFFFFFF;
// Widgets with this flag all share one entry, stored under kSharedHandlerId and indexed under
// their own ids as well.
constexpr uint32_t kSharedHandlerFlagBit = 0x0004;
constexpr uint32_t kIdChangedBit = 0x0001;

uint32_t Key(int32_t key) { return static_cast<uint32_t>(key); }

// Splits "INI:[section]key" into its two names; false when the text is no
// binding (no prefix, or no "]").
bool SplitBinding(const char* text, std::string* section, std::string* key) {
  if (text == nullptr || std::strncmp(text, "INI:[", 5) != 0) return false;
  const char* rest = text + 5;
  const char* close = std::strchr(rest, ']');
  if (close == nullptr) return false;
  section->assign(rest, close);
  key->assign(close + 1);
  return true;
}

} // namespace

// Null when there is no current lookup or when it is not a control set.
ActrlSez* CurrentControlSet() { return dynamic_cast<ActrlSez*>(CurrentWidgetLookup()); }

ActrlSez::ActrlSez() : eventList_(std::make_unique<Aseznam>()), ownContainer_(std::make_unique<Aseznam>()) {
  dirty_ = {0xFFFF, 0xFFFF, static_cast<int32_t>(0xFFFF0001u), static_cast<int32_t>(0xFFFF0001u)};
}

ActrlSez::~ActrlSez() {
  // The order matters: the lookup is withdrawn first, so that widgets being destroyed are not
  // resolved through this set, and the index is emptied before the entries its plain pointers
  // refer to are deleted.
  if (CurrentWidgetLookup() == this) SetWidgetLookup(nullptr);
  index_.clear();
  eventList_.reset();
  ownContainer_.reset();
  current_ = nullptr;
  DeleteAll();
}

// ---- Index -----------------------------------------------------------------------------

AcsBlok* ActrlSez::FindById(uint32_t id) const {
  // The binary search needs the index sorted by id, which IndexInsert maintains. Several ids may
  // lead to the same entry.
  auto it = std::lower_bound(index_.begin(), index_.end(), id,
                             [](const std::pair<uint32_t, AcsBlok*>& p, uint32_t v) { return p.first < v; });
  return it != index_.end() && it->first == id ? it->second : nullptr;
}

WidgetBase* ActrlSez::WidgetOf(uint32_t id) const {
  if (id == 0) return nullptr;
  AcsBlok* entry = FindById(id);
  return entry != nullptr ? entry->widget.get() : nullptr;
}

// Compares addresses as well as ids, so a separate widget that merely carries the same id is not
// taken for the cached one.
AcsBlok* ActrlSez::EntryOf(const WidgetBase& widget) const {
  AcsBlok* entry = FindById(widget.id);
  return entry != nullptr && entry->widget.get() == &widget ? entry : nullptr;
}

// Null for an unknown resource id. Load can then still return cached entries but cannot read new
// ones.
ResourceFile* ActrlSez::ResourceContainer() const {
  switch (resourceId) {
    case graphic::kDefaultContainer:
    case graphic::kPoiIconContainer:
    case graphic::kThirdContainer:
    case graphic::kFourthContainer: return graphic::CurrentContainer(resourceId);
    default: return nullptr;
  }
}

void ActrlSez::IndexInsert(uint32_t id, AcsBlok* entry) {
  auto it = std::lower_bound(index_.begin(), index_.end(), id,
                             [](const std::pair<uint32_t, AcsBlok*>& p, uint32_t v) { return p.first < v; });
  // An id that is already present is pointed at the new entry. The old entry is not deleted, since
  // the index does not own what it points to.
  if (it != index_.end() && it->first == id) {
    it->second = entry;
    return;
  }
  if (index_.size() == indexCapacity_) indexCapacity_ += 16;
  index_.insert(it, {id, entry});
}

// Takes away this one id. The entry stays in the list and under its other ids.
void ActrlSez::IndexRemove(uint32_t id) {
  auto it = std::lower_bound(index_.begin(), index_.end(), id,
                             [](const std::pair<uint32_t, AcsBlok*>& p, uint32_t v) { return p.first < v; });
  if (it != index_.end() && it->first == id) index_.erase(it);
}

uint32_t ActrlSez::FreeTemporaryId() const {
  // Walk the index from its top: the first gap below 0xFFFFFFFF is the answer.
  uint32_t candidate = 0xFFFFFFFE;
  // With 0xFFFFFFFF, 0xFFFFFFFE and 0xFFFFFFFC in use, the first is skipped, the second lowers the
  // candidate to 0xFFFFFFFD, and the third lies below it, so 0xFFFFFFFD is free.
  for (auto it = index_.rbegin(); it != index_.rend(); ++it) {
    if (it->first > candidate) continue;
    if (it->first < candidate) break;
    // Zero stands for no widget, so it is returned to say that no id is left.
    if (candidate == 1) return 0;
    --candidate;
  }
  return candidate;
}

// Renames the widget in its parent's child list and in the parentId of its children and
// companions. The index is left alone, so the caller has to remove the old id and insert the new
// one.
void ActrlSez::ChangeId(AcsBlok& entry, uint32_t newId) {
  WidgetBase& w = *entry.widget;
  const uint32_t oldId = w.id;
  if (WidgetBase* parent = WidgetOf(w.parentId); parent != nullptr && parent != &w) {
    const int32_t at = parent->IndexOfChild(oldId);
    if (at >= 0) const_cast<uint32_t*>(parent->ChildIds())[at] = newId;
  }
  for (uint32_t i = 0; i < w.childCount; ++i) {
    if (WidgetBase* child = WidgetOf(w.ChildIds()[i]); child != nullptr && child != &w) child->parentId = newId;
  }
  for (uint32_t companion : {w.companionId1, w.companionId2}) {
    if (WidgetBase* c = WidgetOf(companion); c != nullptr && c != &w) c->parentId = newId;
  }
  w.propertyMask |= kIdChangedBit;
  w.id = newId;
}

void ActrlSez::DeleteEntry(AcsBlok* entry) {
  // The current entry and the index pairs are cleared before the entry goes, or they would point
  // at a deleted object.
  if (entry == current_) current_ = nullptr;
  // One entry may be indexed under several ids.
  index_.erase(std::remove_if(index_.begin(), index_.end(),
                              [entry](const std::pair<uint32_t, AcsBlok*>& p) { return p.second == entry; }),
               index_.end());
  Remove(entry, true);
}

// ---- Loading ---------------------------------------------------------------------------

void ActrlSez::SubtractMemory(const WidgetBase& widget) {
  // Callers subtract before they change a widget and add its new size afterwards. Stopping at zero
  // keeps the unsigned total from wrapping if the size has grown in between.
  const uint32_t size = widget.GetByteSize();
  memoryInUse_ = memoryInUse_ >= size ? memoryInUse_ - size : 0;
}

std::unique_ptr<WidgetBase> ActrlSez::CreateFromRecord(ResourceFile& file, uint32_t id) {
  // The type comes from the base record, else from the second key's.
  const uint32_t second = Key(secondKey);
  if (!file.OpenBlock(id, kNoRecordKey, kNoRecordKey) && (second == kNoRecordKey || !file.OpenBlock(id, second, kNoRecordKey))) return nullptr;
  return WidgetFactory::Create(RecordTypeCode(file));
}

// Reads the base record, or the second key's when there is none, and then the current screen's
// overlay on top if asked. A missing overlay is no failure, but one that opens and cannot be read
// is.
bool ActrlSez::FillFromRecords(ResourceFile& file, WidgetBase& widget, uint32_t id, bool withOverlay) {
  const uint32_t second = Key(secondKey);
  bool read = false;
  if (file.OpenBlock(id, kNoRecordKey, kNoRecordKey)) {
    read = ReadWidgetRecord(widget, file, true);
  } else if (second != kNoRecordKey && file.OpenBlock(id, second, kNoRecordKey)) {
    read = ReadWidgetRecord(widget, file, true);
  }
  if (!read) return false;
  if (widget.id == 0) widget.id = id;
  if (withOverlay && screenKey != kNoKey && file.OpenBlock(id, second, Key(screenKey))) {
    return ReadWidgetRecord(widget, file, false);
  }
  return true;
}

void ActrlSez::FinishLoad(WidgetBase& widget) {
  // The binding is applied before the resources are loaded, and text is laid out last, when both
  // are done.
  BindIni(widget);
  widget.LoadResources(resourceId);
  if (widget.type == kTypeTextBox && (widget.localisedMask & 0x0001) == 0) {
    if (auto* box = dynamic_cast<TextBox*>(&widget)) box->LayoutText();
  }
}

void ActrlSez::Place(AcsBlok* entry, bool atTail) {
  // New entries normally go in just before the current one. The tail is used on request or when
  // there is no current entry.
  if (atTail || current_ == nullptr) {
    AddTail(entry);
  } else {
    InsertBefore(current_, entry);
  }
}

// Returns the entry for id, cached or newly read, or null when id is zero or nothing can be read.
// A cached entry with keep clear is returned untouched, read again for another screen key, or
// refreshed. One with keep set gives up its id and a new widget is read in its place.
AcsBlok* ActrlSez::Load(ResourceFile* container, uint32_t id, uint32_t parentId, bool useSecondKey, bool noReload) {
  if (id == 0) return nullptr;
  AcsBlok* cached = FindById(id);
  if (cached != nullptr && cached->keep == 0) {
    WidgetBase& w = *cached->widget;
    if (noReload || (w.flags & kSharedHandlerFlagBit) != 0) return cached;
    // Screens skip the screen key check. One that does not already follow the current entry is
    // moved to the tail, where Remove with false takes it out of the list without deleting it.
    if ((w.flags & WidgetBase::kFillsScreen) != 0) {
      if (current_ != nullptr && cached != current_) {
        bool follows = false;
        for (Aprvek* p = current_->Next(); p != nullptr && !follows; p = p->Next()) follows = p == cached;
        if (!follows) {
          Remove(cached, false);
          AddTail(cached);
        }
      }
    } else if (cached->screenKey != screenKey) {
      // The overlay belongs to another screen key, so the records are read again into the same
      // widget object, and pointers to it stay valid. Without a container the old state has to do.
      if (container == nullptr) return cached;
      SubtractMemory(w);
      // Reset and the reading overwrite the flags, so the state gained since the first load is
      // carried across.
      const uint32_t savedFlags = w.flags;
      w.ReleaseAll();
      w.Reset();
      if (!FillFromRecords(*container, w, id, true)) {
        // The widget has been emptied by now, so its entry cannot stay. Its memory was already
        // subtracted above.
        DeleteEntry(cached);
        return nullptr;
      }
      w.id = id;
      w.flags = savedFlags;
      cached->screenKey = screenKey;
      FinishLoad(w);
      AddMemory(w);
      return cached;
    }
    // Used again: bindings and resources come back (a closed screen let
    // its bitmaps go), nothing is read from the record.
    SubtractMemory(w);
    FinishLoad(w);
    // A widget must not become its own parent, or a walk up the parents would not end.
    if (parentId != w.id) w.parentId = parentId;
    w.flags |= WidgetBase::kNeedsRedraw;
    AddMemory(w);
    return cached;
  }
  if (container == nullptr) return nullptr;
  if (cached != nullptr) {
    // A widget the set made itself holds the id: it steps aside.
    const uint32_t temporary = FreeTemporaryId();
    if (temporary == 0) return nullptr;
    // The old id leaves the index before the rename and the temporary one goes in after it, so the
    // id is free for the widget created below.
    IndexRemove(id);
    ChangeId(*cached, temporary);
    IndexInsert(temporary, cached);
  }

  std::unique_ptr<WidgetBase> created = CreateFromRecord(*container, id);
  if (!created) return nullptr;
  WidgetBase& w = *created;
  // The overlay is left out here because the base record's flags decide whether there is one.
  // Shared handlers and screens take none, and their entries keep kNoKey.
  if (!FillFromRecords(*container, w, id, false)) return nullptr;
  int32_t entryKey = kNoKey;
  if ((w.flags & (kSharedHandlerFlagBit | WidgetBase::kFillsScreen)) == 0) {
    if (screenKey != kNoKey && container->OpenBlock(id, Key(secondKey), Key(screenKey))) {
      if (!ReadWidgetRecord(w, *container, false)) return nullptr;
    }
    entryKey = screenKey;
  }

  if ((w.flags & kSharedHandlerFlagBit) != 0) {
    // Once the shared entry exists, a further handler's base record is read on top of it, the
    // widget just created is dropped, and the new id is indexed to the shared entry.
    if (AcsBlok* shared = FindById(kSharedHandlerId)) {
      if (container->OpenBlock(id, kNoRecordKey, kNoRecordKey)) ReadWidgetRecord(*shared->widget, *container, false);
      // The record just read may have put its own id into the shared widget.
      shared->widget->id = kSharedHandlerId;
      IndexInsert(id, shared);
      return shared;
    }
    w.id = kSharedHandlerId;
    w.propertyMask |= kIdChangedBit;
    // The entry takes over the widget, but w still refers to the same object.
    auto* entry = new AcsBlok(std::move(created), false, entryKey);
    AddHead(entry);
    FinishLoad(w);
    AddMemory(w);
    IndexInsert(kSharedHandlerId, entry);
    IndexInsert(id, entry);
    return entry;
  }

  FinishLoad(w);
  auto* entry = new AcsBlok(std::move(created), false, entryKey);
  // Callers in this file pass both arguments true or both false, so their entries go before the
  // current one if there is one.
  Place(entry, useSecondKey && !noReload);
  if (parentId != w.id) w.parentId = parentId;
  w.flags |= WidgetBase::kNeedsRedraw;
  AddMemory(w);
  IndexInsert(id, entry);
  return entry;
}

// Returns true only when a binding changed a toggle's value. A type 3 widget also takes its number
// from the file, but reports false.
bool ActrlSez::BindIni(WidgetBase& widget) {
  Aini* ini = GetConfigIni();
  const char* text = widget.GetText();
  if (ini == nullptr || text == nullptr || (widget.localisedMask & 0x0001) != 0) return false;
  std::string section, key;
  const bool bound = SplitBinding(text, &section, &key);
  if (widget.type == 3) {
    if (bound) widget.value = ini->GetInt(section.c_str(), key.c_str(), widget.value);
    return false;
  }
  if (widget.type != kTypeWindowed) return false;
  widget.SetWindowStart(0);
  const int32_t before = widget.value;
  const bool checked = bound ? ini->GetBoolDefault(section.c_str(), key.c_str(), before != 0) : before != 0;
  widget.SetToggle(checked);
  // The value is reduced to 0 or 1, so a bound 5 that reads as true becomes 1 and counts as
  // changed.
  widget.value = checked ? 1 : 0;
  return bound && widget.value != before;
}

AcsBlok* ActrlSez::LoadWidget(uint32_t id, uint32_t parentId) {
  ResourceFile* container = ResourceContainer();
  AcsBlok* entry = Load(container, id, parentId, false, false);
  // The subtree is loaded even when the entry itself came from the cache, so missing descendants
  // are filled in.
  if (entry != nullptr) LoadSubtree(container, *entry);
  return entry;
}

AcsBlok* ActrlSez::FindOrLoad(uint32_t id, uint32_t parentId, bool preload) {
  // A cached entry comes back as it is, without a refresh or preload, even one with keep set that
  // Load would move aside.
  if (AcsBlok* cached = FindById(id)) return cached;
  ResourceFile* container = ResourceContainer();
  AcsBlok* entry = Load(container, id, parentId, false, false);
  if (entry != nullptr && preload) PreloadEventTargets(container, *entry, parentId);
  return entry;
}

void ActrlSez::LoadSubtree(ResourceFile* container, AcsBlok& entry) {
  WalkGuard guard;
  LoadSubtreeOnce(container, entry, guard);
}

void ActrlSez::LoadSubtreeOnce(ResourceFile* container, AcsBlok& entry, WalkGuard& guard) {
  WidgetBase& w = *entry.widget;
  // A widget already met in this walk ends the branch, so widgets that name each other do not
  // recurse forever.
  if (!guard.First(&w)) return;
  std::vector<uint32_t> named = {w.companionId1, w.companionId2};
  // A list box loads its item template here, and its children are not walked.
  if (w.type == kTypeListBox) {
    if (auto* list = dynamic_cast<ListBox*>(&w)) named.push_back(list->itemTemplateId);
  }
  std::vector<uint32_t> children;
  if ((w.flags & WidgetBase::kHasChildren) != 0 && w.type != kTypeListBox) children = w.WalkChildren();
  // The flag and ids are taken before loading starts, since Load can refresh or re-read widgets. A
  // disabled widget passes the flag down to all it loads, and nothing here clears it.
  const uint32_t disabled = w.flags & WidgetBase::kDisabled;
  const uint32_t loaderId = w.id;
  auto loadOne = [&](uint32_t id) {
    AcsBlok* loaded = Load(container, id, loaderId, false, false);
    if (loaded == nullptr) return;
    loaded->widget->flags |= disabled;
    LoadSubtreeOnce(container, *loaded, guard);
  };
  for (uint32_t id : named) loadOne(id);
  PreloadOnce(container, w, loaderId, guard);
  for (uint32_t id : children) loadOne(id);
}

void ActrlSez::PreloadEventTargets(ResourceFile* container, AcsBlok& entry, uint32_t parentId) {
  WalkGuard guard;
  PreloadOnce(container, *entry.widget, parentId, guard);
}

void ActrlSez::PreloadOnce(ResourceFile* container, WidgetBase& widget, uint32_t parentId, WalkGuard& guard) {
  // The walk holds ids, not the widget: loading may reorder the list.
  std::vector<uint32_t> targets;
  for (uint32_t i = 0; i < widget.eventCount; ++i) {
    uint32_t start = 0, count = 0;
    // A binding names its own table entry and a run of arguments elsewhere in the table: binding 0
    // with start 4 and count 2 yields entries 0, 4 and 5.
    if (!widget.BindingArguments(i, &start, &count)) break;
    targets.push_back(widget.EventTable()[i]);
    for (uint32_t a = 0; a < count; ++a) targets.push_back(widget.EventTable()[start + a]);
  }
  for (uint32_t id : targets) {
    if (id == 0) continue;
    // The last argument makes Load return cached targets untouched, so preloading does not disturb
    // widgets already in use.
    AcsBlok* loaded = Load(container, id, parentId, true, true);
    if (loaded == nullptr) continue;
    WidgetBase& target = *loaded->widget;
    if ((target.type == 2 || target.type == 23) && target.eventCount != 0 && guard.First(&target)) {
      PreloadOnce(container, target, parentId, guard);
    }
  }
}

void ActrlSez::RebindResources(WidgetBase& widget) {
  for (uint32_t companion : {widget.companionId1, widget.companionId2}) {
    if (companion != 0 && FindById(companion) == nullptr) Load(ResourceContainer(), companion, widget.id, false, false);
  }
  if (!widget.HasUnloadedResources()) return;
  // Loading resources changes the widget's size, so the old size comes off the total first and the
  // new one goes on afterwards.
  SubtractMemory(widget);
  widget.LoadResources(resourceId);
  AddMemory(widget);
}

// ---- Widget lookup ---------------------------------------------------------------------

WidgetBase* ActrlSez::Find(uint32_t id) { return WidgetOf(id); }

// Unlike Find, this loads a widget that is not cached, with no parent and no preloading.
WidgetBase* ActrlSez::Create(uint32_t id) {
  AcsBlok* entry = FindOrLoad(id, 0, false);
  return entry != nullptr ? entry->widget.get() : nullptr;
}

// Fills the caller's own widget from the records without caching it or loading its resources. A
// failed read leaves it reset, while a missing container leaves it untouched.
bool ActrlSez::Load(WidgetBase& widget, uint32_t id) {
  ResourceFile* container = ResourceContainer();
  if (container == nullptr) return false;
  widget.ReleaseAll();
  widget.Reset();
  if (FillFromRecords(*container, widget, id, true)) return true;
  widget.ReleaseAll();
  widget.Reset();
  return false;
}

// ---- Memory ------------------------------------------------------------------------------

uint32_t ActrlSez::MemoryUsage() {
  // Summed in 64 bits and then capped, so a large total cannot wrap. The running count is reset to
  // the widgets' bytes alone, before the bookkeeping is added to the result.
  uint64_t total = 0;
  for (Aprvek* p = Head(); p != nullptr; p = p->Next()) total += static_cast<AcsBlok*>(p)->widget->GetByteSize();
  memoryInUse_ = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
  total += uint64_t{Count()} * sizeof(AcsBlok) + sizeof(ActrlSez) + index_.size() * sizeof(index_[0]);
  return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
}

bool ActrlSez::DropIdleSounds() {
  bool dropped = false;
  for (Aprvek* p = Head(); p != nullptr;) {
    auto* entry = static_cast<AcsBlok*>(p);
    // The next entry is taken now because this one may be deleted below.
    p = p->Next();
    // Clips are never playing here: playing a clip is not the widgets' job.
    if (entry->keep == 0 || entry->widget->type != 6 || entry == current_) continue;
    SubtractMemory(*entry->widget);
    DeleteEntry(entry);
    dropped = true;
  }
  return dropped;
}

// Finds the largest sound outside the shown trees and the companion screen, and frees that one if
// release is set. The size is returned either way, with 0 meaning there was nothing to free.
uint32_t ActrlSez::ShrinkSounds(bool release) {
  WalkGuard shown;
  MarkShownTrees(shown);
  WidgetBase* largest = nullptr;
  uint32_t largestSize = 0;
  for (Aprvek* p = Head(); p != nullptr; p = p->Next()) {
    WidgetBase* w = static_cast<AcsBlok*>(p)->widget.get();
    // First is false for widgets that MarkShownTrees has already marked, so sounds on display are
    // passed over.
    if (!shown.First(w) || w->id == companionScreenId) continue;
    const uint32_t size = w->ReleaseSound(false);
    if (size > largestSize) {
      largest = w;
      largestSize = size;
    }
  }
  if (largest != nullptr && release) {
    SubtractMemory(*largest);
    largest->ReleaseSound(true);
    AddMemory(*largest);
  }
  return largestSize;
}

} // namespace ostrellib::ui
