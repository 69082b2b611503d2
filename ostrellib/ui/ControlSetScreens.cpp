// The control set's screens: showing and closing them, the rectangle to
// redraw, and a widget's rectangle on the screen.
#include <algorithm>

#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/ListBox.h"

namespace ostrellib::ui {

namespace {

// These bits have this meaning for screens only; in a text box, 0x0001 of the same mask marks a
// localised text. Hence the type test in both functions that read them.
constexpr uint16_t kSeeThroughBit = 0x0001;
constexpr uint16_t kNoCompanionBit = 0x0002;

// A screen that keeps the companion screen's bitmaps.
bool KeepsCompanion(const WidgetBase& w) { return w.type == kTypeScreen && (w.localisedMask & kNoCompanionBit) == 0; }

// Rectangles that only touch do not meet: x 0 with width 10 and x 10 fails on 10 < 10. The sums
// are 64-bit so that large coordinates cannot overflow.
bool Meets(const WidgetRect& a, const WidgetRect& b) {
  return int64_t{a.x} < int64_t{b.x} + b.width && int64_t{b.x} < int64_t{a.x} + a.width &&
         int64_t{a.y} < int64_t{b.y} + b.height && int64_t{b.y} < int64_t{a.y} + a.height;
}

// For x 5, width 10 clipped by x 0, width 8, the result is x 5, width 3. Rectangles that lie apart
// give a size of 0, not a negative one.
WidgetRect Clip(const WidgetRect& r, const WidgetRect& by) {
  const int64_t left = std::max(r.x, by.x), top = std::max(r.y, by.y);
  const int64_t right = std::min(int64_t{r.x} + r.width, int64_t{by.x} + by.width);
  const int64_t bottom = std::min(int64_t{r.y} + r.height, int64_t{by.y} + by.height);
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(std::max<int64_t>(0, right - left)),
          static_cast<int32_t>(std::max<int64_t>(0, bottom - top))};
}

} // namespace

bool ActrlSez::IsSeeThrough(const WidgetBase& widget) {
  return widget.type == kTypeScreen && (widget.localisedMask & kSeeThroughBit) != 0;
}

std::vector<AcsBlok*> ActrlSez::ShownScreens() const {
  std::vector<AcsBlok*> out;
  for (Aprvek* p = current_; p != nullptr; p = p->Next()) out.push_back(static_cast<AcsBlok*>(p));
  return out;
}

// With current screen A, an opaque B over it and a see-through C on top, the walk from the tail
// passes C and returns B, since B hides A.
AcsBlok* ActrlSez::FirstDrawnScreen() const {
  if (current_ == nullptr) return nullptr;
  for (Aprvek* p = Tail(); p != nullptr; p = p->Prev()) {
    auto* entry = static_cast<AcsBlok*>(p);
    if (entry == current_ || !IsSeeThrough(*entry->widget)) return entry;
  }
  return current_;
}

void ActrlSez::ReleaseCompanionScreen() {
  if (WidgetBase* companion = WidgetOf(companionScreenId)) ReleaseBitmaps(*companion);
}

void ActrlSez::ShowScreen(uint32_t id, uint32_t parentId) {
  screenKey = static_cast<int32_t>(id);
  // The tail is a shown screen only while there is a current one; otherwise it is a cached widget.
  // It is read before Load, which may change the list.
  AcsBlok* lastShown = current_ != nullptr ? static_cast<AcsBlok*>(Tail()) : nullptr;
  AcsBlok* entry = Load(ResourceContainer(), id, parentId, true, false);
  if (entry == nullptr) return;
  WidgetBase& screen = *entry->widget;
  if (!IsSeeThrough(screen)) {
    // An opaque screen hides the one below, whose bitmaps can go. Showing the top screen again
    // must not release its own.
    if (lastShown != nullptr && parentId != 0 && lastShown != entry) ReleaseBitmaps(*lastShown->widget);
    if (!KeepsCompanion(screen)) ReleaseCompanionScreen();
  }
  // A shown screen always sits at the tail, over the ones shown before it.
  if (Tail() != entry) {
    // Unlinks without deleting; the entry goes straight back in at the tail.
    Remove(entry, false);
    AddTail(entry);
  }
  if (current_ == nullptr) {
    current_ = entry;
    screen.parentId = 0;
  }
  // Children are loaded before the layout, which finds them by id.
  if ((screen.flags & WidgetBase::kHasChildren) != 0) LoadSubtree(ResourceContainer(), *entry);
  LayoutScreen(screen, false);
  // One guard serves the whole list, so a widget reached through its parent and again as its own
  // entry is handled once. Shown widgets are also marked for redraw by this pass.
  WalkGuard guard;
  for (Aprvek* p = Head(); p != nullptr; p = p->Next()) {
    SetPressedOnce(*static_cast<AcsBlok*>(p)->widget, false, guard);
  }
}

