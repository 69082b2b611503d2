// The map view of the engine: centre, zoom, heading and the rectangles it
// is shown in, the minimum zoom of small views, the animation steps and the
// visible map rectangle.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/MapScale.h"

namespace ostrellib::ui {
namespace {

// Half a turn of longitude: a longitude difference above it is shorter the
// other way round.
constexpr int64_t kHalfTurn = kGeoFullTurn / 2;
constexpr int32_t kLastSubLevel = kSubLevels - 1;
// The display's fixed pixel shift of the view height in the minimum zoom.
constexpr int32_t kPixelShift = 2;
constexpr int32_t kDefaultReferenceHeight = 92;
// The largest latitude field a visible rectangle reaches.
constexpr uint32_t kMaxVisibleLatitude = kGeoNorthPole - 1;

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// The heading wrapped into 0..359.
int32_t WrapHeading(int64_t heading) {
  // C++ keeps the dividend's sign in %, so -10 stays -10 here and the next line makes it 350.
  const int64_t wrapped = heading % 360;
  return static_cast<int32_t>(wrapped < 0 ? wrapped + 360 : wrapped);
}

} // namespace

// Height that UpdateMinimumZoom compares a quarter of the view's height with. Unlisted ids, and
// the 0 passed without a control set, take the default of 92.
int32_t A3Dengine::SkinReferenceHeight(uint32_t skinId) {
  switch (skinId) {
    case 0xF8DE9BE5: return 119;
    case 0xC4D24194: return 55;
    case 0xD4D1E677: return 70;
    case 0x1AEC0781: return 56;
    default: return kDefaultReferenceHeight;
  }
}

// Limits how far the shown map may turn from north as the layer rises. Layers 0 to 3 show the
// heading as it is and layers above 7 show north up; between them, once steps is below 30, each
// sub-level takes 6 degrees off the limit. At layer 7, sub-level 0, steps is 7 and the limit 42:
// heading 90 shows as 42, 300 as 318, and 330 stays.
int32_t A3Dengine::ShownHeadingFor(int32_t heading, int32_t layer, int32_t subLevel) {
  if (layer > 7) return 0;
  if (layer < 4) return heading;
  const int32_t steps = 63 - 8 * layer - subLevel;
  const int32_t limit = steps < 30 ? steps * 6 : 180;
  if (heading <= 180) return std::min(heading, limit);
  if (360 - heading <= limit) return heading;
  return limit == 0 ? 0 : 360 - limit;
}

void A3Dengine::UpdateMinimumZoom(int32_t viewHeight) {
  const ActrlSez* screens = CurrentControlSet();
  const int32_t reference = SkinReferenceHeight(screens != nullptr ? screens->skinId : 0);
  // The smaller the view, the higher its minimum zoom. With reference 92 and height 240, 240 >> 2
  // is 60 and percent is 3200 / 92 = 34, so the minimum is layer 0, sub-level 4; from height 368
  // up it is 0/0.
  const int32_t percent = std::max<int32_t>(0, ((reference - (viewHeight >> kPixelShift)) * 100) / reference);
  view_.minLayer = percent / 64;
  view_.minSubLevel = (percent / 8) % kSubLevels;
}

void A3Dengine::SetRelativeZoom(int32_t layer, int32_t subLevel, bool force) {
  int32_t absoluteLayer = std::max(layer, 0) + view_.minLayer;
  int32_t absoluteSubLevel = std::max(subLevel, 0) + view_.minSubLevel;
  absoluteLayer += absoluteSubLevel / kSubLevels;
  absoluteSubLevel %= kSubLevels;
  absoluteLayer = std::min(absoluteLayer, view_.maxLayer);
  if (absoluteLayer > 14) absoluteSubLevel = 0;
  SetView(nullptr, kHeadingNone, absoluteLayer, absoluteSubLevel, force);
}

// Sets any of centre, heading and zoom: a null centre, a heading outside 0 to kHeadingNone - 1 and
// a negative layer each leave their part alone. The derived values follow. viewChanged is raised
// where a value differs but not cleared here, so a change still pending from earlier is applied
// too once the map is shown.
void A3Dengine::SetView(const GeoPoint* centre, int32_t heading, int32_t layer, int32_t subLevel, bool force) {
  if (debugConsoleRow_ >= 0 && debugConsole_ != nullptr &&
      static_cast<uint32_t>(debugConsoleRow_) < debugConsole_->Rows()) {
    char text[32];
    const uint32_t row = static_cast<uint32_t>(debugConsoleRow_);
    if (debugConsole_->Columns() > 0) {
      std::snprintf(text, sizeof text, "lay = %d", layer);
      debugConsole_->SetCell(row, 0, text);
    }
    if (debugConsole_->Columns() > 1) {
      std::snprintf(text, sizeof text, "hlvl = %d", subLevel);
      debugConsole_->SetCell(row, 1, text);
    }
  }

  if (centre != nullptr) {
    GeoPoint target = *centre;
    target.lat &= kGeoLatitudeMask;
    if (target != view_.centre) {
      int64_t dLon = Abs64(int64_t{target.lon} - view_.centre.lon);
      if (dLon > kHalfTurn) dLon = kGeoFullTurn - dLon;
      const int64_t distance = Abs64(dLon) + Abs64(int64_t{target.Lat()} - view_.centre.Lat());
      if (distance > kFarMove) {
        if (view_.zoomStep == 0) {
          view_.movedFar = 1;
        } else {
          // A jump far away ends the zoom animation at its target at once.
          view_.zoomStep = 0;
          layer = view_.targetLayer;
          subLevel = view_.targetSubLevel;
        }
      }
      view_.centre = target;
      view_.viewChanged = 1;
    }
  }

  if (layer >= 0) {
    if (layer >= view_.maxLayer) {
      layer = view_.maxLayer;
      subLevel = 0;
    }
    subLevel = std::clamp(subLevel, 0, kLastSubLevel);
    if (layer == view_.layer) {
      if (subLevel != view_.subLevel) {
        view_.subLevel = subLevel;
        view_.viewChanged = 1;
      }
    } else {
      view_.layer = layer;
      view_.subLevel = subLevel;
      view_.viewChanged = 1;
    }
    if (force) view_.zoomStep = 0;
  }

  // Checked on the stored zoom, so the minimum also holds when no layer was passed or the minimum
  // has risen since.
  if (view_.layer < view_.minLayer) {
    view_.layer = view_.minLayer;
    view_.subLevel = view_.minSubLevel;
    view_.viewChanged = 1;
  } else if (view_.layer == view_.minLayer && view_.subLevel < view_.minSubLevel) {
    view_.subLevel = view_.minSubLevel;
    view_.viewChanged = 1;
  }

  if (heading >= 0 && heading < kHeadingNone) {
    if (heading != view_.heading) {
      view_.heading = heading;
      view_.viewChanged = 1;
    }
    if (force || heading == view_.targetHeading) view_.rotationStep = 0;
  }

  // Comes after the zoom is settled, because the heading limit depends on layer and sub-level: a
  // zoom alone can turn the shown map.
  const int32_t shown = ShownHeadingFor(view_.heading, view_.layer, view_.subLevel);
  if (shown != view_.shownHeading) {
    view_.shownHeading = shown;
    view_.viewChanged = 1;
  }
  const int32_t scale = ScaleOf(view_.layer, view_.subLevel);
  if (scale != view_.scale) {
    view_.scale = scale;
    view_.viewChanged = 1;
  }
  const uint32_t previousRange[2] = {view_.latitudeRange[0], view_.latitudeRange[1]};
  UpdateLatitudeRange();
  if (previousRange[0] != view_.latitudeRange[0] || previousRange[1] != view_.latitudeRange[1]) {
    view_.viewChanged = 1;
  }
  if (view_.viewChanged != 0 && view_.mapShown != 0) ApplyView();
}

// Fits the rectangle into the frame, then restores the zoom against the new minimum. A size below
// 1 or past the edge runs to the frame's edge: in a frame 480 wide, x 400 with width 200 is cut to
// 80.
void A3Dengine::SetViewRect(int32_t x, int32_t y, int32_t width, int32_t height, ActrlSez* set) {
  const int32_t frameWidth = std::max(frame_.width, 1);
  const int32_t frameHeight = std::max(frame_.height, 1);
  x = std::clamp(x, 0, frameWidth - 1);
  y = std::clamp(y, 0, frameHeight - 1);
  if (width < 1 || int64_t{x} + width > frameWidth) width = frameWidth - x;
  if (height < 1 || int64_t{y} + height > frameHeight) height = frameHeight - y;
  view_.viewRect = {x, y, x + width, y + height};
  view_.mapWidgetRect = view_.viewRect;
  if (set != nullptr) {
    if (AcsBlok* entry = set->FindById(kMapWidgetId); entry != nullptr && entry->widget) {
      const WidgetRect r = set->ScreenRect(*entry->widget);
      view_.mapWidgetRect = {r.x, r.y, r.x + r.width, r.y + r.height};
    }
  }
  // The zoom is kept relative to the minimum zoom, which the new height moves.
  int32_t relativeLayer = std::max(0, view_.layer - view_.minLayer);
  // A negative difference borrows from the layer. With 8 sub-levels to a layer, 3/2 over a minimum
  // of 1/4 is 2/-2, which becomes 1/6; SetRelativeZoom turns that back into 3/2 if the minimum
  // stays.
  int32_t relativeSubLevel = view_.subLevel - view_.minSubLevel;
  if (relativeSubLevel < 0) {
    if (relativeLayer > 0) {
      relativeSubLevel += kSubLevels;
      --relativeLayer;
    } else {
      relativeSubLevel = 0;
    }
  }
  // Overwrites the minimum, so the relative zoom has to be taken before it and added back after
  // it.
  UpdateMinimumZoom(height);
  SetRelativeZoom(relativeLayer, relativeSubLevel, true);
}

// Takes the widget that FindFocus returns as the map. Once a screen had one, viewRectFixed keeps
// its rectangle for later screens without a map; before that they get the whole frame.
void A3Dengine::ConfigureViewForScreen() {
  ActrlSez* screens = CurrentControlSet();
  WidgetBase* map = screens != nullptr ? screens->FindFocus(nullptr) : nullptr;
  if (map != nullptr) {
    view_.viewRectFixed = 1;
    view_.mapShown = 1;
    view_.viewChanged = 1;
    screens->RebindResources(*map);
    const WidgetRect r = screens->ScreenRect(*map);
    SetViewRect(r.x, r.y, r.width, r.height, screens);
  } else {
    if (view_.viewRectFixed == 0) SetViewRect(0, 0, frame_.width, frame_.height, screens);
    view_.mapShown = 0;
    view_.viewChanged = 0;
  }
  ApplyView();
}

graphic::PainterView A3Dengine::PainterViewOf() const {
  graphic::PainterView view;
  view.centre = view_.centre;
  view.layer = view_.layer;
  view.subLevel = view_.subLevel;
  view.heading = view_.shownHeading;
  view.unitsPerPixel = UnitsPerPixel(view_.scale);
  view.viewRect = view_.viewRect;
  view.perspectiveBase = view_.perspectiveBase;
  view.pitch = PitchDegrees(view_.scale, view_.perspectiveBase);
  return view;
}

// The painter is given the view first: VisibleRect projects the corners through it, so the
// loader's query would otherwise cover the previous view.
void A3Dengine::ApplyView() {
  if (painter_ != nullptr) painter_->SetView(0, PainterViewOf(), 0, view_.viewRect);
  loader_.SetQuery(VisibleRect(10), static_cast<uint32_t>(view_.layer));
}

GeoPoint A3Dengine::ScreenPointToMap(int32_t x, int32_t y) const {
  if (painter_ == nullptr) return ModelScreenToMap(x + 0.5, y + 0.5);
  GeoPoint point;
  painter_->ScreenToMap(point, x, y);
  return point;
}

// Projects the four corners of the view and takes the rectangle around them, widened by
// marginPercent of its shorter side.
GeoRect A3Dengine::VisibleRect(uint32_t marginPercent) {
  const ScreenRect& v = view_.viewRect;
  const int32_t right = std::max(v.left, v.right - 1);
  const int32_t bottom = std::max(v.top, v.bottom - 1);
  int32_t top = v.top;
  // At the threshold and above, (excess - 62) percent of the height is cut from the top: excess 80
  // on a height of 200 lowers it by 36 rows.
  const int32_t excess = TiltExcess(view_.scale, view_.perspectiveBase);
  if (excess >= kTiltThreshold) {
    // The far rows of a tilted view reach too far to load; the rectangle
    // starts lower.
    top += static_cast<int32_t>((int64_t{v.bottom - v.top} * (excess - 62)) / 100);
    top = std::min(top, bottom);
  }
  GeoRect rect;
  bool first = true;
  for (const auto& [x, y] : {std::pair{v.left, top}, std::pair{right, top}, std::pair{v.left, bottom},
                             std::pair{right, bottom}}) {
    const GeoPoint p = ScreenPointToMap(x, y);
    if (first) {
      rect = {p.lon, static_cast<uint32_t>(p.Lat()), p.lon, static_cast<uint32_t>(p.Lat())};
      first = false;
    } else {
      rect.ExtendByPoint(p);
    }
  }
  // West of the 180th meridian the projection gives negative longitudes: the
  // rectangle keeps its west edge in range and crosses the meridian east.
  if (rect.lon0 < 0) {
    rect.lon0 += kGeoFullTurn;
    rect.lon1 += kGeoFullTurn;
  }
  // Moved back a turn when both edges lie past one turn or the east edge reaches two; an east edge
  // alone past one turn stays, as it marks the crossing.
  if (rect.lon1 > 2 * kGeoFullTurn - 1 || (rect.lon0 > kGeoFullTurn - 1 && rect.lon1 > kGeoFullTurn - 1)) {
    rect.lon0 -= kGeoFullTurn;
    rect.lon1 -= kGeoFullTurn;
  }
  if (marginPercent == 0) return rect;

  const uint64_t lonSpan = static_cast<uint64_t>(int64_t{rect.lon1} - rect.lon0);
  const uint64_t latSpan = static_cast<uint64_t>(int64_t{rect.Lat1()} - rect.Lat0());
  // One margin serves all four sides: spans of 1000 by 400 at 10 percent grow by 40 each way.
  const int64_t m = static_cast<int64_t>(std::min(lonSpan, latSpan) * marginPercent / 100);
  const int64_t lon0 = int64_t{rect.lon0} - m;
  const int64_t lon1 = int64_t{rect.lon1} + m;
  if (lon1 - lon0 >= kGeoFullTurn) {
    rect.lon0 = 0;
    rect.lon1 = kGeoFullTurn - 1;
  } else {
    rect.lon0 = static_cast<int32_t>(std::max<int64_t>(0, lon0));
    rect.lon1 = static_cast<int32_t>(lon1 >= 2 * int64_t{kGeoFullTurn} ? lon1 - kGeoFullTurn : lon1);
  }
  rect.lat0 = static_cast<uint32_t>(std::max<int64_t>(0, int64_t{rect.Lat0()} - m));
  rect.lat1 = static_cast<uint32_t>(std::min<int64_t>(kMaxVisibleLatitude, int64_t{rect.Lat1()} + m));
  return rect;
}

// Only sets target and direction; AnimateStep does the moving. Both zooms are compared as
// sub-level counts: with 8 to a layer, 3/7 is 31 and 4/0 is 32, so the step is +1.
void A3Dengine::StartZoom(int32_t targetLayer, int32_t targetSubLevel) {
  view_.targetLayer = std::clamp(targetLayer, 0, kMaxZoomLayer);
  view_.targetSubLevel = std::clamp(targetSubLevel, 0, kLastSubLevel);
  const int32_t current = view_.layer * kSubLevels + view_.subLevel;
  const int32_t target = view_.targetLayer * kSubLevels + view_.targetSubLevel;
  view_.zoomStep = target > current ? 1 : (target < current ? -1 : 0);
}

// AnimateStep ends the turn only on the exact target, so repeated steps must land on it: from 350
// to 10 by 5 passes 355, 0 and 5.
void A3Dengine::StartRotation(int32_t targetHeading, int32_t step) {
  view_.targetHeading = WrapHeading(targetHeading);
  view_.rotationStep = view_.targetHeading == view_.heading ? 0 : step;
}

// Takes one step of the rotation and one of the zoom and passes both to SetView together;
// kHeadingNone and layer -1 stand for the part that is not running.
void A3Dengine::AnimateStep() {
  int32_t heading = kHeadingNone;
  if (view_.rotationStep != 0) {
    heading = WrapHeading(int64_t{view_.heading} + view_.rotationStep);
    if (heading == view_.targetHeading) view_.rotationStep = 0;
  }
  int32_t layer = -1;
  int32_t subLevel = 0;
  if (view_.zoomStep != 0) {
    layer = view_.layer;
    subLevel = view_.subLevel;
    if (view_.zoomStep > 0) {
      if (subLevel < kLastSubLevel) {
        ++subLevel;
      } else if (layer < kMaxZoomLayer) {
        ++layer;
        subLevel = 0;
      }
    } else {
      if (subLevel > 0) {
        --subLevel;
      } else if (layer > 0) {
        --layer;
        subLevel = kLastSubLevel;
      }
    }
    const bool atTarget = layer == view_.targetLayer && subLevel == view_.targetSubLevel;
    const bool atLimit = (layer == 0 && subLevel == 0) || (layer == kMaxZoomLayer && subLevel == kLastSubLevel);
    if (atTarget || atLimit) view_.zoomStep = 0;
  }
  if (heading == kHeadingNone && layer < 0) return;
  // Not forced, because force would cancel the zoom and rotation still under way.
  SetView(nullptr, heading, layer, subLevel, false);
  // A step the view refused (the minimum zoom, the maximum layer) ends the
  // zoom: its target cannot be reached.
  if (layer >= 0 && (view_.layer != layer || view_.subLevel != subLevel)) view_.zoomStep = 0;
  // SetView applies the view only while the map is shown; this hands it over in either case.
  ApplyView();
}

} // namespace ostrellib::ui
