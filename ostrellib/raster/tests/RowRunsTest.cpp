// Runs gathered by RowRuns hand on exactly the pixels added, in a box of
// bits (up to 64 pixels wide) and in a wider one; a disc or a convex
// polygon added whole gives FillDisc's or FillConvex's pixels to the bit,
// four rows at a time where AVX2 is present.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ostrellib/raster/ShapeBits.h"
#include "ostrellib/raster/PolygonFill.h"
#include "ostrellib/raster/RowRuns.h"

namespace ostrellib::raster {
namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 96;

// Which pixels the runs cover; runs outside the box fail.
class Coverage {
public:
  explicit Coverage(const ScreenRect& box) : box_(box), pixels_(kWidth * kHeight, 0) {}
  void operator()(int32_t y, int32_t x0, int32_t x1) {
    ASSERT_TRUE(y >= box_.top && y < box_.bottom && x0 >= box_.left && x0 < x1 && x1 <= box_.right)
        << y << ": " << x0 << ", " << x1;
    for (int32_t x = x0; x < x1; ++x) pixels_[static_cast<size_t>(y * kWidth + x)] = 1;
  }
  void Add(int32_t y, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) pixels_[static_cast<size_t>(y * kWidth + x)] = 1;
  }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
  ScreenRect box_;
  std::vector<uint8_t> pixels_;
};

ScreenRect RandomBox(std::mt19937& random, int32_t widest) {
  const int32_t width = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(widest));
  const int32_t height = 1 + static_cast<int32_t>(random() % kHeight);
  const int32_t left = static_cast<int32_t>(random() % static_cast<uint32_t>(kWidth - width + 1));
  const int32_t top = static_cast<int32_t>(random() % static_cast<uint32_t>(kHeight - height + 1));
  return {left, top, left + width, top + height};
}

TEST(RowRunsTest, HandsOnExactlyThePixelsAdded) {
  std::mt19937 random(4021);
  RowRuns runs;  // one gatherer for every round, as the painter keeps it
  for (int round = 0; round < 4000; ++round) {
    // Boxes of bits (up to 64 wide, the widest most often) and wider ones.
    const int32_t widest = round % 3 == 0 ? kWidth : RowRuns::kBitWidth;
    ScreenRect box = RandomBox(random, widest);
    if (round % 3 == 1) box.right = std::min(kWidth, box.left + RowRuns::kBitWidth);
    Coverage added(box);
    Coverage handed(box);
    runs.Begin(box);
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const int32_t y = box.top + static_cast<int32_t>(random() % static_cast<uint32_t>(box.bottom - box.top));
      const int32_t width = box.right - box.left;
      int32_t x0 = box.left + static_cast<int32_t>(random() % static_cast<uint32_t>(width + 1));
      int32_t x1 = box.left + static_cast<int32_t>(random() % static_cast<uint32_t>(width + 1));
      if (i % 4 != 0 && x1 < x0) std::swap(x0, x1);  // a quarter may be empty
      runs.Add(y, x0, x1, handed);
      added.Add(y, x0, x1);
    }
    runs.Flush(handed);
    ASSERT_EQ(handed.Pixels(), added.Pixels()) << "round " << round;
  }
}

// The ways a gatherer takes whole shapes here: through ShapeBits where
// the processor has it, and run by run everywhere.
std::vector<bool> ShapeWays() {
  if (ShapeBitsAvailable()) return {true, false};
  return {false};
}

TEST(RowRunsTest, ADiscAddedWholeIsFillDiscsPixels) {
  for (const bool shapeBits : ShapeWays()) {
    SCOPED_TRACE(shapeBits ? "shape bits" : "run by run");
    std::mt19937 random(1187);
    std::uniform_real_distribution<double> unit(0, 1);
    RowRuns runs(shapeBits);
    int bitsRounds = 0;
    for (int round = 0; round < 20000; ++round) {
      const ScreenRect box = RandomBox(random, round % 4 == 0 ? kWidth : RowRuns::kBitWidth);
      // Centres on grids of 1/2, 1/64 or anywhere (half-pixel centres put
      // rows and ends exactly on pixel centres), in and around the box;
      // radii from the hairline's half pixel to wider than the box.
      const double grid = std::vector<double>{0.5, 1.0 / 64, 0.0}[round % 3];
      auto snap = [&](double v) { return grid > 0 ? std::round(v / grid) * grid : v; };
      const Vec2 centre{snap(box.left - 8 + unit(random) * (box.right - box.left + 16)),
                        snap(box.top - 8 + unit(random) * (box.bottom - box.top + 16))};
      const double r = round % 5 == 0 ? 0.5 : snap(0.25 + unit(random) * (round % 7 == 0 ? 40 : 8));
      Coverage expected(box);
      FillDisc(centre, r, box, expected);
      Coverage handed(box);
      runs.Begin(box);
      runs.AddDisc(centre, r, handed);
      runs.Flush(handed);
      ASSERT_EQ(handed.Pixels(), expected.Pixels()) << "round " << round << ", radius " << r;
      if (box.right - box.left <= RowRuns::kBitWidth) ++bitsRounds;
    }
    EXPECT_GT(bitsRounds, 10000);
  }
}

