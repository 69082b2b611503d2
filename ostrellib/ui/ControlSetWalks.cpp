// The control set's walks over widget trees. Each walk carries the set of
// widgets it has visited, so child lists, companions and item templates that
// name an ancestor end the walk there instead of overflowing the stack.
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/ListBox.h"

namespace ostrellib::ui {

namespace {

constexpr uint32_t kFocusFlagBit = 0x0200;

} // namespace

// Marks the widget, its companions and its children, depth first. Ids that resolve to no widget
// are skipped.
void ActrlSez::MarkTree(const WidgetBase& w, WalkGuard& guard) const {
  if (!guard.First(&w)) return;
  for (uint32_t id : {w.companionId1, w.companionId2}) {
    if (const WidgetBase* c = WidgetOf(id)) MarkTree(*c, guard);
  }
  for (uint32_t id : w.WalkChildren()) {
    if (const WidgetBase* c = WidgetOf(id)) MarkTree(*c, guard);
  }
}

void ActrlSez::MarkShownTrees(WalkGuard& guard) const {
  for (AcsBlok* screen : ShownScreens()) MarkTree(*screen->widget, guard);
  // First is called for its side effect: it marks the companion screen's own widget.
  if (const WidgetBase* companion = WidgetOf(companionScreenId)) guard.First(companion);
}

bool ActrlSez::Contains(uint32_t id, const WidgetBase* widget) const {
  // One guard for all screens is enough: a widget already searched without a hit need not be
  // searched again under another screen.
  WalkGuard guard;
  if (widget != nullptr) return ContainsOnce(id, *widget, guard);
  for (AcsBlok* screen : ShownScreens()) {
    if (ContainsOnce(id, *screen->widget, guard)) return true;
  }
  return false;
}

bool ActrlSez::ContainsOnce(uint32_t id, const WidgetBase& w, WalkGuard& guard) const {
  if (!guard.First(&w)) return false;
  // Companions match by id alone, and their trees are not entered. A companion id of 0 means none,
  // so it must not match a search for 0.
  if (id == w.id || (id != 0 && (id == w.companionId1 || id == w.companionId2))) return true;
  for (uint32_t child : w.WalkChildren()) {
    // The id is compared before the lookup, so a child that is named but not held by the set still
    // counts as contained.
    if (child == id) return true;
    if (const WidgetBase* c = WidgetOf(child); c != nullptr && ContainsOnce(id, *c, guard)) return true;
  }
  return false;
}

WidgetBase* ActrlSez::FindFocus(const WidgetBase* widget) const {
  WalkGuard guard;
  if (widget != nullptr) return FindFocusOnce(*widget, guard);
  for (AcsBlok* screen : ShownScreens()) {
    if (WidgetBase* found = FindFocusOnce(*screen->widget, guard)) return found;
  }
  return nullptr;
}

// Parents come before their children and siblings go in list order, so the first flagged widget in
// that order wins. Companions are not searched.
WidgetBase* ActrlSez::FindFocusOnce(const WidgetBase& w, WalkGuard& guard) const {
  if (!guard.First(&w)) return nullptr;
  if ((w.flags & kFocusFlagBit) != 0) return const_cast<WidgetBase*>(&w);
  for (uint32_t child : w.WalkChildren()) {
    if (const WidgetBase* c = WidgetOf(child)) {
      if (WidgetBase* found = FindFocusOnce(*c, guard)) return found;
    }
  }
  return nullptr;
}

void ActrlSez::SetPressedTree(WidgetBase* widget, bool pressed) {
  if (widget == nullptr) return;
  WalkGuard guard;
  SetPressedOnce(*widget, pressed, guard);
}

// A widget that is not shown ends the walk with its whole tree untouched. A disabled widget loses
// the pressed flag even when `pressed` is true.
void ActrlSez::SetPressedOnce(WidgetBase& w, bool pressed, WalkGuard& guard) {
  if ((w.flags & WidgetBase::kShown) == 0 || !guard.First(&w)) return;
  if (pressed && (w.flags & WidgetBase::kDisabled) == 0) {
    w.flags |= WidgetBase::kPressed;
  } else {
    w.flags &= ~WidgetBase::kPressed;
  }
  w.flags |= WidgetBase::kNeedsRedraw;
  for (uint32_t id : {w.companionId1, w.companionId2}) {
    if (WidgetBase* c = WidgetOf(id)) SetPressedOnce(*c, pressed, guard);
  }
  // A list box's rows do not take over its pressed state, and option children are left out below.
  // Companions come before this return, so a list box's companions do follow it.
  if ((w.flags & WidgetBase::kHasChildren) == 0 || w.type == kTypeListBox) return;
  for (uint32_t id : w.WalkChildren()) {
    WidgetBase* c = WidgetOf(id);
    if (c != nullptr && c->type != kTypeOption) SetPressedOnce(*c, pressed, guard);
  }
}

void ActrlSez::RedrawSubtree(WidgetBase& widget) {
  WalkGuard guard;
  RedrawOnce(widget, guard);
}

// Follows children only, not companions, and also marks widgets that are not shown.
void ActrlSez::RedrawOnce(WidgetBase& w, WalkGuard& guard) {
  if (!guard.First(&w)) return;
  w.flags |= WidgetBase::kNeedsRedraw;
  for (uint32_t id : w.WalkChildren()) {
    if (WidgetBase* c = WidgetOf(id)) RedrawOnce(*c, guard);
  }
}

void ActrlSez::ReleaseBitmaps(WidgetBase& widget) {
  WalkGuard guard;
  ReleaseBitmapsOnce(widget, guard);
}

// Widgets that are not shown are released too. A widget shared with another tree is the same
// object, so it loses its bitmaps there as well.
void ActrlSez::ReleaseBitmapsOnce(WidgetBase& w, WalkGuard& guard) {
  if (!guard.First(&w)) return;
  w.SetBitmapImage(nullptr);
  w.SetPressedBitmapImage(nullptr);
  w.SetDisabledBitmapImage(nullptr);
  for (uint32_t id : {w.companionId1, w.companionId2}) {
    if (WidgetBase* c = WidgetOf(id)) ReleaseBitmapsOnce(*c, guard);
  }
  for (uint32_t id : w.WalkChildren()) {
    if (WidgetBase* c = WidgetOf(id)) ReleaseBitmapsOnce(*c, guard);
  }
}

void ActrlSez::RefreshLists(WidgetBase& widget) {
  WalkGuard guard;
  RefreshListsOnce(widget, guard);
}

void ActrlSez::RefreshListsOnce(WidgetBase& w, WalkGuard& guard) {
  if (!guard.First(&w)) return;
  if (auto* list = dynamic_cast<ListBox*>(&w)) {
    list->ResetList(false, false);
    // The walk does not go into the list's rows; ResetList deals with the list as a whole.
    return;
  }
  for (uint32_t id : w.WalkChildren()) {
    if (WidgetBase* c = WidgetOf(id)) RefreshListsOnce(*c, guard);
  }
}

// Removes the id from the companions and child lists of every widget in the set and clears the
// parent of the widget itself. That widget is not deleted here.
void ActrlSez::ForgetId(uint32_t id) {
  if (id == 0) return;
  std::vector<WidgetBase*> changed;
  for (Aprvek* p = Head(); p != nullptr; p = p->Next()) {
    WidgetBase& w = *static_cast<AcsBlok*>(p)->widget;
    if (w.id == id) {
      w.parentId = 0;
      continue;
    }
    bool touched = false;
    auto drop = [&](uint32_t& companion, uint16_t keptBit, uint32_t propertyBit) {
      // With the kept bit set, the field is a column key that may equal the id by chance, so it is
      // left alone.
      if (companion != id || (w.localisedMask & keptBit) != 0) return;
      if (WidgetBase* c = WidgetOf(companion); c != nullptr && c != &w) ReleaseBitmaps(*c);
      companion = 0;
      w.propertyMask |= propertyBit;
      touched = true;
    };
    drop(w.companionId1, 0x0010, 0x8000);
    drop(w.companionId2, 0x0020, 0x10000);
    if (w.IndexOfChild(id) >= 0) {
      if (WidgetBase* c = WidgetOf(id); c != nullptr && c != &w) ReleaseBitmaps(*c);
      w.RemoveChild(id);
      touched = true;
    }
    if (touched) changed.push_back(&w);
  }
  // The layout waits until every reference is gone, and a widget that named the id more than once
  // is laid out once.
  for (WidgetBase* w : changed) LayoutScreen(*w, true);
}

bool ActrlSez::DeleteSubtree(uint32_t id) {
  std::unordered_set<uint32_t> seen;
  return DeleteOnce(id, seen);
}

// Deletes the parts before the widget. Entries with keep 0 are refused, so parts loaded from a
// container survive when a copy that names them is deleted. `seen` holds ids and ends cycles.
bool ActrlSez::DeleteOnce(uint32_t id, std::unordered_set<uint32_t>& seen) {
  AcsBlok* entry = FindById(id);
  if (entry == nullptr || entry->keep == 0 || !seen.insert(id).second) return false;
  // Read what it names first: deleting the parts does not touch this widget,
  // but the ids are copied so that no walk holds into its lists.
  WidgetBase& w = *entry->widget;
  std::vector<uint32_t> parts = {w.companionId1, w.companionId2};
  // A list's item template belongs to the list but is not among its children, so it is added by
  // hand.
  if (auto* list = dynamic_cast<ListBox*>(&w)) parts.push_back(list->itemTemplateId);
  for (uint32_t child : w.WalkChildren()) parts.push_back(child);
  for (uint32_t part : parts) {
    if (part != 0) DeleteOnce(part, seen);
  }
  // A part may have been an alias of this very entry; look it up again.
  entry = FindById(id);
  if (entry == nullptr) return true;
  WidgetBase& gone = *entry->widget;
  // The size is taken off the total while the widget still exists to be measured.
  SubtractMemory(gone);
  gone.SetBitmapImage(nullptr);
  gone.SetPressedBitmapImage(nullptr);
  gone.SetDisabledBitmapImage(nullptr);
  DeleteEntry(entry);
  return true;
}

void ActrlSez::DropUnused(WidgetBase* widget) {
  WalkGuard guard;
  if (widget != nullptr) {
    DropUnusedOnce(*widget, guard);
    return;
  }
  for (AcsBlok* screen : ShownScreens()) DropUnusedOnce(*screen->widget, guard);
}

// Works from the bottom up, and only whole-frame children are dropped; the others are just
// searched.
void ActrlSez::DropUnusedOnce(WidgetBase& w, WalkGuard& guard) {
  if (!guard.First(&w)) return;
  for (uint32_t id : w.WalkChildren()) {
    WidgetBase* child = WidgetOf(id);
    if (child == nullptr) continue;
    DropUnusedOnce(*child, guard);
    if ((child->flags & WidgetBase::kWholeFrame) == 0) continue;
    AcsBlok* entry = FindById(id);
    if (entry != nullptr && entry->keep != 0) {
      // A widget the set made itself is only hidden and stays in the child list. A loaded one
      // gives up its bitmaps and leaves this parent's list, but its cache entry remains.
      child->flags |= WidgetBase::kHidden;
    } else {
      ReleaseBitmaps(*child);
      w.RemoveChild(id);
    }
    w.flags |= WidgetBase::kNeedsRedraw;
    // The area a dropped child covered may reach beyond its parent, so the whole screen is
    // redrawn.
    redrawAll_ = 1;
  }
}

} // namespace ostrellib::ui
