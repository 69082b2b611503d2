// The Mercator conversion of latitudes, its table and the poles' ordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/graphic/Mercator.h"

namespace {

constexpr uint32_t kFlag30 = 0x40000000;
// Both flags lie above the latitude range: 81,000,000 is below 2^27.
constexpr uint32_t kFlag31 = 0x80000000;

TEST(MercatorTest, TableEndsAndEachEntryWithinSevenUnitsBelowTheExactOrdinate) {
  const int32_t* t = MercatorTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 65536);
  EXPECT_EQ(t[584], 81000180);
  for (int i = 0; i < kMercatorTableSize; ++i) {
    // Entry i stands for i x 65,536 units north of the equator, at 450,000 units a degree; entry
    // 584 is 38,273,024 units, about 85.0512 degrees.
    const long double phi = static_cast<long double>(i) * 65536 / 450000 * M_PIl / 180;
    const long double exact = std::log(std::tan(M_PIl / 4 + phi / 2)) * 180 / M_PIl * 450000;
    // The entries may fall short of the exact ordinate but not exceed it; the 1e-6 only allows for
    // rounding in the reference.
    ASSERT_LE(t[i], exact + 1e-6L) << i;
    ASSERT_GE(t[i], exact - 7) << i;
    if (i > 0) {
      // Strictly rising entries give each ordinate a single interval on the way back.
      ASSERT_GT(t[i], t[i - 1]) << i;
    }
  }
}

// Latitudes count up from the south pole: 0 is the pole, 40,500,000 the equator and 81,000,000 the
// north pole. Ordinates are signed around the equator, and both directions clamp at the last table
// entry.
TEST(MercatorTest, Conversions) {
  struct Case {
    uint32_t latitude;
    int32_t ordinate;
  };
  const Case cases[] = {
      {40500000, 0},
      {40500000 + 65536, 65536},
      {40500000 - 65536, -65536},
      {40500000 + 38273024, 81000180},
      {40500000 - 38273024, -81000180},
      {40500000 + 38273024 + 1, 81000180},  // beyond 85.0512 degrees
      {81000000, 81000180},
      {0, -81000180},
      // The flag bits are masked first.
      {40500000 | kFlag31, 0},
      {(40500000 + 65536) | kFlag30, 65536},
      {(40500000 - 65536) | kFlag31 | kFlag30, -65536},
      // Half way between two entries: t[0] + 65,536 x 32,768 / 65,536.
      {40500000 + 32768, 32768},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LatitudeToMercator(c.latitude), c.ordinate) << c.latitude;
  }
  struct Back {
    int32_t ordinate;
    uint32_t latitude;
  };
  // The extreme int32_t values must clamp as well, and the lowest has no positive counterpart in
  // 32 bits. The last row gives 32,767.5, truncated to 32,767, so a midpoint comes back one unit
  // lower.
  const Back backs[] = {
      {0, 40500000},
      {65536, 40500000 + 65536},
      {-65536, 40500000 - 65536},
      {81000180, 40500000 + 38273024},
      {-81000180, 40500000 - 38273024},
      {std::numeric_limits<int32_t>::max(), 40500000 + 38273024},
      {std::numeric_limits<int32_t>::min(), 40500000 - 38273024},
      {32768, 40500000 + 32767},  // 32,768 x 65,535 / 65,536
  };
  for (const Back& b : backs) {
    EXPECT_EQ(MercatorToLatitude(b.ordinate), b.latitude) << b.ordinate;
  }
}

TEST(MercatorTest, TablePointsConvertBothWays) {
  const int32_t* t = MercatorTable();
  for (int i = 0; i < kMercatorTableSize; ++i) {
    const uint32_t north = 40500000 + static_cast<uint32_t>(i) * 65536;
    const uint32_t south = 40500000 - static_cast<uint32_t>(i) * 65536;
    // On a table point there is nothing to interpolate, so both directions must be exact here.
    ASSERT_EQ(LatitudeToMercator(north), t[i]) << i;
    ASSERT_EQ(LatitudeToMercator(south), -t[i]) << i;
    ASSERT_EQ(MercatorToLatitude(t[i]), north) << i;
    ASSERT_EQ(MercatorToLatitude(-t[i]), south) << i;
  }
}

TEST(MercatorTest, RoundTripsBetweenTablePointsStayClose) {
  std::mt19937 random(584);
  // Stays within the table's range, as clamped latitudes beyond it could not come back.
  std::uniform_int_distribution<uint32_t> latitudeOf(40500000 - 38273024, 40500000 + 38273024);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t latitude = latitudeOf(random);
    const uint32_t back = MercatorToLatitude(LatitudeToMercator(latitude));
    // Two truncations and the 65,535 of the way back: a few units at most.
    ASSERT_LE(std::abs(static_cast<int64_t>(back) - latitude), 3) << latitude;
  }
}

// The projection grows without bound towards the poles, so they take the ordinates of the last
// table entry, 584.
TEST(MercatorTest, PoleOrdinates) {
  EXPECT_EQ(MercatorPoleOrdinates().south, -81000180);
  EXPECT_EQ(MercatorPoleOrdinates().north, 81000180);
}

} // namespace
