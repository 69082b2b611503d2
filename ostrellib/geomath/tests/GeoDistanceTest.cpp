// Latitude scale, the fast integer distance and the great-circle distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "ostrellib/geomath/GeoDistance.h"

namespace {

constexpr uint32_t kFlag30 = 0x40000000;
constexpr uint32_t kFlag31 = 0x80000000;
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

TEST(LatitudeScaleTest, CosineOfTheLatitude) {
  struct Case {
    uint32_t lat;
    uint32_t scale;
  };
  const Case cases[] = {
      {40500000, 16777216},  // the equator
      {40500000 | kFlag31 | kFlag30, 16777216},
      {0, 0},                // the poles
      {81000000, 0},
      {81000000 | kFlag30, 0},
      // Beyond the north pole counts as the pole (the degree would leave
      // the sine table).
      {81000004, 0},
      {90000000, 0},
      {kGeoLatitudeMask, 0},
      {kGeoLatitudeMask | kFlag31, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LatitudeScale({0, c.lat}), c.scale) << c.lat;
  }
  // Between whole degrees it follows the cosine (interpolated linearly in
  // steps of 1/219 degree).
  for (uint32_t lat = 0; lat <= 81000000; lat += 123457) {
    const double latitude = (lat / 450000.0 - 90.0) * M_PI / 180.0;
    ASSERT_NEAR(LatitudeScale({0, lat}), 16777216.0 * std::cos(latitude), 16777216.0 * 1.5e-4) << lat;
  }
}

TEST(ApproxDistanceTest, DistancesInDecimetres) {
  const uint32_t equator = 40500000;
  struct Case {
    const char* what;
    GeoPoint a, b;
    int32_t decimetres;
  };
  const Case cases[] = {
      {"one degree on a meridian", {1000, equator}, {1000, equator + 450000}, 1113187},
      {"one degree on a meridian, northward", {1000, 60000000}, {1000, 60450000}, 1113187},
      {"4,000 units on the equator", {1000, equator}, {5000, equator}, 9895},
      {"flags change nothing", {1000, equator | kFlag31}, {5000, equator | kFlag30}, 9895},
      {"the same point", {1000, equator}, {1000, equator}, 0},
      // 200 units through the wrap: 50 steps of 9.895 dm, shortened by 2^16/2^24.
      {"200 units through the wrap", {100, equator}, {161999900, equator}, 494},
      {"200 units through the wrap, reversed", {161999900, equator}, {100, equator}, 494},
      {"200 units directly", {0, equator}, {200, equator}, 494},
      // Beyond the range of 32-bit products: 250,000 steps east at the
      // equator are 250,000 x 256 x 9,895 / 256,000 decimetres, and 10,000,000
      // steps north 10,000,000 x 9.895.
      {"1,000,000 units east on the equator", {0, equator}, {1000000, equator}, 2473750},
      {"40,000,000 units north", {0, 20000000}, {0, 60000000}, 98950000},
      // Damaged points give defined answers: the distance of the legs, or
      // the largest result when it passes the result's range.
      {"damaged latitudes", {0, kGeoLatitudeMask}, {0, 0}, kInt32Max},
      {"damaged longitudes", {kInt32Min, equator}, {kInt32Max, equator}, kInt32Max},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ApproxDistance(c.a, c.b), c.decimetres);
  }
}

TEST(ApproxDistanceTest, AgreesWithTheGreatCircleForShortDistances) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int32_t> lonOf(0, 162000000);
  std::uniform_int_distribution<uint32_t> latOf(9000000, 72000000);  // 70 degrees either side
  std::uniform_int_distribution<int32_t> step(-100000, 100000);
  for (int i = 0; i < 2000; ++i) {
    const GeoPoint a{lonOf(random), latOf(random)};
    const GeoPoint b{a.lon + step(random), static_cast<uint32_t>(static_cast<int32_t>(a.lat) + step(random))};
    const double exact = GreatCircleDistance(a, b) * 10;
    // The east-west leg is scaled at the latitude nearer a pole: up to
    // about 3% short at 70 degrees over 0.2 degrees, plus the table's steps.
    ASSERT_NEAR(ApproxDistance(a, b), exact, exact * 0.035 + 20) << i;
  }
}

TEST(GreatCircleDistanceTest, Metres) {
  const uint32_t equator = 40500000;
  EXPECT_NEAR(GreatCircleDistance({1000, equator}, {1000, equator + 450000}), 111319.49, 0.005);
  EXPECT_NEAR(GreatCircleDistance({1000, equator | kFlag31}, {1000, (equator + 450000) | kFlag30}), 111319.49,
              0.005);
  EXPECT_EQ(GreatCircleDistance({1000, equator}, {1000, equator}), 0.0);
  // Through the wrap, the same as directly.
  EXPECT_NEAR(GreatCircleDistance({100, equator}, {161999900, equator}),
              GreatCircleDistance({0, equator}, {200, equator}), 1e-6);
  // Half the equator, and pole to pole.
  EXPECT_NEAR(GreatCircleDistance({0, equator}, {81000000, equator}), 6378137.0 * M_PI, 1e-3);
  EXPECT_NEAR(GreatCircleDistance({0, 0}, {0, 81000000}), 6378137.0 * M_PI, 1e-3);
}

} // namespace
