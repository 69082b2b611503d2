// The camera of the map view: the tilt of the frame, the rows of sky above
// the horizon, the perspective scale of screen rows and the latitudes the
// view shows. The engine models the camera as the painter projects: the
// map's Mercator plane at the scale's units per pixel, turned by the shown
// heading about the view's centre and, when tilted, seen from 1.5 view
// heights behind the centre at the scale's pitch.
#include <algorithm>
#include <cmath>

#include "ostrellib/geomath/FixedTrig.h"
#include "ostrellib/graphic/Mercator.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/MapScale.h"

namespace ostrellib::ui {
namespace {

constexpr double kRadians = M_PI / 180.0;
// The camera's distance from the centre in view heights.
constexpr double kCameraDistance = 1.5;
// The perspective scale's row offset.
constexpr int64_t kRowScaleOffset = 66;

} // namespace

GeoPoint A3Dengine::ModelScreenToMap(double x, double y) const {
  const ScreenRect& v = view_.viewRect;
  const double centreX = (static_cast<double>(v.left) + v.right) / 2;
  const double centreY = (static_cast<double>(v.top) + v.bottom) / 2;
  const double distance = std::max(kCameraDistance * (static_cast<double>(v.bottom) - v.top), 1.0);
  const double unitsPerPixel = UnitsPerPixel(view_.scale);
  const double heading = view_.shownHeading * kRadians;
  const int32_t pitchDegrees = PitchDegrees(view_.scale, view_.perspectiveBase);
  double right = x - centreX;
  double forward = centreY - y;
  if (pitchDegrees != 0) {
    const double sinPitch = std::sin(pitchDegrees * kRadians);
    const double cosPitch = std::cos(pitchDegrees * kRadians);
    const double denominator = std::max(distance * cosPitch - forward * sinPitch, 1e-3 * distance);
    forward = forward * distance / denominator;
    right = right * (distance + forward * sinPitch) / distance;
  }
  const double east = right * std::cos(heading) + forward * std::sin(heading);
  const double north = -right * std::sin(heading) + forward * std::cos(heading);
  const MercatorPoles& poles = MercatorPoleOrdinates();
  const double ordinate = std::clamp(LatitudeToMercator(view_.centre.lat) + north * unitsPerPixel,
                                     static_cast<double>(poles.south), static_cast<double>(poles.north));
  GeoPoint point;
  point.lon = static_cast<int32_t>(
      std::clamp<double>(std::round(view_.centre.lon + east * unitsPerPixel), INT32_MIN, INT32_MAX));
  point.lat = MercatorToLatitude(static_cast<int32_t>(ordinate));
  return point;
}

void A3Dengine::SetupCamera(const ScreenRect& view) {
  camera_.directionX = SinDegrees(view_.shownHeading);
  camera_.directionY = CosDegrees(view_.shownHeading);
  camera_.excess = TiltExcess(view_.scale, view_.perspectiveBase);
  camera_.pitch = PitchDegrees(view_.scale, view_.perspectiveBase);
  camera_.tilted = camera_.pitch != 0 ? 1 : 0;
  const int32_t height = view.bottom - view.top;
  const int32_t centreX = view.left + (view.right - view.left) / 2;
  camera_.centre = ScreenPointToMap(centreX, view.top + height / 2);
  camera_.horizon = view.top;
  camera_.skyRows = 0;
  if (camera_.tilted == 0) {
    camera_.nearPoint = camera_.centre;
    return;
  }
  if (camera_.directionX != 0 || camera_.directionY != 0) {
    camera_.nearPoint = ScreenPointToMap(centreX, view.bottom - height / 4);
  }
  const double pitch = camera_.pitch * kRadians;
  const double centreY = (static_cast<double>(view.top) + view.bottom) / 2;
  const double distance = std::max(kCameraDistance * height, 1.0);
  const double horizon = centreY - distance * std::cos(pitch) / std::sin(pitch);
  camera_.horizon = static_cast<int32_t>(std::floor(std::max<double>(horizon, INT32_MIN / 2)));
  camera_.skyRows = std::max(0, std::min(camera_.horizon, view.bottom) - view.top);
}

int32_t A3Dengine::RowScale(int32_t row, int32_t base) const {
  if (camera_.tilted == 0) return 0;
  const int64_t horizon = camera_.horizon;
  if (row == 0 || row == 1) return static_cast<int32_t>(horizon + kRowScaleOffset);
  if (row >= 2 && row <= 6) {
    const int64_t scaled = ((int64_t{base} - 16 + 8 * int64_t{row}) * (horizon + kRowScaleOffset)) / 40;
    return static_cast<int32_t>(std::clamp<int64_t>(horizon - scaled + kRowScaleOffset, INT32_MIN, INT32_MAX));
  }
  return 0;
}

bool A3Dengine::UpdateLatitudeRange() {
  const ScreenRect& v = view_.viewRect;
  if (v.bottom - v.top < 2 || v.right - v.left < 1) return false;
  // The far rows of a tilted view end at the horizon.
  double top = v.top;
  const int32_t pitchDegrees = PitchDegrees(view_.scale, view_.perspectiveBase);
  if (pitchDegrees != 0) {
    const double pitch = pitchDegrees * kRadians;
    const double centreY = (static_cast<double>(v.top) + v.bottom) / 2;
    const double horizon = centreY - kCameraDistance * (v.bottom - v.top) * std::cos(pitch) / std::sin(pitch);
    top = std::max(top, std::floor(horizon) + 1);
  }
  const double bottom = v.bottom;
  uint32_t low = kGeoNorthPole;
  uint32_t high = 0;
  for (double x : {static_cast<double>(v.left), static_cast<double>(v.right)}) {
    for (double y : {top, bottom}) {
      const uint32_t lat = ModelScreenToMap(x, y).lat & kGeoLatitudeMask;
      low = std::min(low, lat);
      high = std::max(high, lat);
    }
  }
  view_.latitudeRange[0] = low;
  view_.latitudeRange[1] = high;
  const uint32_t centre = view_.centre.lat & kGeoLatitudeMask;
  const uint32_t clamped = std::clamp(centre, low, high);
  if (clamped == centre) return false;
  view_.centre.lat = clamped;
  return true;
}

} // namespace ostrellib::ui