void ActrlSez::CloseTopScreen() {
  if (current_ == nullptr) return;
  auto* closed = static_cast<AcsBlok*>(Tail());
  ReleaseBitmaps(*closed->widget);
  RefreshLists(*closed->widget);
  if (closed == current_) {
    // With no current screen the whole list counts as cache, so the closed entry can stay where it
    // is.
    current_ = nullptr;
    screenKey = kNoKey;
    ReleaseCompanionScreen();
    return;
  }
  Remove(closed, false);
  // Moves the closed screen into the cached part: X, A, B, C with A current becomes X, C, A, B,
  // and B is now on top.
  InsertBefore(current_, closed);
  // Looks down through the screens still visible, ending at the first opaque one or the current
  // one. If any of them keeps the companion screen, its bitmaps stay.
  for (Aprvek* p = Tail(); p != nullptr; p = p->Prev()) {
    const WidgetBase& w = *static_cast<AcsBlok*>(p)->widget;
    if (KeepsCompanion(w)) return;
    if (IsSeeThrough(w) && p != current_) continue;
    break;
  }
  ReleaseCompanionScreen();
}

bool ActrlSez::CollectDirtyRect(const ::ScreenRect& view, int32_t width, int32_t height) {
  // Starts inside out, with left and top at 65535 and right and bottom at -65535, so the first
  // widget sets all edges and an empty collection fails the final test.
  dirty_ = {0xFFFF, 0xFFFF, static_cast<int32_t>(0xFFFF0001u), static_cast<int32_t>(0xFFFF0001u)};
  if (current_ == nullptr) return false;
  if (redrawAll_ != 0) {
    // The request is used up here. The widgets' own redraw flags are not cleared on this path, so
    // the next call still collects them.
    redrawAll_ = 0;
    dirty_ = {0, 0, width, height};
    return true;
  }
  view_ = view;
  viewWidth_ = width;
  viewHeight_ = height;
  const WidgetRect whole{0, 0, width, height};
  WalkGuard guard;
  for (Aprvek* p = FirstDrawnScreen(); p != nullptr; p = p->Next()) {
    CollectOnce(*static_cast<AcsBlok*>(p)->widget, whole, false, guard);
  }
  return dirty_.left < dirty_.right && dirty_.top < dirty_.bottom;
}

void ActrlSez::CollectOnce(WidgetBase& w, const WidgetRect& parent, bool hasParent, WalkGuard& guard) {
  if ((w.flags & WidgetBase::kShown) == 0 || !guard.First(&w)) return;
  const WidgetRect viewRect{view_.left, view_.top, view_.right - view_.left, view_.bottom - view_.top};
  WidgetRect r = ComputeRect(w, parent.x, parent.y, parent.width, parent.height);
  const bool wholeFrame = (w.flags & WidgetBase::kWholeFrame) != 0;
  // A widget outside the view or its parent ends the walk here with its redraw flag still set, so
  // it is collected once it comes into view. Whole-frame widgets are not bound to their parent's
  // area.
  if (!Meets(r, viewRect) || (hasParent && !wholeFrame && !Meets(r, parent))) return;
  if (hasParent && !wholeFrame) r = Clip(r, parent);
  if ((w.flags & WidgetBase::kNeedsRedraw) != 0) {
    dirty_.left = std::min(dirty_.left, r.x);
    dirty_.top = std::min(dirty_.top, r.y);
    dirty_.right = std::max(dirty_.right, r.x + r.width);
    dirty_.bottom = std::max(dirty_.bottom, r.y + r.height);
    w.flags &= ~WidgetBase::kNeedsRedraw;
  }
  int32_t dx = 0, dy = 0;
  w.GetScrollOffset(&dx, &dy);
  // Children are placed in the clipped rectangle shifted by the scroll offset, so they can reach
  // no further than the visible part of this widget.
  const WidgetRect inner{r.x + dx, r.y + dy, r.width, r.height};
  if (KeepsCompanion(w)) {
    if (WidgetBase* companion = WidgetOf(companionScreenId)) {
      CollectOnce(*companion, WidgetRect{0, 0, viewWidth_, viewHeight_}, false, guard);
    }
  }
  for (uint32_t id : {w.companionId1, w.companionId2}) {
    if (WidgetBase* c = WidgetOf(id)) CollectOnce(*c, inner, true, guard);
  }
  for (uint32_t id : w.WalkChildren()) {
    if (WidgetBase* c = WidgetOf(id)) CollectOnce(*c, inner, true, guard);
  }
}

WidgetRect ActrlSez::ScreenRect(const WidgetBase& widget) const {
  // The chain from the widget up to its top, each widget once.
  std::vector<const WidgetBase*> chain;
  WalkGuard guard;
  for (const WidgetBase* w = &widget; w != nullptr && guard.First(w);) {
    chain.push_back(w);
    if (w->parentId == 0 && (w->flags & WidgetBase::kFillsScreen) != 0) break;
    w = WidgetOf(w->parentId);
  }
  WidgetRect r{0, 0, static_cast<int32_t>(ScreenWidth()), static_cast<int32_t>(ScreenHeight())};
  bool top = true;
  // The chain runs from the widget up, so it is read backwards: for button, panel, screen, the
  // screen is placed first. `*(it - 1)` is the widget just placed, the parent, whose scroll offset
  // moves this one. Unlike CollectOnce, nothing is clipped.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!top) {
      int32_t dx = 0, dy = 0;
      (*(it - 1))->GetScrollOffset(&dx, &dy);
      r.x += dx;
      r.y += dy;
    }
    r = ComputeRect(**it, r.x, r.y, r.width, r.height);
    top = false;
  }
  return r;
}

} // namespace ostrellib::ui
