#include "ostrellib/geomath/GeoDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ostrellib/geomath/FixedTrig.h"
#include "ostrellib/geomath/IntSqrt.h"

namespace {

constexpr uint32_t kUnitsPerScaleStep = 112500;  // one degree in quarter units
constexpr int64_t kDecimetresPerStepTimes1000 = 9895;  // one quarter unit is 9.895 dm along a meridian
constexpr double kEarthDiameterMetres = 12756274.0;    // twice the WGS-84 equatorial radius

double ToRadians(double units, double offsetDegrees) {
  return (units / kGeoUnitsPerDegree - offsetDegrees) * (M_PI / 180.0);
}

} // namespace

uint32_t LatitudeScale(const GeoPoint& point) {
  // A latitude beyond the north pole is the pole: past it the degree would
  // leave the sine table's range.
  const uint32_t lat = std::min(point.lat & kGeoLatitudeMask, kGeoNorthPole);
  const uint32_t v = lat >> 2;
  const int32_t d = static_cast<int32_t>(v / kUnitsPerScaleStep);  // degrees north of the south pole, 0 to 180
  const int64_t f = (v % kUnitsPerScaleStep) >> 9;                  // 0 to 219
  // sin(d) is the cosine of the latitude, d counting from the south pole.
  const int64_t sum = (219 - f) * SinDegrees(d) + f * SinDegrees(d + 1);
  return static_cast<uint32_t>(sum) / 219;
}

int32_t ApproxDistance(const GeoPoint& a, const GeoPoint& b) {
  int64_t dlon = int64_t{a.lon} - b.lon;
  if (dlon > kGeoFullTurn / 2) {
    dlon -= kGeoFullTurn;
  } else if (dlon < -kGeoFullTurn / 2) {
    dlon += kGeoFullTurn;
  }
  const int64_t x = (dlon < 0 ? -dlon : dlon) >> 2;
  const int64_t dlat = int64_t{a.Lat()} - b.Lat();
  const int64_t y = (dlat < 0 ? -dlat : dlat) >> 2;
  const int64_t s = std::min(LatitudeScale(a), LatitudeScale(b));
  const int64_t east = (((s >> 8) * x) >> 8) * kDecimetresPerStepTimes1000 / 256000;
  const int64_t north = y * kDecimetresPerStepTimes1000 / 1000;
  // Either leg beyond 2^31 decimetres puts the distance beyond the result's
  // range; below that the sum of the squares fits 63 bits.
  constexpr int64_t kLegLimit = int64_t{1} << 31;
  if (east >= kLegLimit || north >= kLegLimit) {
    return std::numeric_limits<int32_t>::max();
  }
  const int64_t root = IntSqrt64(east * east + north * north);
  return static_cast<int32_t>(std::min<int64_t>(root, std::numeric_limits<int32_t>::max()));
}

double GreatCircleDistance(const GeoPoint& a, const GeoPoint& b) {
  const double phiA = ToRadians(a.Lat(), 90.0);
  const double phiB = ToRadians(b.Lat(), 90.0);
  const double lambdaA = ToRadians(a.lon, 180.0);
  const double lambdaB = ToRadians(b.lon, 180.0);
  const double sinHalfPhi = std::sin((phiA - phiB) / 2);
  const double sinHalfLambda = std::sin((lambdaA - lambdaB) / 2);
  // Rounding can carry h a hair beyond 1 for antipodal points.
  const double h = std::clamp(
      sinHalfPhi * sinHalfPhi + std::cos(phiA) * std::cos(phiB) * sinHalfLambda * sinHalfLambda, 0.0, 1.0);
  return kEarthDiameterMetres * std::atan2(std::sqrt(h), std::sqrt(1 - h));
}
