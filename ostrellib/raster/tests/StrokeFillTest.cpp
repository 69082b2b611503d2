// A wide line's pixels filled with its short segments' rectangles cut to
// their slivers are the same pixels as with every rectangle filled whole,
// and lie in the box that StrokeBounds gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ostrellib/raster/StrokeFill.h"

namespace ostrellib::raster {
namespace {

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 40;

// Which pixels of the frame the runs cover (an empty run none).
class Coverage {
public:
  Coverage() : pixels_(kWidth * kHeight, 0) {}
  void operator()(int32_t y, int32_t x0, int32_t x1) {
    ASSERT_TRUE(y >= 0 && y < kHeight && x0 >= 0 && x0 <= kWidth && x1 >= 0 && x1 <= kWidth)
        << y << ": " << x0 << ", " << x1;
    for (int32_t x = x0; x < x1; ++x) pixels_[static_cast<size_t>(y * kWidth + x)] = 1;
  }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // Whether every pixel covered lies in the box.
  bool Within(const ScreenRect& box) const {
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        if (pixels_[static_cast<size_t>(y * kWidth + x)] != 0 &&
            (x < box.left || x >= box.right || y < box.top || y >= box.bottom)) {
          return false;
        }
      }
    }
    return true;
  }
  size_t Count() const {
    size_t n = 0;
    for (const uint8_t p : pixels_) n += p;
    return n;
  }

private:
  std::vector<uint8_t> pixels_;
};

std::vector<LineSegment> Measure(const std::vector<Vec2>& points) {
  std::vector<LineSegment> segments(points.size());
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const double dx = points[i + 1].x - points[i].x;
    const double dy = points[i + 1].y - points[i].y;
    segments[i].length = std::hypot(dx, dy);
    if (segments[i].length > 0) {
      segments[i].normalX = -dy / segments[i].length;
      segments[i].normalY = dx / segments[i].length;
    }
  }
  return segments;
}

TEST(StrokeFillTest, ShortSegmentsCoverTheSamePixelsAsWholeRectangles) {
  std::mt19937 random(7019);
  std::uniform_real_distribution<double> unit(0, 1);
  size_t covered = 0;
  for (int round = 0; round < 20000; ++round) {
    // Points on the map's grids (1/64, 1/8 or a whole pixel) or anywhere,
    // steps of up to a few pixels (some none), with straight runs, zigzags
    // and turns back; radii from the hairline's half pixel to eight.
    const double grid = std::vector<double>{1.0 / 64, 1.0 / 8, 1.0, 0.0}[round % 4];
    auto snap = [&](double v) { return grid > 0 ? std::round(v / grid) * grid : v; };
    const double step = 0.2 + unit(random) * (round % 3 == 0 ? 8 : 2);
    std::vector<Vec2> points{{snap(unit(random) * kWidth), snap(unit(random) * kHeight)}};
    const size_t count = 1 + random() % 8;
    // Some lines run straight along the rows, columns or diagonals, where
    // the slivers' edges meet pixel centres most often.
    const bool straight = round % 8 < 3;
    double heading = straight ? static_cast<double>(random() % 8) * M_PI / 4 : unit(random) * 6.3;
    const double turn = straight ? 0 : (unit(random) - 0.5) * (round % 5 == 0 ? 6 : 1);
    while (points.size() < count) {
      heading += turn;
      const double length = random() % 11 == 0 ? 0 : step * (0.5 + unit(random));
      points.push_back({snap(points.back().x + length * std::cos(heading)),
                        snap(points.back().y + length * std::sin(heading))});
    }
    const double r = round % 7 == 0 ? 0.5 : 0.25 * static_cast<double>(2 + random() % 31);
    const int32_t left = static_cast<int32_t>(random() % 20);
    const int32_t top = static_cast<int32_t>(random() % 16);
    const ScreenRect clip{left, top, left + static_cast<int32_t>(random() % (kWidth - left + 1)),
                          top + static_cast<int32_t>(random() % (kHeight - top + 1))};
    const std::vector<LineSegment> segments = Measure(points);

    Coverage whole;
    for (size_t i = 0; i < points.size(); ++i) {
      if (i + 1 < points.size() && segments[i].length > 0) {
        const Vec2 a = points[i];
        const Vec2 b = points[i + 1];
        const double nx = segments[i].normalX * r;
        const double ny = segments[i].normalY * r;
        const Vec2 quad[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
        FillConvex(quad, 4, clip, whole);
      }
      FillDisc(points[i], r, clip, whole);
    }
    Coverage cut;
    FillStrokePiece(points.data(), segments.data(), points.size(), r, clip, cut);
    ASSERT_EQ(cut.Pixels(), whole.Pixels()) << "round " << round << ", radius " << r;
    // The box the line is gathered in holds all of it.
    const ScreenRect bounds = StrokeBounds(BoxOfPoints(points.data(), points.size()), r, clip);
    ASSERT_TRUE(whole.Within(bounds)) << "round " << round << ", radius " << r;
    covered += whole.Count();
  }
  EXPECT_GT(covered, 300000u);
}

} // namespace
} // namespace ostrellib::raster
