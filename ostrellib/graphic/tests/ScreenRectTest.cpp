// The overlap of two screen boxes with margins.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ostrellib/graphic/ScreenRect.h"

namespace {

// With margin kMax, the right edge kMin + 10 moves to 9 and the left edge kMax - 10 to -10, so the
// boxes overlap. The far right edge becomes 2 x kMax, which does not fit in 32 bits.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(ScreenRectTest, OverlapWithMargins) {
  struct Case {
    const char* what;
    ScreenRect a;
    // Margins push the box's edges outwards, horizontally and vertically. The gap of 2 between
    // left and right needs margins adding up to at least 3, because edges that merely touch do not
    // overlap.
    int32_t ha, va;
    ScreenRect b;
    int32_t hb, vb;
    bool overlaps;
  };
  const ScreenRect left{0, 0, 10, 10};
  const ScreenRect right{12, 0, 20, 10};
  const Case cases[] = {
      {"apart, no margins", left, 0, 0, right, 0, 0, false},
      {"margins 1 and 1 touch", left, 1, 0, right, 1, 0, false},
      {"margins 2 and 1 overlap", left, 2, 0, right, 1, 0, true},
      {"touching edges", left, 0, 0, {10, 0, 20, 10}, 0, 0, false},
      {"one pixel in", left, 0, 0, {9, 9, 20, 20}, 0, 0, true},
      {"negative margins shrink", left, -1, 0, {9, 0, 20, 10}, 0, 0, false},
      {"vertical margins", left, 0, 1, {0, 12, 10, 20}, 0, 2, true},
      {"vertical margins touch", left, 0, 1, {0, 12, 10, 20}, 0, 1, false},
      {"the same box", left, 0, 0, left, 0, 0, true},
      // Near the ends of the 32-bit range the sums do not wrap.
      {"far apart at the ends", {kMin, 0, kMin + 10, 10}, kMax, 0, {kMax - 10, 0, kMax, 10}, kMax, 0, true},
      {"far right, huge margins of the wrong sign", {0, 0, 10, 10}, kMin, 0, {kMax - 10, 0, kMax, 10}, kMin, 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RectsOverlapWithMargins(c.a, c.ha, c.va, c.b, c.hb, c.vb), c.overlaps);
    // Swapping the boxes together with their margins must not change the answer.
    EXPECT_EQ(RectsOverlapWithMargins(c.b, c.hb, c.vb, c.a, c.ha, c.va), c.overlaps);
  }
}

} // namespace
