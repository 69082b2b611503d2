// Drawing the widget trees of the shown screens into the frame, limited to
// the dirty rectangle. Trees come from records, so child lists and
// companions may name an ancestor: like the control set's walks, one pass
// draws each widget once, and such a tree ends.
#include <cstdint>

#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/EditBox.h"
#include "ostrellib/ui/WidgetLayout.h"
#include "ostrellib/ui/WidgetTypes.h"

namespace ostrellib::ui {
namespace {

// A screen without this localisedMask bit has the companion screen behind it.
constexpr uint16_t kNoCompanionScreenBit = 0x0002;

// One drawing pass over widget trees.
class WidgetTreeDrawer {
public:
  WidgetTreeDrawer(ActrlSez& set, graphic::Painter& painter, const ScreenRect& frame, const ScreenRect& dirty,
                   const WidgetBase* pressed, bool pressedCursor)
      : set_(set), painter_(painter), frame_(frame), dirty_(dirty), pressed_(pressed), pressedCursor_(pressedCursor) {}

  void Draw(WidgetBase& w, const ScreenRect& parent, const ScreenRect& clip, int32_t dx, int32_t dy);

private:
  WidgetBase* Find(uint32_t id) const {
    AcsBlok* entry = id != 0 ? set_.FindById(id) : nullptr;
    return entry != nullptr ? entry->widget.get() : nullptr;
  }

  ActrlSez& set_;
  graphic::Painter& painter_;
  const ScreenRect frame_;
  const ScreenRect dirty_;
  const WidgetBase* pressed_;
  const bool pressedCursor_;
  WalkGuard guard_;
};

void WidgetTreeDrawer::Draw(WidgetBase& w, const ScreenRect& parent, const ScreenRect& clip, int32_t dx, int32_t dy) {
  if ((w.flags & WidgetBase::kShown) == 0 || (w.flags & WidgetBase::kHidden) != 0 || !guard_.First(&w)) return;
  const WidgetRect laid =
      ComputeRect(w, parent.left, parent.top, parent.right - parent.left, parent.bottom - parent.top);
  const ScreenRect rect{laid.x + dx, laid.y + dy, laid.x + dx + laid.width, laid.y + dy + laid.height};
  // A whole-frame widget (a pop-up) is clipped by the frame alone.
  const bool wholeFrame = (w.flags & WidgetBase::kWholeFrame) != 0;
  ScreenRect c = wholeFrame ? frame_ : clip;
  ScreenRect visible = c;
  RectIntersectInPlace(visible, dirty_);
  const bool drawn = RectOverlaps(c, dirty_) && RectOverlaps(rect, visible);
  if (!drawn && !wholeFrame) return;
  if (drawn) {
    c = visible;
    RectIntersectInPlace(c, rect);
    if (!wholeFrame) {
      if (!RectOverlaps(rect, parent)) return;
      RectIntersectInPlace(c, parent);
    }
    if (w.type == kTypeScreen && (w.localisedMask & kNoCompanionScreenBit) == 0) {
      if (WidgetBase* companion = Find(set_.companionScreenId)) Draw(*companion, frame_, frame_, 0, 0);
    } else {
      set_.RebindResources(w);
    }
    w.Draw(painter_, rect, c);
  }
  int32_t scrollX = 0, scrollY = 0;
  w.GetScrollOffset(&scrollX, &scrollY);
  for (uint32_t id : w.WalkChildren()) {
    if (WidgetBase* child = Find(id)) Draw(*child, rect, c, scrollX, scrollY);
  }
  for (uint32_t id : {w.companionId1, w.companionId2}) {
    if (WidgetBase* companion = Find(id)) Draw(*companion, rect, c, scrollX, scrollY);
  }
  if (drawn && &w == pressed_ && pressedCursor_ && w.type == kTypeEditBox) {
    if (auto* edit = dynamic_cast<EditBox*>(&w)) edit->DrawCaret(painter_, rect, c);
  }
}

// The engine's pass over the dirty rectangle; the engine has a painter.
WidgetTreeDrawer WidgetTreeDrawerOf(A3Dengine& engine, ActrlSez& set, const ScreenRect& dirty) {
  const A3Dengine::PressState& press = engine.Press();
  const A3Dengine::FrameView& frame = engine.FrameState();
  return WidgetTreeDrawer(set, *engine.GetPainter(), {0, 0, frame.width, frame.height}, dirty,
                          press.pressed != nullptr ? press.pressed->widget.get() : nullptr,
                          (press.bits & A3Dengine::kPressCursor) != 0);
}

} // namespace

void A3Dengine::DrawWidgetTree(ActrlSez& set, WidgetBase& widget, const ScreenRect& parent, const ScreenRect& dirty,
                               const ScreenRect& clip, int32_t dx, int32_t dy) {
  if (painter_ == nullptr) return;
  WidgetTreeDrawerOf(*this, set, dirty).Draw(widget, parent, clip, dx, dy);
}

void A3Dengine::DrawScreens(const ScreenRect& dirty) {
  ActrlSez* set = CurrentControlSet();
  if (set == nullptr || painter_ == nullptr) return;
  const ScreenRect frame{0, 0, frame_.width, frame_.height};
  // One pass for all the screens: a widget two of them name (the companion
  // screen among them) is drawn once.
  WidgetTreeDrawer drawer = WidgetTreeDrawerOf(*this, *set, dirty);
  for (Aprvek* p = set->FirstDrawnScreen(); p != nullptr; p = p->Next()) {
    drawer.Draw(*static_cast<AcsBlok*>(p)->widget, frame, frame, 0, 0);
  }
}

} // namespace ostrellib::ui
