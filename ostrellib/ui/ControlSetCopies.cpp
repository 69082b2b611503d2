// Widgets the control set makes itself: new widgets of a type, copies of a
// widget tree, and the binding of a table row into a copy (a list box's item).
#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/core/TextTable.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/TextBox.h"
#include "ostrellib/ui/WidgetFactory.h"

namespace ostrellib::ui {

namespace {

// When one of these bits is set in localisedMask, the template's companion field holds a column
// key of the row instead of a widget id. DuplicateOnce and CopyStateOnce therefore do not follow
// it, and ResolveLocalised fills the item's companion from the row.
constexpr uint16_t kSetKeepsCompanion1 = 0x0010;
constexpr uint16_t kSetKeepsCompanion2 = 0x0020;

// Child i of a widget as a row binding pairs them: through a visible window
// (any windowed type but 24), else in plain order; 0 past the end.
uint32_t BoundChild(const WidgetBase& w, uint32_t i) {
  // Without this test, the modulo below would divide by zero.
  if (w.childCount == 0) return 0;
  if (w.windowStart != -1 && w.type != kTypeWindowed) {
    if (w.windowCount < 0 || i >= static_cast<uint32_t>(w.windowCount)) return 0;
    // The window wraps around the child list: with 5 children, windowStart 3 and windowCount 4, i
    // = 0 to 3 gives children 3, 4, 0 and 1, and i = 4 gives 0.
    return w.ChildIds()[(static_cast<uint32_t>(w.windowStart) + i) % w.childCount];
  }
  return i < w.childCount ? w.ChildIds()[i] : 0;
}

// A text box with bit 0x0001 is skipped because ResolveLocalised uses such a text only to name a
// column of the row.
void LayOutText(WidgetBase& w) {
  if (w.type != kTypeTextBox || (w.localisedMask & 0x0001) != 0) return;
  if (auto* box = dynamic_cast<TextBox*>(&w)) box->LayoutText();
}

} // namespace

// Returns null when no temporary id is free or the factory does not know the type; nothing has
// been added to the set by then.
AcsBlok* ActrlSez::CreateWidgetEntry(uint32_t type) {
  const uint32_t id = FreeTemporaryId();
  if (id == 0) return nullptr;
  std::unique_ptr<WidgetBase> widget = WidgetFactory::Create(type);
  if (!widget) return nullptr;
  widget->SetType(type);
  widget->id = id;
  widget->propertyMask |= 0x0001;
  widget->parentId = 0;
  // The widget keeps its address when the entry takes ownership, so this reference stays valid
  // after the move.
  WidgetBase& w = *widget;
  auto* entry = new AcsBlok(std::move(widget), true, kNoKey);
  Place(entry, false);
  AddMemory(w);
  IndexInsert(id, entry);
  return entry;
}

WidgetBase* ActrlSez::CreateWidget(uint32_t type) {
  AcsBlok* entry = CreateWidgetEntry(type);
  return entry != nullptr ? entry->widget.get() : nullptr;
}

// Returns the id of the new root, or 0 when the source is not held or no copy could be made.
uint32_t ActrlSez::DuplicateSubtree(uint32_t id, uint32_t parentId) {
  std::vector<std::pair<uint32_t, uint32_t>> copies;
  return DuplicateOnce(id, parentId, copies);
}

// Copies the widget first, then its companions and children with the new id as their parent.
// `copies` maps each original id to its copy for the whole call.
uint32_t ActrlSez::DuplicateOnce(uint32_t id, uint32_t parentId, std::vector<std::pair<uint32_t, uint32_t>>& copies) {
  // A widget met again in this copy (a cycle, or one shared by two parents)
  // is copied once: later references name that copy.
  for (const auto& [original, copy] : copies) {
    if (original == id) return copy;
  }
  WidgetBase* source = WidgetOf(id);
  if (source == nullptr) return 0;
  const uint32_t newId = FreeTemporaryId();
  if (newId == 0) return 0;
  std::unique_ptr<WidgetBase> widget = WidgetFactory::Create(source->type);
  if (!widget) return 0;
  WidgetBase& w = *widget;
  w.CopyFrom(newId, *source);
  BindIni(w);
  w.LoadResources(resourceId);
  LayOutText(w);
  auto* entry = new AcsBlok(std::move(widget), true, kNoKey);
  Place(entry, false);
  w.parentId = parentId;
  AddMemory(w);
  IndexInsert(newId, entry);
  w.flags |= WidgetBase::kNeedsRedraw;
  // The copy must be indexed and recorded before its parts are duplicated. The index entry keeps
  // FreeTemporaryId from handing out newId again, and the record ends cycles: if A has child B and
  // B names A, the copy of B gets the id of A's copy.
  copies.emplace_back(id, newId);

  // The source's lists are read as ids: copying may move entries around.
  const uint32_t companion1 = source->companionId1, companion2 = source->companionId2;
  const uint16_t sourceLocalised = source->localisedMask;
  std::vector<uint32_t> children(source->ChildIds(), source->ChildIds() + source->childCount);
  if (companion1 != 0 && (sourceLocalised & kSetKeepsCompanion1) == 0) {
    // A companion that cannot be copied leaves 0 here, so the copy then has no companion.
    w.companionId1 = DuplicateOnce(companion1, newId, copies);
    w.propertyMask |= 0x8000;
  }
  if (companion2 != 0 && (sourceLocalised & kSetKeepsCompanion2) == 0) {
    w.companionId2 = DuplicateOnce(companion2, newId, copies);
    w.propertyMask |= 0x10000;
  }
  for (size_t i = 0; i < children.size() && i < w.childCount; ++i) {
    const uint32_t copy = DuplicateOnce(children[i], newId, copies);
    // A child that cannot be copied keeps the original's id in the list, so source and copy then
    // share that child.
    if (copy != 0) const_cast<uint32_t*>(w.ChildIds())[i] = copy;
  }
  return newId;
}

// Walks template and item in step, so the item should have the same shape as the template, as a
// tree from DuplicateSubtree does. Returns the item, or null when either id is not held.
WidgetBase* ActrlSez::CopyState(uint32_t templateId, uint32_t itemId, const TextTableRow& row) {
  WidgetBase* templ = WidgetOf(templateId);
  WidgetBase* item = WidgetOf(itemId);
  if (templ == nullptr || item == nullptr) return nullptr;
  std::unordered_set<uint64_t> seen;
  CopyStateOnce(*templ, *item, row, seen);
  return item;
}

void ActrlSez::CopyStateOnce(WidgetBase& templ, WidgetBase& item, const TextTableRow& row,
                             std::unordered_set<uint64_t>& seen) {
  // The visited key is the pair, not one widget, because the same template part may be bound to
  // several items. Template 0x12 with item 0x34 gives 0x0000001200000034.
  if (!seen.insert((uint64_t{templ.id} << 32) | item.id).second) return;
  auto bindPair = [&](uint32_t templateId, uint32_t itemId) {
    WidgetBase* t = WidgetOf(templateId);
    WidgetBase* i = WidgetOf(itemId);
    if (t != nullptr && i != nullptr) CopyStateOnce(*t, *i, row, seen);
  };
  for (uint32_t i = 0;; ++i) {
    const uint32_t t = BoundChild(templ, i), c = BoundChild(item, i);
    // Binding ends at the first position where either side has no child, so surplus children on
    // the longer side stay unbound.
    if (t == 0 || c == 0) break;
    bindPair(t, c);
  }
  if (templ.companionId1 != 0 && (templ.localisedMask & kSetKeepsCompanion1) == 0) {
    bindPair(templ.companionId1, item.companionId1);
  }
  if (templ.companionId2 != 0 && (templ.localisedMask & kSetKeepsCompanion2) == 0) {
    bindPair(templ.companionId2, item.companionId2);
  }
  static constexpr uint16_t kSlotBits[3] = {0x0400, 0x0800, 0x1000};
  for (int s = 0; s < 3; ++s) {
    if (templ.sharedBackgroundIds[s] != 0 && (templ.localisedMask & kSlotBits[s]) != 0) {
      bindPair(templ.sharedBackgroundIds[s], item.sharedBackgroundIds[s]);
    }
  }
  // The parts are bound before this test, so a screen or a widget without localised fields still
  // passes the row on to its children.
  if (templ.type == kTypeScreen || templ.localisedMask == 0) return;
  // New texts and ids can change the widget's byte size, so the old size leaves the total before
  // the change and the new size enters after it.
  SubtractMemory(item);
  ResolveLocalised(templ, item, row);
  item.flags |= WidgetBase::kNeedsRedraw;
  AddMemory(item);
}

// For each bit in the template's mask, the matching template field is read as a column key, and
// the value found in the row goes into the item. The template itself is not changed.
void ActrlSez::ResolveLocalised(WidgetBase& templ, WidgetBase& item, const TextTableRow& row) {
  const uint16_t mask = templ.localisedMask;
  auto find = [&](uint32_t key) { return TextTable::FindValue(row, key); };
  if ((mask & 0x0080) != 0) {
    HandlerTexts texts;
    for (int32_t i = 0; i < row.count; ++i) {
      texts.ids.push_back(row.columnIds[i]);
      texts.texts.push_back(row.values[i]);
    }
    WidgetBase::ResolveEventTexts(item, templ, texts);
    if (AcsBlok* entry = EntryOf(item)) PreloadEventTargets(ResourceContainer(), *entry, item.parentId);
  }
  static constexpr uint16_t kSlotBits[3] = {0x0400, 0x0800, 0x1000};
  static constexpr uint32_t kExtBits[3] = {0x04, 0x08, 0x10};
  for (int s = 0; s < 3; ++s) {
    if ((mask & kSlotBits[s]) == 0 || templ.sharedBackgroundIds[s] == 0) continue;
    // The old background's bitmaps go first, because the item no longer names that widget once the
    // id is overwritten.
    if (WidgetBase* old = WidgetOf(item.sharedBackgroundIds[s]); old != nullptr && old != &item) ReleaseBitmaps(*old);
    if (const Astring* value = find(templ.sharedBackgroundIds[s])) {
      // The row holds a name, and its CRC-32 is the widget id.
      item.sharedBackgroundIds[s] = Crc32OfString(value->c_str());
      item.UseSharedBackground(static_cast<WidgetBase::Slot>(s));
    } else {
      item.sharedBackgroundIds[s] = 0;
    }
    // The property bits are set even when the row has no value, so that the cleared id also counts
    // as set.
    item.propertyMask |= 0x80000000;
    item.extPropertyMask |= kExtBits[s];
  }
  auto companion = [&](uint16_t bit, uint32_t templateId, uint32_t& itemId, uint32_t propertyBit) {
    if ((mask & bit) == 0) return;
    if (WidgetBase* old = WidgetOf(itemId); old != nullptr && old != &item) ReleaseBitmaps(*old);
    if (const Astring* value = find(templateId)) {
      itemId = Crc32OfString(value->c_str());
      // The companion is loaded with the item as its parent. The id stays in the item whatever
      // Load returns.
      Load(ResourceContainer(), itemId, item.id, false, false);
    } else {
      itemId = 0;
    }
    item.propertyMask |= propertyBit;
  };
  companion(0x0010, templ.companionId1, item.companionId1, 0x8000);
  companion(0x0020, templ.companionId2, item.companionId2, 0x10000);
  if ((mask & 0x0040) != 0) {
    const Astring* value = find(static_cast<uint32_t>(templ.GetValue()));
    // A missing column gives the value 0, whereas a missing column for `enabled` below counts as
    // 1, so the item stays usable.
    item.SetValue(value != nullptr ? value->ToInt() : 0, false);
  }
  if ((mask & 0x0200) != 0) {
    const Astring* value = find(templ.enabled);
    const int32_t n = value != nullptr ? value->ToInt() : 1;
    item.enabled = static_cast<uint32_t>(n);
    item.propertyMask |= 0x20000000;
    if (n != 0) {
      item.flags &= ~WidgetBase::kDisabled;
    } else {
      item.flags |= WidgetBase::kDisabled;
    }
  }
  if ((mask & 0x0001) != 0) {
    const Astring* value = templ.GetText() != nullptr ? find(Crc32OfString(templ.GetText())) : nullptr;
    if (value != nullptr) {
      item.SetText(value->c_str(), false);
      // The INI binding is written in the text itself, so it can be read only after SetText, and
      // the layout comes last to measure the final text.
      BindIni(item);
      LayOutText(item);
    } else {
      item.SetText(static_cast<const char*>(nullptr), false);
    }
  }
  if (WidgetBase::Localise(item, templ, row)) item.LoadResources(resourceId);
}

} // namespace ostrellib::ui
