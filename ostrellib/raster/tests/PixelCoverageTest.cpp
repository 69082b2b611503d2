// The coverage that lines drawn last to first are painted through: runs
// taken hand on exactly the pixels not painted before, across words and at
// the frame's edge; boxes are covered only when every pixel is; and the
// bits are all clear again after Clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "ostrellib/raster/PixelCoverage.h"
#include "ostrellib/raster/ShapeBits.h"

namespace ostrellib::raster {
namespace {

TEST(PixelCoverageTest, RunsAndBitsHandOnOnlyWhatWasNotPainted) {
  for (const bool fourRows : {true, false}) {
    if (fourRows && !ShapeBitsAvailable()) {
      continue;  // this processor has no AVX2: the rows are taken one by one
    }
    SCOPED_TRACE(fourRows ? "four rows at a time" : "row by row");
    std::mt19937 random(3319);
    PixelCoverage coverage(fourRows);
    // Widths on and off a word's end; the coverage is used again and again,
    // and resized between some uses.
    for (const int32_t width : {130, 64, 200, 1}) {
      const int32_t height = 9;
      coverage.Reset(width, height);
      for (int round = 0; round < 120; ++round) {
        std::vector<std::vector<bool>> painted(static_cast<size_t>(height), std::vector<bool>(size_t(width), false));
        for (int k = 0; k < 40; ++k) {
          const int32_t y = static_cast<int32_t>(random() % height);
          std::vector<bool>& row = painted[static_cast<size_t>(y)];
          std::vector<std::pair<int32_t, int32_t>> handed;
          auto span = [&](int32_t sy, int32_t x0, int32_t x1) {
            ASSERT_EQ(sy, y);
            handed.emplace_back(x0, x1);
          };
          int32_t x0 = static_cast<int32_t>(random() % width);
          std::vector<bool> added(size_t(width), false);
          if (k % 3 == 0) {
            // 64 bits from x0 in each of a few rows from y (none past the
            // frame's width, which the caller never sets).
            const size_t count = 1 + random() % static_cast<size_t>(std::min(6, height - y));
            std::vector<uint64_t> masks(count + 3, 0);
            for (size_t i = 0; i < count; ++i) {
              masks[i] = (uint64_t{random()} << 32 | random()) & (random() % 2 ? ~uint64_t{0} : 0xF0F0FF00FFF0u);
              if (width - x0 < 64) masks[i] &= (uint64_t{1} << (width - x0)) - 1;
            }
            const std::vector<uint64_t> bits = masks;
            coverage.TakeBits(y, count, x0, masks.data());
            for (size_t i = 0; i < count; ++i) {
              std::vector<bool>& taken = painted[static_cast<size_t>(y) + i];
              for (int32_t b = 0; b < 64 && x0 + b < width; ++b) {
                // What is left are the bits not painted yet.
                const bool set = (bits[i] >> b & 1) != 0;
                ASSERT_EQ((masks[i] >> b & 1) != 0, set && !taken[size_t(x0 + b)]) << "row " << i << ", bit " << b;
                if (set) taken[size_t(x0 + b)] = true;
              }
            }
            ASSERT_EQ(masks[count], 0u);
          } else {
            const int32_t x1 = x0 + static_cast<int32_t>(random() % (width - x0 + 1));
            coverage.Take(y, x0, x1, span);
            for (int32_t x = x0; x < x1; ++x) added[size_t(x)] = true;
            // The runs handed on: in order, apart (not touching), each pixel
            // one that was added and not painted.
            std::vector<bool> expected(size_t(width), false);
            for (int32_t x = 0; x < width; ++x) expected[size_t(x)] = added[size_t(x)] && !row[size_t(x)];
            std::vector<bool> got(size_t(width), false);
            int32_t last = -1;
            for (const auto& [a, b] : handed) {
              ASSERT_LT(a, b);
              ASSERT_GT(a, last);
              last = b;
              for (int32_t x = a; x < b; ++x) got[size_t(x)] = true;
            }
            ASSERT_EQ(got, expected) << "width " << width << ", run " << x0 << "-" << x1;
          }
          for (int32_t x = 0; x < width; ++x) row[size_t(x)] = row[size_t(x)] || added[size_t(x)];
          // A box is covered when every pixel of it is painted.
          const int32_t left = static_cast<int32_t>(random() % width);
          const int32_t right = left + 1 + static_cast<int32_t>(random() % (width - left));
          const int32_t top = static_cast<int32_t>(random() % height);
          const int32_t bottom = top + 1 + static_cast<int32_t>(random() % 6);
          bool all = true;
          for (int32_t by = top; by < std::min(bottom, height); ++by) {
            for (int32_t bx = left; bx < right; ++bx) all = all && painted[size_t(by)][size_t(bx)];
          }
          ASSERT_EQ(coverage.Covers({left, top, right, std::min(bottom, height)}), all);
        }
        // Rows painted whole cover any box in them; an empty box is never
        // covered.
        for (int32_t x = 0; x < width; x += 3) {
          auto none = [](int32_t, int32_t, int32_t) {};
          coverage.Take(0, x, std::min(x + 3, width), none);
        }
        EXPECT_TRUE(coverage.Covers({0, 0, width, 1}));
        EXPECT_FALSE(coverage.Covers({0, 0, 0, 1}));
        coverage.Clear();
        for (int32_t y = 0; y < height; ++y) {
          for (int32_t x = 0; x < width; ++x) ASSERT_EQ(coverage.Bits(y, x) & 1, 0u) << x << ", " << y;
        }
      }
    }
  }
}

} // namespace
} // namespace ostrellib::raster
