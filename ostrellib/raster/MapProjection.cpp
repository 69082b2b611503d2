#include "ostrellib/raster/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ostrellib/graphic/Mercator.h"

namespace ostrellib::raster {
namespace {

constexpr double kRadians = M_PI / 180.0;
// The near plane at a tenth of the camera distance.
constexpr double kNearFraction = 0.1;

// The Mercator ordinate of a latitude word and its inverse, interpolated in
// the engine's table as LatitudeToMercator and MercatorToLatitude do, but
// without their integer truncation: screen to map and back then stays on
// its pixel even where one pixel is only a few map units.
double OrdinateOf(uint32_t latitude, const int32_t* t) {
  const double d = static_cast<double>(latitude & kGeoLatitudeMask) - kGeoEquator;
  const double distance = std::min(std::abs(d), static_cast<double>(kMercatorLatitudeLimit));
  // Multiplying by 2^-16 is exact, as dividing by 2^16 is, and cheaper.
  constexpr double kStep = 1.0 / 65536;
  const int i = std::min(static_cast<int>(distance * kStep), kMercatorTableSize - 2);
  const double ordinate = t[i] + (static_cast<double>(t[i + 1]) - t[i]) * (distance - i * 65536.0) * kStep;
  return d < 0 ? -ordinate : ordinate;
}

uint32_t LatitudeOf(double ordinate) {
  const int32_t* t = MercatorTable();
  const double y = std::min(std::abs(ordinate), static_cast<double>(t[kMercatorTableSize - 1]));
  const int32_t* upper = std::upper_bound(t, t + kMercatorTableSize, static_cast<int32_t>(y));
  const int i = std::clamp(static_cast<int>(upper - t) - 1, 0, kMercatorTableSize - 2);
  const double d = i * 65536.0 + (y - t[i]) * 65536.0 / (static_cast<double>(t[i + 1]) - t[i]);
  const double latitude = std::round(ordinate < 0 ? kGeoEquator - d : kGeoEquator + d);
  return static_cast<uint32_t>(std::clamp(latitude, 0.0, static_cast<double>(kGeoNorthPole)));
}

} // namespace

void MapProjection::SetView(const graphic::PainterView& view) {
  centreX_ = (static_cast<double>(view.viewRect.left) + view.viewRect.right) / 2;
  centreY_ = (static_cast<double>(view.viewRect.top) + view.viewRect.bottom) / 2;
  centreLon_ = view.centre.lon;
  centreOrdinate_ = OrdinateOf(view.centre.lat, MercatorTable());
  unitsPerPixel_ = view.unitsPerPixel != 0 ? view.unitsPerPixel : 1;
  sinHeading_ = std::sin(view.heading * kRadians);
  cosHeading_ = std::cos(view.heading * kRadians);
  const int32_t pitch = std::clamp(view.pitch, 0, 80);
  sinPitch_ = pitch != 0 ? std::sin(pitch * kRadians) : 0;
  cosPitch_ = std::cos(pitch * kRadians);
  distance_ = std::max(1.5 * (static_cast<double>(view.viewRect.bottom) - view.viewRect.top), 1.0);
}

inline Vec2 MapProjection::ToGround(const GeoPoint& point, int32_t longitudeOffset, const int32_t* table) const {
  const double east = (static_cast<double>(point.lon) + longitudeOffset - centreLon_) / unitsPerPixel_;
  const double north = (OrdinateOf(point.lat, table) - centreOrdinate_) / unitsPerPixel_;
  return {east * cosHeading_ - north * sinHeading_, east * sinHeading_ + north * cosHeading_};
}

Vec2 MapProjection::ToGround(const GeoPoint& point, int32_t longitudeOffset) const {
  return ToGround(point, longitudeOffset, MercatorTable());
}

void MapProjection::ToScreenFlat(const GeoPoint* points, size_t count, int32_t longitudeOffset, Vec2* out) const {
  // GroundToScreen's flat case, the table looked up once.
  const int32_t* table = MercatorTable();
  for (size_t i = 0; i < count; ++i) {
    const Vec2 ground = ToGround(points[i], longitudeOffset, table);
    out[i] = {centreX_ + ground.x, centreY_ - ground.y};
  }
}

double MapProjection::NearForward() const {
  return Tilted() ? -(1 - kNearFraction) * distance_ / sinPitch_ : -std::numeric_limits<double>::infinity();
}

Vec2 MapProjection::GroundToScreen(Vec2 ground) const {
  if (!Tilted()) {
    return {centreX_ + ground.x, centreY_ - ground.y};
  }
  const double depth = std::max(distance_ + ground.y * sinPitch_, kNearFraction * distance_);
  const double scale = distance_ / depth;
  return {centreX_ + ground.x * scale, centreY_ - ground.y * cosPitch_ * scale};
}

double MapProjection::HorizonY() const {
  return Tilted() ? centreY_ - distance_ * cosPitch_ / sinPitch_ : -std::numeric_limits<double>::infinity();
}

GeoPoint MapProjection::ToMap(double x, double y) const {
  double right = x - centreX_;
  double forward = centreY_ - y;
  if (Tilted()) {
    // Screen height w above the centre belongs to the ground point at
    // forward distance f with w = f cos(p) D / (D + f sin(p)).
    const double denominator = std::max(distance_ * cosPitch_ - forward * sinPitch_, 1e-3 * distance_);
    forward = forward * distance_ / denominator;
    right = right * (distance_ + forward * sinPitch_) / distance_;
  }
  const double east = right * cosHeading_ + forward * sinHeading_;
  const double north = -right * sinHeading_ + forward * cosHeading_;
  const double lon = std::round(centreLon_ + east * unitsPerPixel_);
  const double ordinate = centreOrdinate_ + north * unitsPerPixel_;
  GeoPoint out;
  out.lon = static_cast<int32_t>(std::clamp<double>(lon, INT32_MIN, INT32_MAX));
  out.lat = LatitudeOf(ordinate);
  return out;
}

} // namespace ostrellib::raster
