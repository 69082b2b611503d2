/*
 * Computes sines, cosines and the angle of a vector in whole numbers from two tables, each built
 * on first use and then shared. Every query is folded into the first quadrant or to a ratio of at
 * most 1, and the sign or the quarter turns are put back afterwards.
 */
#include "ostrellib/geomath/FixedTrig.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kDegreesToRadians = M_PI / 180.0;

// Entries are a sixteenth of a degree apart, so whole degree d sits at 16 * d and the table must
// reach index 1440 for 90 degrees.
struct SineTableHolder {
  SineTableHolder() {
    for (int i = 0; i < kSineTableSize; ++i) {
      values[i] = static_cast<int32_t>(std::floor(kFixedOne * std::sin(i / 16.0 * kDegreesToRadians)));
    }
  }
  std::array<int32_t, kSineTableSize> values;
};

// Entry i is the angle whose tangent is i / 1024, in 1/256 degree. Equal sides use index 1024, so
// the table must include it.
struct ArctanTableHolder {
  ArctanTableHolder() {
    for (int i = 0; i < kArctanTableSize; ++i) {
      values[i] = static_cast<int32_t>(std::floor(std::atan(i / 1024.0) / kDegreesToRadians * 256.0));
    }
  }
  std::array<int32_t, kArctanTableSize> values;
};

// 0 to 359 for any whole degree.
int32_t ReduceDegrees(int32_t degrees) {
  const int32_t rest = degrees % 360;
  return rest < 0 ? rest + 360 : rest;
}

// The arctangent entry of the ratio small / large (small <= large, large > 0).
int32_t ArctanOfRatio(uint64_t small, uint64_t large) {
  return ArctanTable()[small * 1024 / large];
}

} // namespace

const int32_t* SineTable() {
  static const SineTableHolder table;
  return table.values.data();
}

const int32_t* ArctanTable() {
  static const ArctanTableHolder table;
  return table.values.data();
}

// Mirrors the angle into 0 to 90 degrees: 210 reads the entry for 30 and negates it.
int32_t SinDegrees(int32_t degrees) {
  const int32_t* s = SineTable();
  const int32_t d = ReduceDegrees(degrees);
  if (d <= 90) {
    return s[16 * d];
  }
  if (d <= 180) {
    return s[16 * (180 - d)];
  }
  if (d <= 270) {
    return -s[16 * (d - 180)];
  }
  return -s[16 * (360 - d)];
}

int32_t CosDegrees(int32_t degrees) {
  const int32_t* s = SineTable();
  const int32_t d = ReduceDegrees(degrees);
  if (d <= 90) {
    return s[16 * (90 - d)];
  }
  if (d <= 180) {
    return -s[16 * (d - 90)];
  }
  if (d <= 270) {
    return -s[16 * (270 - d)];
  }
  return s[16 * (d - 270)];
}

// Angles start at the positive y axis and grow towards positive x, so (0, 1) gives 0 and (1, 0) a
// quarter turn. Each branch divides the smaller side by the larger to stay inside the table.
int32_t AngleOfVector(int32_t dx, int32_t dy) {
  // Magnitudes in 64 bits: |INT32_MIN| and |dx| x 1024 need more than 32.
  const uint64_t ax = static_cast<uint64_t>(std::llabs(int64_t{dx}));
  const uint64_t ay = static_cast<uint64_t>(std::llabs(int64_t{dy}));
  if (dx >= 0 && dy >= 0) {
    if (dx == 0 && dy == 0) {
      return 0;
    }
    return ay >= ax ? ArctanOfRatio(ax, ay) : kAngleQuarterTurn - ArctanOfRatio(ay, ax);
  }
  if (dx >= 0) {  // dy < 0
    return ay > ax ? kAngleHalfTurn - ArctanOfRatio(ax, ay) : kAngleQuarterTurn + ArctanOfRatio(ay, ax);
  }
  if (dy < 0) {  // dx < 0
    return ax < ay ? kAngleHalfTurn + ArctanOfRatio(ax, ay) : kAngleThreeQuarterTurn - ArctanOfRatio(ay, ax);
  }
  // dx < 0, dy >= 0
  return ay < ax ? kAngleThreeQuarterTurn + ArctanOfRatio(ay, ax) : kAngleFullTurn - ArctanOfRatio(ax, ay);
}