TEST(RowRunsTest, DiscBitsAreFillDiscRowsRuns) {
  if (!ShapeBitsAvailable()) {
    GTEST_SKIP() << "this processor has no AVX2: discs are gathered run by run, as the test above checks";
  }
  std::mt19937 random(9203);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 20000; ++round) {
    const ScreenRect box = RandomBox(random, RowRuns::kBitWidth);
    const double grid = std::vector<double>{0.5, 1.0 / 64, 0.0}[round % 3];
    auto snap = [&](double v) { return grid > 0 ? std::round(v / grid) * grid : v; };
    const Vec2 centre{snap(box.left - 4 + unit(random) * (box.right - box.left + 8)),
                      snap(box.top - 4 + unit(random) * (box.bottom - box.top + 8))};
    const double r = round % 5 == 0 ? 0.5 : snap(0.25 + unit(random) * 12);
    const size_t rows = static_cast<size_t>(box.bottom - box.top);
    std::vector<uint64_t> expected(rows + 3, 0);
    FillDiscRows(centre, r, box, [&](int32_t y, int32_t x0, int32_t x1) {
      for (int32_t x = x0; x < x1; ++x) expected[static_cast<size_t>(y - box.top)] |= uint64_t{1} << (x - box.left);
    });
    // Bits already set stay, and the three rows past the box take none.
    std::vector<uint64_t> masks(rows + 3, 0);
    masks[0] = expected[0] |= uint64_t{1} << 63;
    OrDiscBits(centre, r, box, box.left, box.top, masks.data());
    ASSERT_EQ(masks, expected) << "round " << round << ", centre " << centre.x << ", " << centre.y << ", radius "
                               << r;
  }
}

// A wide line's rectangle (corners a +- n r, b -+ n r as the stroke forms
// them) or a triangle, on a grid of 1/2, 1/64 or none, in and around the
// box; a tenth lie level or upright.
std::vector<Vec2> RandomConvex(std::mt19937& random, const ScreenRect& box, int round) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double grid = std::vector<double>{0.5, 1.0 / 64, 0.0}[round % 3];
  auto snap = [&](double v) { return grid > 0 ? std::round(v / grid) * grid : v; };
  auto point = [&] {
    return Vec2{snap(box.left - 6 + unit(random) * (box.right - box.left + 12)),
                snap(box.top - 6 + unit(random) * (box.bottom - box.top + 12))};
  };
  const Vec2 a = point();
  if (round % 4 == 3) {
    return {a, point(), point()};
  }
  Vec2 b = point();
  if (round % 10 == 0) b.y = a.y;
  if (round % 10 == 5) b.x = a.x;
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (length == 0) return {a, point(), point()};
  const double r = round % 5 == 0 ? 0.5 : snap(0.25 + unit(random) * 10);
  const double nx = -(b.y - a.y) / length * r;
  const double ny = (b.x - a.x) / length * r;
  return {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
}

TEST(RowRunsTest, AConvexPolygonAddedWholeIsFillConvexsPixels) {
  for (const bool shapeBits : ShapeWays()) {
    SCOPED_TRACE(shapeBits ? "shape bits" : "run by run");
    std::mt19937 random(5563);
    RowRuns runs(shapeBits);
    for (int round = 0; round < 20000; ++round) {
      const ScreenRect box = RandomBox(random, round % 4 == 0 ? kWidth : RowRuns::kBitWidth);
      const std::vector<Vec2> corners = RandomConvex(random, box, round);
      Coverage expected(box);
      FillConvex(corners.data(), corners.size(), box, expected);
      Coverage handed(box);
      runs.Begin(box);
      runs.AddConvex(corners.data(), corners.size(), handed);
      runs.Flush(handed);
      ASSERT_EQ(handed.Pixels(), expected.Pixels()) << "round " << round;
    }
  }
}

