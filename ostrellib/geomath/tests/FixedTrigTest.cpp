// The fixed-point sine, cosine and bearing helpers and the integer roots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "ostrellib/geomath/FixedTrig.h"
#include "ostrellib/geomath/IntSqrt.h"

namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

TEST(FixedTrigTest, TablesHoldTheirFixedValues) {
  const int32_t* s = SineTable();
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[16 * 30], 8388607);  // the double sine of 30 degrees is a hair below 1/2
  EXPECT_EQ(s[1440], 16777216);
  const int32_t* t = ArctanTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[512], 6800);
  EXPECT_EQ(t[1024], 11520);
  for (int i = 1; i < kSineTableSize; ++i) {
    ASSERT_GT(s[i], s[i - 1]) << i;
  }
  for (int i = 1; i < kArctanTableSize; ++i) {
    ASSERT_GE(t[i], t[i - 1]) << i;
  }
}

TEST(FixedTrigTest, SineAndCosineOfWholeDegrees) {
  struct Case {
    int32_t degrees;
    int32_t sine;
    int32_t cosine;
  };
  const Case cases[] = {
      {180, 0, -16777216},
      {270, -16777216, 0},
      {91, SineTable()[16 * 89], -SineTable()[16]},
      {359, -SineTable()[16], SineTable()[16 * 89]},
      // 0 to 90 straight from the table, and any degree modulo 360.
      {0, 0, 16777216},
      {30, 8388607, SineTable()[16 * 60]},
      {60, SineTable()[16 * 60], 8388607},
      {90, 16777216, 0},
      {360, 0, 16777216},
      {390, 8388607, SineTable()[16 * 60]},
      {-90, -16777216, 0},
      {-30, -8388607, SineTable()[16 * 60]},
      {720 + 270, -16777216, 0},
      {kInt32Min, -SineTable()[16 * 52], -SineTable()[16 * 38]},  // -2^31 is 232 modulo 360
      {kInt32Max, SineTable()[16 * 53], -SineTable()[16 * 37]},   // 2^31 - 1 is 127
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SinDegrees(c.degrees), c.sine) << c.degrees;
    EXPECT_EQ(CosDegrees(c.degrees), c.cosine) << c.degrees;
  }
  // Every degree of two turns either way is within a unit or so of the
  // exact value (the table rounds its own double values down).
  for (int32_t d = -720; d <= 720; ++d) {
    const double radians = d * M_PI / 180.0;
    ASSERT_NEAR(SinDegrees(d), 16777216.0 * std::sin(radians), 1.5) << d;
    ASSERT_NEAR(CosDegrees(d), 16777216.0 * std::cos(radians), 1.5) << d;
  }
}

TEST(FixedTrigTest, AngleOfVector) {
  struct Case {
    int32_t dx, dy;
    int32_t angle;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, 5, 0},
      {1, 0, 23040},
      {0, -1, 46080},
      {-1, 0, 69120},
      {1, 1, 11520},
      {1, -1, 23040 + 11520},
      {-1, -1, 69120 - 11520},
      {-1, 1, 92160 - 11520},
      {-1, 2000, 92160},  // a hair west of north reaches a full turn
      {1, 2, 6800},
      {2, 1, 23040 - 6800},
      {1, -2, 46080 - 6800},
      {-1, -2, 46080 + 6800},
      {-2, 1, 69120 + 6800},
      // The ratio's product is formed in 64 bits: components above 2^22 and
      // the ends of the 32-bit range get their bearings.
      {10000000, 10000000, 11520},
      {10000000, 20000000, 6800},
      {kInt32Max, kInt32Max, 11520},
      {kInt32Min, 0, 69120},
      {0, kInt32Min, 46080},
      {kInt32Min, kInt32Min, 69120 - 11520},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AngleOfVector(c.dx, c.dy), c.angle) << c.dx << ", " << c.dy;
  }
  // Random vectors: within the table's step of the exact bearing.
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> component(kInt32Min, kInt32Max);
  for (int i = 0; i < 20000; ++i) {
    const int32_t dx = component(random) >> (i % 31);
    const int32_t dy = component(random) >> ((i / 31) % 31);
    if (dx == 0 && dy == 0) {
      continue;
    }
    double exact = std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * 180.0 / M_PI * 256.0;
    if (exact < 0) {
      exact += 92160.0;
    }
    const int32_t angle = AngleOfVector(dx, dy);
    ASSERT_GE(angle, 0);
    ASSERT_LE(angle, 92160);
    double difference = std::fabs(angle - exact);
    difference = std::min(difference, 92160.0 - difference);
    ASSERT_LE(difference, 16.0) << dx << ", " << dy;
  }
}

// The rounding rule: the floor of the root, plus one when the remainder
// exceeds half of it.
int64_t ExpectedRoot(int64_t value) {
  using Wide = __int128;  // (root + 1)^2 may pass 2^63
  int64_t root = static_cast<int64_t>(std::sqrt(static_cast<long double>(value)));
  while (Wide{root} * root > value) {
    --root;
  }
  while (Wide{root + 1} * (root + 1) <= value) {
    ++root;
  }
  return value - root * root > root / 2 ? root + 1 : root;
}

TEST(IntSqrtTest, RootsAndRounding) {
  struct Case {
    int32_t value;
    int32_t root;
  };
  const Case cases[] = {
      {8, 3},  // floor 2, remainder 4 > 1
      {5, 2},  // remainder 1 is not above 1
      {0, 0}, {1, 1}, {2, 2}, {4, 2}, {-4, -1}, {kInt32Min, -1},
      {kInt32Max, 46341},  // 46,340^2 = 2,147,395,600, remainder 88,047
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntSqrt(c.value), c.root) << c.value;
  }
  struct Case64 {
    int64_t value;
    int64_t root;
  };
  const Case64 cases64[] = {
      {0x3FFFFFFF, 32768},
      {0x40000000, 32768},
      {int64_t{1} << 62, int64_t{1} << 31},
      {std::numeric_limits<int64_t>::max(), 3037000500},
      {-4, -1},                                   // the low 32 bits: -4
      {-(int64_t{1} << 32) + 16, 4},              // the low 32 bits: 16
      {std::numeric_limits<int64_t>::min(), 0},   // the low 32 bits: 0
  };
  for (const Case64& c : cases64) {
    EXPECT_EQ(IntSqrt64(c.value), c.root) << c.value;
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    const int64_t value = static_cast<int64_t>(random() >> (1 + i % 63));
    ASSERT_EQ(IntSqrt64(value), ExpectedRoot(value)) << value;
    if (value <= kInt32Max) {
      ASSERT_EQ(IntSqrt(static_cast<int32_t>(value)), ExpectedRoot(value)) << value;
    }
  }
}

} // namespace
