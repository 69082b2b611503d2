#include "ostrellib/graphic/Mercator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ostrellib/geomath/GeoPoint.h"

namespace {

constexpr int32_t kMercatorStep = 65536;  // latitude units between table entries
constexpr int kMercatorLast = kMercatorTableSize - 1;

struct MercatorTableHolder {
  MercatorTableHolder() {
    constexpr double kRadians = M_PI / 180.0;
    for (int i = 0; i < kMercatorTableSize; ++i) {
      const double phi = static_cast<double>(i) * kMercatorStep / kGeoUnitsPerDegree;
      const double ordinate = std::log(std::tan((45.0 + phi / 2) * kRadians)) / kRadians * kGeoUnitsPerDegree;
      values[i] = static_cast<int32_t>(std::floor(ordinate));
    }
    // The ends are fixed: the equator's ordinate is 0 (rounding gives a hair
    // below it), and the last entry is the agreed largest ordinate, a few
    // units below the exact one.
    values[0] = 0;
    values[kMercatorLast] = 81000180;
  }
  std::array<int32_t, kMercatorTableSize> values;
};

} // namespace

const int32_t* MercatorTable() {
  static const MercatorTableHolder table;
  return table.values.data();
}

int32_t LatitudeToMercator(uint32_t latitude) {
  const int64_t d = int64_t{latitude & kGeoLatitudeMask} - kGeoEquator;
  if (d == 0) {
    return 0;
  }
  const int64_t distance = d < 0 ? -d : d;
  const int32_t* t = MercatorTable();
  int64_t ordinate;
  if (distance >= kMercatorLatitudeLimit) {
    ordinate = t[kMercatorLast];
  } else {
    const int64_t i = distance >> 16;
    const int64_t f = distance & 0xFFFF;
    ordinate = t[i] + (int64_t{t[i + 1]} - t[i]) * f / kMercatorStep;
  }
  return static_cast<int32_t>(d < 0 ? -ordinate : ordinate);
}

uint32_t MercatorToLatitude(int32_t ordinate) {
  if (ordinate == 0) {
    return kGeoEquator;
  }
  // In 64 bits: the magnitude of INT32_MIN does not fit 32.
  const int64_t y = ordinate < 0 ? -int64_t{ordinate} : int64_t{ordinate};
  const int32_t* t = MercatorTable();
  int64_t d;
  if (y >= t[kMercatorLast]) {
    d = kMercatorLatitudeLimit;
  } else {
    // The entry i with t[i] <= y < t[i + 1].
    const int32_t* upper = std::upper_bound(t, t + kMercatorTableSize, y);
    const int64_t i = (upper - t) - 1;
    d = i * kMercatorStep + (y - t[i]) * 65535 / (int64_t{t[i + 1]} - t[i]);
  }
  return static_cast<uint32_t>(ordinate > 0 ? kGeoEquator + d : kGeoEquator - d);
}

const MercatorPoles& MercatorPoleOrdinates() {
  static const MercatorPoles poles{LatitudeToMercator(0), LatitudeToMercator(kGeoNorthPole)};
  return poles;
}
