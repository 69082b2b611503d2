// One frame of the engine: the frame divider, a step of area loading, the
// screens brought up to date, the dirty rectangle cleared and redrawn (the
// map beneath the widgets), the debug console over it, idle work when
// nothing was drawn, and one presentation.
#include <algorithm>

#include "ostrellib/core/Aini.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/graphic/Presenter.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/DisplayList.h"

namespace ostrellib::ui {
namespace {

// The widgets of shown trees: each once, children and companions after
// their widget.
template <typename Visit>
void WalkShown(ActrlSez& set, WidgetBase& widget, WalkGuard& guard, const Visit& visit) {
  if ((widget.flags & WidgetBase::kShown) == 0 || (widget.flags & WidgetBase::kHidden) != 0) return;
  // Companions and children are found by id and can lead back to a widget already seen, so the
  // guard both stops endless recursion and keeps the visit from running twice.
  if (!guard.First(&widget)) return;
  visit(widget);
  // The children are asked for only after the visit, so they reflect whatever the visit did to the
  // widget. Ids the set doesn't know are skipped.
  for (uint32_t id : widget.WalkChildren()) {
    if (WidgetBase* child = set.Find(id)) WalkShown(set, *child, guard, visit);
  }
  for (uint32_t id : {widget.companionId1, widget.companionId2}) {
    if (WidgetBase* companion = set.Find(id)) WalkShown(set, *companion, guard, visit);
  }
}

bool ImageFrameChanged(const Image* image) { return image != nullptr && image->frameChanged != 0; }

} // namespace

// Runs between AnimateAll and ClearFrameChanged, because it reads the images' frameChanged, and
// before CollectDirtyRect, so the redraw flags are in place by then. One guard serves all screens,
// so a widget reachable from two of them is updated once.
void A3Dengine::PrepareScreens() {
  ActrlSez* set = CurrentControlSet();
  if (set == nullptr) return;
  WalkGuard guard;
  for (AcsBlok* screen : set->ShownScreens()) {
    if (!screen->widget) continue;
    WalkShown(*set, *screen->widget, guard, [set](WidgetBase& widget) {
      widget.Update();
      const bool animated = ImageFrameChanged(widget.GetStateImage()) || ImageFrameChanged(widget.GetNormalImage());
      // Kept in its own variable so that the binding runs for animated widgets too; inside the ||
      // below it would be skipped for them.
      const bool rebound = set->BindIni(widget);
      if (animated || rebound) widget.flags |= WidgetBase::kNeedsRedraw;
    });
  }
  if ((press_.bits & kPressRedraw) != 0 && press_.pressed != nullptr && press_.pressed->widget) {
    press_.pressed->widget->flags |= WidgetBase::kNeedsRedraw;
  }
}

// The count is both trigger and budget. With a limit of 20, the 21st entry at another level is
// counted but not rebuilt, which leaves 21, so the next idle frame passes the first test and
// carries on. A walk that ends within the limit leaves the count too low to start another.
bool A3Dengine::RegeneraliseEntries() {
  if (regeneralise_.count <= regeneralise_.limit) return false;
  regeneralise_.count = 0;
  bool rebuilt = false;
  const auto layer = static_cast<uint8_t>(view_.layer);
  // The walk ends at the first entry of a class above 10, so it relies on the list's order and
  // doesn't reach what follows.
  for (AesBlok* entry = displayList_->Head();
       entry != nullptr && entry->element.Class() <= 10 && regeneralise_.count <= regeneralise_.limit;
       entry = DisplayList::NextEntry(entry)) {
    if (entry->Level() == layer) continue;
    ++regeneralise_.count;
    if (regeneralise_.count > regeneralise_.limit) break;
    // One work buffer serves all entries, so it is rewound before each.
    regeneralise_.work->Rewind();
    entry->SetLevel(layer, *regeneralise_.work);
    rebuilt = true;
  }
  if (rebuilt) view_.viewChanged = 1;
  return rebuilt;
}

graphic::PresentationView A3Dengine::PresentationViewOf() {
  graphic::PresentationView view;
  view.mode = frame_.presentationMode;
  view.presenter = frame_.window;
  view.pixels = FramePixels();
  view.frameWidth = static_cast<uint32_t>(frame_.width);
  view.frameHeight = static_cast<uint32_t>(frame_.height);
  view.targetWidth = view.frameWidth;
  view.targetHeight = view.frameHeight;
  return view;
}

void A3Dengine::Present() { graphic::PresentFrame(PresentationViewOf()); }

void A3Dengine::PresentOutline() { graphic::OutlineRectAndPresent(PresentationViewOf(), &outlineRect_); }

void A3Dengine::Frame(bool force) {
  // A reload of 2 lets one call in three through: the working call sets skip to 2 and the next two
  // only count it down. Skipped calls return before force is looked at.
  if (divider_.skip != 0) {
    --divider_.skip;
    return;
  }
  if (divider_.reload != 0) divider_.skip = divider_.reload;

  bool loadingRan = false;
  if (mapViewEnabled_ != 0 && (loader_.Pending() || loader_.Active())) {
    // Set even when the step changes nothing, which keeps the idle work below out of frames that
    // load.
    loadingRan = true;
    if (loader_.Step(*displayList_, elements_, this, loadingBudgetMs_)) view_.viewChanged = 1;
  }

  bool drawn = false;
  ActrlSez* screens = CurrentControlSet();
  if (frame_.valid != 0 && painter_ != nullptr && frame_.presentationMode != 4) {
    graphic::ImageCache* cache = graphic::CurrentImageCache();
    if (cache != nullptr) cache->AnimateAll(Now());
    PrepareScreens();
    const ScreenRect whole{0, 0, frame_.width, frame_.height};
    drawn = screens != nullptr && screens->CollectDirtyRect(whole, frame_.width, frame_.height);
    // Cleared even when nothing is dirty, so a frame change is reported to the widgets once.
    if (cache != nullptr) cache->ClearFrameChanged();
    if (drawn) {
      const ScreenRect dirty = screens->DirtyRect();
      const bool cleared = view_.mapShown != 0
                               ? painter_->FillRect565(dirty.left, dirty.top, dirty.right, dirty.bottom, style_.background)
                               : painter_->ClearRect(dirty.left, dirty.top, dirty.right, dirty.bottom);
      if (cleared) frameChanged_ = 1;
      // viewChanged is reset only when the map was really drawn; a dirty rectangle beside the map
      // leaves it pending.
      if (view_.mapShown != 0 && RectOverlaps(view_.viewRect, dirty)) {
        DrawMap(dirty);
        view_.viewChanged = 0;
        AnimateStep();
      }
      DrawScreens(dirty);
      // The press redraw request is dropped only after drawing, so it outlives frames that draw
      // nothing.
      press_.bits &= ~(kPressRedraw | kPressHighBits);
    }
  }

  // Whatever was drawn gets the console over it and is presented.
  if (drawn || (debugConsole_ != nullptr && debugConsole_->Changed())) {
    if (debugConsole_ != nullptr && painter_ != nullptr) {
      debugConsole_->DrawOver(*painter_, frame_.width, frame_.height);
    }
    frameChanged_ = 1;
  }

  // One idle job a frame, in order of precedence: rebuilding entries, then saving modified
  // settings, then the memory check.
  if (!loadingRan && !drawn) {
    if (!RegeneraliseEntries()) {
      if (settings_ != nullptr && settings_->IsModified()) {
        settings_->Save();
      } else {
        CheckMemory();
      }
    }
  }

  if (frameChanged_ != 0 || force) {
    DrawStatusText();
    // A running transition holds back only this presentation; the outline, the counter and the
    // reset of frameChanged_ go ahead.
    if (transitionRunning_ == 0) Present();
    if (outlineFlag_ != 0) PresentOutline();
    ++frameCounter_;
    frameChanged_ = 0;
  }
}

} // namespace ostrellib::ui