TEST(RowRunsTest, ConvexBitsAreFillConvexsRuns) {
  if (!ShapeBitsAvailable()) {
    GTEST_SKIP() << "this processor has no AVX2: polygons are gathered run by run, as the test above checks";
  }
  std::mt19937 random(7741);
  for (int round = 0; round < 20000; ++round) {
    const ScreenRect box = RandomBox(random, RowRuns::kBitWidth);
    const std::vector<Vec2> corners = RandomConvex(random, box, round);
    const size_t rows = static_cast<size_t>(box.bottom - box.top);
    std::vector<uint64_t> expected(rows + 3, 0);
    FillConvex(corners.data(), corners.size(), box, [&](int32_t y, int32_t x0, int32_t x1) {
      for (int32_t x = x0; x < x1; ++x) expected[static_cast<size_t>(y - box.top)] |= uint64_t{1} << (x - box.left);
    });
    std::vector<uint64_t> masks(rows + 3, 0);
    ASSERT_TRUE(OrConvexBits(corners.data(), corners.size(), box, box.left, box.top, masks.data()));
    ASSERT_EQ(masks, expected) << "round " << round;
  }
  // Corners so far apart that an edge's slope is not finite are left to
  // FillConvex.
  const Vec2 steep[3] = {{0, 0}, {1e300, 1e-300}, {0, 8}};
  std::vector<uint64_t> masks(8 + 3, 0);
  EXPECT_FALSE(OrConvexBits(steep, 3, {0, 0, 64, 8}, 0, 0, masks.data()));
  EXPECT_EQ(masks, std::vector<uint64_t>(8 + 3, 0));
}

TEST(RowRunsTest, AQuadIsSetUpAsSetUpConvexSetsItUp) {
  if (!ShapeBitsAvailable()) {
    GTEST_SKIP() << "this processor has no AVX2: quads are set up by SetUpConvex itself";
  }
  // Segments' rectangles as the lines make them (level and upright ones,
  // corners on row centres), any four corners, corners far out and not
  // finite, and clips of a few rows.
  std::mt19937 random(2207);
  std::uniform_real_distribution<double> unit(0, 1);
  // Where y - 0.5 rounds: a corner just below row 0's centre, which y - 0.5
  // puts a row too high; and others near row centres, on clips above row 0.
  const double nearCentres[] = {-0.5 + 0x1p-54, -0.5 - 0x1p-53, 0.5 - 0x1p-54, 0x1p-70, -0x1p-70, -1.5 + 0x1p-52};
  size_t filled = 0;
  for (int round = 0; round < 40000; ++round) {
    ScreenRect box = RandomBox(random, round % 3 == 0 ? kWidth : RowRuns::kBitWidth);
    if (round % 10 == 4) {
      box.top -= 8;
    }
    std::vector<Vec2> corners = RandomConvex(random, box, round % 4 == 3 ? round + 1 : round);
    if (corners.size() != 4) continue;
    if (round % 7 == 1) {
      for (Vec2& p : corners) p = {unit(random) * 200 - 50, std::round(unit(random) * 40) / 2 - 5};
    }
    if (round % 10 == 4) {
      for (Vec2& p : corners) p.y = nearCentres[random() % 6] + (random() % 2 == 0 ? 0 : 2.0 * (random() % 3));
    }
    if (round % 50 == 2) corners[random() % 4].y = std::vector<double>{1e300, -1e300, NAN, INFINITY}[round % 4];
    if (round % 50 == 3) corners[random() % 4].x = round % 2 ? NAN : -INFINITY;
    detail::ConvexRows expected;
    detail::ConvexRows got;
    const bool rows = detail::SetUpConvex(corners.data(), 4, box, expected);
    ASSERT_EQ(SetUpQuad(corners.data(), box, got), rows) << "round " << round;
    if (!rows) continue;
    ++filled;
    ASSERT_EQ(got.edgeCount, expected.edgeCount) << "round " << round;
    for (size_t i = 0; i < expected.edgeCount; ++i) {
      ASSERT_EQ(std::memcmp(&got.edges[i].x, &expected.edges[i].x, sizeof(double)), 0) << "round " << round;
      ASSERT_EQ(std::memcmp(&got.edges[i].slope, &expected.edges[i].slope, sizeof(double)), 0) << "round " << round;
      ASSERT_EQ(got.edges[i].upper, expected.edges[i].upper) << "round " << round;
      ASSERT_EQ(got.edges[i].lower, expected.edges[i].lower) << "round " << round;
    }
    ASSERT_EQ(got.ys, expected.ys) << "round " << round;
    ASSERT_EQ(got.ye, expected.ye) << "round " << round;
    for (size_t i = 0; i < 4; ++i) ASSERT_EQ(got.cornerRows[i], expected.cornerRows[i]) << "round " << round;
  }
  EXPECT_GT(filled, 20000u);
}

} // namespace
} // namespace ostrellib::raster
