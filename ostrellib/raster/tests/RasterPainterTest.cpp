// The raster painter's primitives pixel by pixel: rectangles, bitmaps,
// pixels and rows, lines, polygons, extrusions and textured quads, and
// random shapes that must stay inside their clip, and lines held back and
// drawn together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/raster/TableFontService.h"
#include "ostrellib/raster/tests/PainterTestFrame.h"

namespace ostrellib::raster {
namespace {

using testing::PainterFrame;

// Draws shapes through a PainterFrame's painter into a small RGB565 frame and reads the pixels
// back with At or Picture. The expected pixels come from a separate source: fixed coordinates, the
// crossing rule, the distance to a segment, or a second frame drawn by another route. Geo turns
// pixel positions into map points, so the drawing calls that take map points are tested through
// the projection too. Pen, arrow, traffic and extrusion colours are painter state and are set
// before the call that uses them. The random tests use fixed seeds, so a failing round comes back
// in the same build.
constexpr uint16_t kWhite = 0xFFFF;

// An image of w x h whose pixel (x, y) is 64 y + x + 1, optionally with an
// alpha ramp.
std::unique_ptr<Image> TestImage(uint32_t w, uint32_t h, bool withAlpha) {
  auto made = std::make_unique<Image>();
  Image& image = *made;
  EXPECT_TRUE(image.Allocate(w, h, 1));
  // The values differ within images up to 64 wide, so a shifted or transposed copy shows up. In a
  // 5 x 4 image i = 13 is row 2, column 3: 64 * 2 + 3 + 1 = 132.
  for (uint32_t i = 0; i < w * h; ++i) image.framePixels[i] = static_cast<uint16_t>(64 * (i / w) + i % w + 1);
  if (withAlpha) {
    EXPECT_TRUE(image.AllocateAlpha());
    // Steps of 37 wrap at 256 and so mix weak and strong alphas: 0, 37, 74 and so on to 222, then
    // 259 & 0xFF = 3. The first pixel is fully transparent.
    for (uint32_t i = 0; i < w * h; ++i) image.frameAlpha[i] = static_cast<uint8_t>((i * 37) & 0xFF);
  }
  return made;
}

TEST(RasterPainterTest, BorderOnTheTopEdgeOnly) {
  PainterFrame f(nullptr, 12, 10);
  // Right and bottom are exclusive. Of the four edge flags just the first is set, so the border
  // colour may not appear along the left, right or bottom edge.
  f.painter.FillRect(2, 1, 10, 8, 0xFF0000FF, 2, 0xFFFF0000, f.Clip(), true, false, false, false);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      uint16_t expected = kWhite;
      // The border is 2 thick and lies inside the rectangle: rows 1 and 2 are red, rows 3 to 7
      // blue. The ARGB arguments arrive in the frame as RGB565.
      if (x >= 2 && x < 10 && y >= 1 && y < 8) expected = y < 3 ? 0xF800 : 0x001F;
      ASSERT_EQ(f.At(x, y), expected) << x << ", " << y;
    }
  }
}

TEST(RasterPainterTest, ClearAndOpaqueFillsReportChanges) {
  PainterFrame f(nullptr, 8, 8, 0);
  // The result tells whether a pixel changed, not whether the area was valid: the frame already
  // holds the background value 0.
  EXPECT_FALSE(f.painter.ClearRect(0, 0, 8, 8));
  EXPECT_TRUE(f.painter.FillRect565(2, 2, 4, 4, 0x1234));
  EXPECT_FALSE(f.painter.FillRect565(2, 2, 4, 4, 0x1234));
  EXPECT_EQ(f.At(3, 3), 0x1234);
  // Wholly outside the 8 x 8 frame, so there is nothing to change.
  EXPECT_FALSE(f.painter.FillRect565(20, 20, 30, 30, 0x1234));
  f.painter.SetBackground(0x1234);
  // The rectangle is cut to the frame. The pixels around the earlier 2 x 2 square are still 0, so
  // the new background changes them.
  EXPECT_TRUE(f.painter.ClearRect(-5, -5, 50, 50));
  EXPECT_EQ(f.At(7, 7), 0x1234);
  EXPECT_TRUE(f.GuardsIntact());
}

TEST(RasterPainterTest, BitmapsPixelsAndRows) {
  PainterFrame f(nullptr, 16, 12);
  f.painter.DrawBitmap(1, 1, nullptr, f.Clip());
  EXPECT_EQ(f.Picture(), std::vector<uint16_t>(16 * 12, kWhite));

  const auto opaquePtr = TestImage(5, 4, false);
  const Image& opaque = *opaquePtr;
  // Two columns hang over the left edge and one row over the bottom. Frame column 0 shows image
  // column 2, and frame row 11 shows image row 2.
  f.painter.DrawBitmap(-2, 9, &opaque, f.Clip());
  EXPECT_EQ(f.At(0, 9), 64 * 0 + 2 + 1);
  EXPECT_EQ(f.At(2, 11), 64 * 2 + 4 + 1);
  // The image ends at -2 + 5 = 3, so column 3 is the first one past it.
  EXPECT_EQ(f.At(3, 9), kWhite);

  const auto alphaPtr = TestImage(6, 3, true);
  const Image& alpha = *alphaPtr;
  f.painter.DrawBitmap(8, 2, &alpha, f.Clip());
  for (uint32_t i = 0; i < 18; ++i) {
    const int32_t x = 8 + static_cast<int32_t>(i % 6);
    const int32_t y = 2 + static_cast<int32_t>(i / 6);
    // AlphaToWeight reads the alpha from the top byte of an ARGB colour, hence the shift by 24.
    // Each pixel is blended once over white.
    const uint8_t w = graphic::AlphaToWeight(uint32_t{alpha.frameAlpha[i]} << 24);
    ASSERT_EQ(f.At(x, y), graphic::BlendRgb565(w, alpha.framePixels[i], kWhite)) << i;
  }

  f.painter.PutPixel(0, 0, 0x80FF0000, f.Clip());
  // Alpha 0x80 becomes blend weight 8, and red 0xFF0000 becomes 0xF800.
  EXPECT_EQ(f.At(0, 0), graphic::BlendRgb565(8, 0xF800, kWhite));
  // The clip starts at column 2, so an opaque pixel at column 1 must be dropped even though it
  // lies in the frame.
  f.painter.PutPixel(1, 0, 0xFF00FF00, {2, 0, 16, 12});
  EXPECT_EQ(f.At(1, 0), kWhite);

  // The row is blended across the clip's whole width, columns 3 to 6. The right edge 7 is
  // exclusive.
  f.painter.BlendRow(5, 0x0000, 4, {3, 0, 7, 12});
  EXPECT_EQ(f.At(2, 5), kWhite);
  EXPECT_EQ(f.At(3, 5), graphic::BlendRgb565(4, 0, kWhite));
  EXPECT_EQ(f.At(7, 5), kWhite);
  EXPECT_TRUE(f.GuardsIntact());
}

TEST(RasterPainterTest, TheWholeImageOnAnAxisAlignedQuadEqualsTheBitmap) {
  for (const bool withAlpha : {false, true}) {
    SCOPED_TRACE(withAlpha ? "alpha" : "opaque");
    const auto imagePtr = TestImage(13, 7, withAlpha);
    const Image& image = *imagePtr;
    PainterFrame quad(nullptr, 40, 30);
    PainterFrame bitmap(nullptr, 40, 30);
    // The quad spans 18 - 5 = 13 by 16 - 9 = 7 pixels, the image's own size, so each image pixel
    // meets one frame pixel. Another size would scale the image and the two pictures could not be
    // compared.
    const GeoPoint corners[4] = {quad.Geo(5, 9), quad.Geo(18, 9), quad.Geo(18, 16), quad.Geo(5, 16)};
    // 0x1000000 stands for the far edge of the image, whatever its size. u and v follow the
    // corners' order: top left, top right, bottom right, bottom left.
    const int32_t u[4] = {0, 0x1000000, 0x1000000, 0};
    const int32_t v[4] = {0, 0, 0x1000000, 0x1000000};
    quad.painter.DrawTexturedQuad(corners, u, v, 4, &image, 0, quad.Clip());
    bitmap.painter.DrawBitmap(5, 9, &image, bitmap.Clip());
    EXPECT_EQ(quad.Picture(), bitmap.Picture());
  }
}

TEST(RasterPainterTest, HairlinesAndWideLines) {
  PainterFrame f(nullptr, 40, 24);
  f.painter.SetPenColors(0x0000, 0);
  // A hairline through pixel centres covers exactly the pixels it passes.
  const GeoPoint hair[2] = {f.Geo(2.5, 3.5), f.Geo(12.5, 3.5)};
  // Width 0 asks for a hairline. It includes the pixels of both end points, here columns 2 to 12.
  f.painter.DrawPolyline(hair, 2, 0, 0, nullptr, 0, 0, 3, f.Clip());
  const GeoPoint vertical[2] = {f.Geo(20.5, 1.5), f.Geo(20.5, 6.5)};
  f.painter.DrawPolyline(vertical, 2, 0, 0, nullptr, 0, 0, 3, f.Clip());
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      const bool on = (y == 3 && x >= 2 && x <= 12) || (x == 20 && y >= 1 && y <= 6);
      ASSERT_EQ(f.At(x, y), on ? 0 : kWhite) << x << ", " << y;
    }
  }
  // A diagonal hairline leaves no gap: one pixel or two in every row.
  const GeoPoint diagonal[2] = {f.Geo(25.5, 0.5), f.Geo(37.5, 7.5)};
  f.painter.DrawPolyline(diagonal, 2, 0, 0, nullptr, 0, 0, 3, f.Clip());
  // Rows 0 and 7, where the line starts and ends, are left out. The line moves 12 columns in 7
  // rows, about 1.7 a row, and the bounds allow one to three pixels.
  for (int32_t y = 1; y < 7; ++y) {
    int n = 0;
    // Starting at column 22 keeps the vertical hairline at column 20 out of the count.
    for (int32_t x = 22; x < 40; ++x) n += f.At(x, y) == 0;
    EXPECT_GE(n, 1) << y;
    EXPECT_LE(n, 3) << y;
  }

  // 16 quarter pixels: four pixels wide, with round ends; its outline one
  // pixel wider on each side.
  f.painter.SetPenColors(0x001F, 0xF800);
  const GeoPoint wide[2] = {f.Geo(10, 16), f.Geo(30, 16)};
  f.painter.DrawPolyline(wide, 2, 0, 16, nullptr, 0, 0, 3, f.Clip());
  // The columns stay clear of the round ends, where the rows of line and outline curve inwards.
  // The line covers y = 14 to 18, so its rows are 14 to 17 and the outline takes rows 13 and 18.
  for (int32_t x = 12; x < 28; ++x) {
    EXPECT_EQ(f.At(x, 12), kWhite);
    EXPECT_EQ(f.At(x, 13), 0xF800);
    for (int32_t y = 14; y < 18; ++y) EXPECT_EQ(f.At(x, y), 0x001F) << x << ", " << y;
    EXPECT_EQ(f.At(x, 18), 0xF800);
    EXPECT_EQ(f.At(x, 19), kWhite);
  }
  // Round ends judged by pixel centres: from the end point (10, 16) the centre of column 8 is 1.58
  // away, within the radius 2; column 7 is 2.55 away, within the outline's 3; column 6 is 3.54
  // away and stays white. The right end mirrors this.
  EXPECT_EQ(f.At(6, 16), kWhite);
  EXPECT_EQ(f.At(7, 16), 0xF800);
  EXPECT_EQ(f.At(8, 16), 0x001F);
  EXPECT_EQ(f.At(31, 16), 0x001F);
  EXPECT_EQ(f.At(32, 16), 0xF800);
  EXPECT_EQ(f.At(33, 16), kWhite);
  EXPECT_TRUE(f.GuardsIntact());
}

// Whether the point is inside the polygon by the crossing rule.
bool Inside(const std::vector<std::pair<double, double>>& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const auto [xi, yi] = polygon[i];
    const auto [xj, yj] = polygon[j];
    // The two strict comparisons count a corner level with the point for one side only, and skip
    // level edges, so the division never meets yj == yi. For the square (0, 0) to (4, 4) and the
    // point (1, 2), only the edge at x = 4 lies to the right: one crossing, inside.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

TEST(RasterPainterTest, ConcavePolygonsCoverThePixelsWhoseCentresTheyHold) {
  std::mt19937 random(146);
  for (int round = 0; round < 40; ++round) {
    // A star-shaped polygon: simple, usually concave.
    PainterFrame f(nullptr, 48, 40);
    // From 5 to 13 corners at equal angles. Neighbours are at most 72 degrees apart, so the edges
    // run round the centre without crossing each other.
    const int n = 5 + round % 9;
    std::vector<std::pair<double, double>> shape;
    std::vector<GeoPoint> points;
    for (int i = 0; i < n; ++i) {
      const double angle = 2 * M_PI * i / n;
      // Radii from 4 to 20 around (24, 20) keep the shape within the 48 x 40 frame.
      const double r = 4 + std::uniform_real_distribution<double>(0, 16)(random);
      shape.push_back({24 + r * std::cos(angle), 20 + r * std::sin(angle)});
    }
    // The pairs are taken by reference because the shape itself is overwritten. Geo rounds to
    // whole map units, and comparing with the unrounded corners could misjudge centres close to an
    // edge.
    for (auto& [x, y] : shape) {
      points.push_back(f.Geo(x, y));
      // Back to the exact position the map point stands for.
      x = (points.back().lon - testing::kCentreLon) / double{testing::kUnitsPerPixel} + 24;
      // Latitude grows upwards while y grows downwards, hence the reversed difference. It is taken
      // in double, so points above the centre give a negative value instead of wrapping round.
      y = (static_cast<double>(kGeoEquator) - points.back().lat) / testing::kUnitsPerPixel + 20;
    }
    f.painter.FillPolygon(points.data(), static_cast<uint32_t>(n), 0x07E0, 0, f.Clip());
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 48; ++x) {
        // A pixel counts as covered by its centre alone, hence the added halves; partly covered
        // pixels are not blended.
        ASSERT_EQ(f.At(x, y), Inside(shape, x + 0.5, y + 0.5) ? 0x07E0 : kWhite) << round << ": " << x << ", " << y;
      }
    }
  }
}

TEST(RasterPainterTest, ExtrusionWallsUnderTheRoof) {
  PainterFrame f(nullptr, 40, 40);
  f.painter.SetExtrusionColors(0xF800, 0x07E0);
  const GeoPoint base[4] = {f.Geo(10, 20), f.Geo(30, 20), f.Geo(30, 30), f.Geo(10, 30)};
  f.painter.PrepareExtrusion(f.Clip());
  f.painter.FillExtruded(base, 4, 8, 0, 0, f.Clip());
  // The roof is the base raised by 8 pixels; the front wall shows below it.
  EXPECT_EQ(f.At(20, 12), 0xF800);
  // The roof takes rows 20 - 8 = 12 to 30 - 8 - 1 = 21, and the front wall the rest down to row
  // 29.
  EXPECT_EQ(f.At(20, 21), 0xF800);
  EXPECT_EQ(f.At(20, 23), 0x07E0);
  EXPECT_EQ(f.At(20, 29), 0x07E0);
  EXPECT_EQ(f.At(20, 30), kWhite);
  EXPECT_EQ(f.At(20, 11), kWhite);
  // A shade darkens the walls.
  f.painter.FillExtruded(base, 4, 8, 0x80, 0, f.Clip());
  // The second drawing repaints the walls before shading them, so the expected value starts from
  // the plain wall colour. Shade 0x80 gives weight 8 of black.
  EXPECT_EQ(f.At(20, 25), graphic::BlendRgb565(8, 0, 0x07E0));
}

// The distance from (x, y) to the segment a-b.
double SegmentDistance(double x, double y, std::pair<double, double> a, std::pair<double, double> b) {
  const double dx = b.first - a.first;
  const double dy = b.second - a.second;
  // Projects the point onto the line and holds t between the two ends, so past an end the distance
  // is to that end point, as a round cap needs. For (5, 3) and the segment (0, 0) to (4, 0), t =
  // 20 / 16 becomes 1 and the distance is 3.16. The ends must differ, or this divides zero by
  // zero.
  const double t = std::clamp(((x - a.first) * dx + (y - a.second) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - a.first - t * dx, y - a.second - t * dy);
}

TEST(RasterPainterTest, AWideLineCoversThePixelsWhoseCentresLieWithinHalfItsWidth) {
  // A U whose arms share rows (two runs in a row, with a gap between), a
  // short first segment inside its neighbours' discs and a last one turning
  // back inside the U; on a frame with and without its opacity plane.
  const std::vector<std::pair<double, double>> line = {{4.6, 3.9},   {5.3, 4.6},  {6.1, 25.2},
                                                       {30.4, 24.7}, {29.8, 4.9}, {20.2, 9.3}};
  for (const bool withOpacity : {false, true}) {
    PainterFrame f(nullptr, 40, 34, kWhite, withOpacity);
    // Outline colour 0 draws no outline, so the pixels beyond the line's edge must stay white.
    f.painter.SetPenColors(0x07E0, 0);
    std::vector<GeoPoint> points;
    for (const auto& [x, y] : line) points.push_back(f.Geo(x, y));
    // 22 quarter pixels: 2.75 pixels either side of the line.
    f.painter.DrawPolyline(points.data(), static_cast<uint32_t>(points.size()), 0, 22, nullptr, 0, 0, 3, f.Clip());
    int covered = 0;
    for (int32_t y = 0; y < 34; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        double distance = INFINITY;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
          // The nearest segment decides, which makes the expected shape the union of all segments
          // with round joins and ends.
          distance = std::min(distance, SegmentDistance(x + 0.5, y + 0.5, line[i], line[i + 1]));
        }
        // Map points lie on a 1/64 pixel grid: centres this near the edge may go either way.
        if (std::abs(distance - 2.75) < 0.05) continue;
        const bool inside = distance < 2.75;
        covered += inside;
        ASSERT_EQ(f.At(x, y), inside ? 0x07E0 : kWhite) << x << ", " << y << " opacity " << withOpacity;
      }
    }
    // Makes sure that enough pixels were really compared as covered, since those near the edge are
    // skipped above.
    EXPECT_GT(covered, 300);
    EXPECT_TRUE(f.GuardsIntact());
  }
}

TEST(RasterPainterTest, OneWayArrowsAndSideLines) {
  PainterFrame f(nullptr, 80, 40);
  f.painter.SetPenColors(0x0000, 0);
  f.painter.SetArrowColors(0xF800, 0);
  const GeoPoint road[2] = {f.Geo(10, 20), f.Geo(70, 20)};
  // The direction 1 asks for a one-way arrow along the points. The road is 24 quarter pixels wide,
  // 6 pixels, and its middle is at x = 40.
  f.painter.DrawPolyline(road, 2, 0, 24, nullptr, 0, 9, 1, f.Clip());
  // The arrow in the middle, pointing along the points: red ahead of the middle.
  EXPECT_EQ(f.At(41, 19), 0xF800);
  EXPECT_EQ(f.At(41, 20), 0xF800);
  // Behind the middle, off the arrow's axis, the line's own colour still shows.
  EXPECT_EQ(f.At(36, 19), 0x0000);
  PainterFrame g(nullptr, 80, 40);
  g.painter.SetTrafficColors(0x001F, 0);
  // The points were made by f but fit g too, since both frames have the same size.
  g.painter.DrawSidePolyline(road, 2, 0, 0, 16, nullptr, 0, 9, g.Clip(), false);
  g.painter.DrawSidePolyline(road, 2, 0, 1, 16, nullptr, 0, 9, g.Clip(), false);
  // Side 0 and side 1 lie on the two sides of the road's line.
  EXPECT_EQ(g.At(40, 17), 0x001F);
  EXPECT_EQ(g.At(40, 22), 0x001F);
  EXPECT_EQ(g.At(40, 14), kWhite);
  EXPECT_EQ(g.At(40, 25), kWhite);
}

TEST(RasterPainterTest, RandomShapesNeverTouchAPixelOutsideTheClip) {
  std::mt19937 random(1460);
  TableFontService fonts({}, 6, 10);
  const auto imagePtr = TestImage(9, 6, true);
  const Image& image = *imagePtr;
  // Reaches span pixels beyond 0 and 64 on both sides, so shapes lie inside, across and wholly
  // outside the frame.
  auto coordinate = [&](double span) { return std::uniform_real_distribution<double>(-span, 64 + span)(random); };
  for (int round = 0; round < 60; ++round) {
    for (const uint8_t bottomUp : {0, 1}) {
      PainterFrame f(&fonts, 64, 48, kWhite, round % 2 == 0, bottomUp);
      const int32_t cl = static_cast<int32_t>(random() % 40) - 10;
      const int32_t ct = static_cast<int32_t>(random() % 30) - 10;
      // Width and height may be 0, and the clip may hang over any side of the frame. The painter
      // therefore has to cut with both the clip and the frame.
      const ScreenRect clip{cl, ct, cl + static_cast<int32_t>(random() % 60), ct + static_cast<int32_t>(random() % 50)};
      // From round 40 on, the points lie up to a million pixels away, so edges cross the frame
      // from very far off.
      const double span = round < 40 ? 30 : 1e6;
      std::vector<GeoPoint> points;
      for (int i = 0; i < 12; ++i) points.push_back(f.Geo(coordinate(span), coordinate(span)));
      if (round >= 50) {
        // Anywhere on the map, seen turned and tilted.
        for (GeoPoint& p : points) {
          // The remainder by kGeoNorthPole + 1 keeps latitudes within the map, the top value
          // included. Longitudes use the full 32 bits.
          p = {static_cast<int32_t>(random()), static_cast<uint32_t>(random() % (kGeoNorthPole + 1))};
        }
        graphic::PainterView view;
        view.centre = {testing::kCentreLon, kGeoEquator};
        // The added 1 keeps the scale from being zero.
        view.unitsPerPixel = 1 + random() % 4;
        view.heading = static_cast<int32_t>(random() % 360);
        view.pitch = static_cast<int32_t>(random() % 70);
        view.viewRect = f.Clip();
        f.painter.SetView(0, view, 0, f.Clip());
      }
      f.painter.SetPenColors(0x0000, 0x1111);
      f.painter.SetArrowColors(0x2222, 0);
      f.painter.SetTrafficColors(0x3333, 0x4444);
      f.painter.SetExtrusionColors(0x5555, 0x6666);
      // In quarter pixels: from a hairline at 0 to nearly 15 pixels.
      const int32_t width = static_cast<int32_t>(random() % 60);
      f.painter.DrawPolyline(points.data(), 6, 0, width, nullptr, 0, 9, 1 + random() % 3, clip);
      // The calls share the 12 points, and offset plus count stays within them: 6 + 6 here, 3 + 5
      // for the extrusion and 8 + 4 for the quad.
      f.painter.DrawOutlinedPolyline(points.data() + 6, 6, 0, width, width + 20, 2, 7, nullptr, 0, 9, 2, clip);
      f.painter.DrawSidePolyline(points.data(), 12, 0, random() % 2, width, nullptr, 0, 9, clip, random() % 2);
      f.painter.FillPolygon(points.data(), 12, 0x7777, 0, clip);
      f.painter.FillExtruded(points.data() + 3, 5, static_cast<int32_t>(random() % 40), 0x40, 0, clip);
      const int32_t u[4] = {0, 0x1000000, 0x1000000, 0};
      const int32_t v[4] = {0, 0, 0x1000000, 0x1000000};
      f.painter.DrawTexturedQuad(points.data() + 8, u, v, 4, &image, 0, clip);
      f.painter.DrawBitmap(static_cast<int32_t>(coordinate(10)), static_cast<int32_t>(coordinate(10)), &image, clip);
      // Right may come out left of left and bottom above top; such a rectangle must not write
      // outside the clip either.
      f.painter.FillRect(static_cast<int32_t>(coordinate(20)), static_cast<int32_t>(coordinate(20)),
                         static_cast<int32_t>(coordinate(20)), static_cast<int32_t>(coordinate(20)), 0xFF123456, 3,
                         0xFF654321, clip, true, true, true, true);
      f.painter.PutPixel(static_cast<int32_t>(coordinate(5)), static_cast<int32_t>(coordinate(5)), 0xFF000000, clip);
      f.painter.BlendRow(static_cast<int32_t>(coordinate(5)), 0, 9, clip);
      const char16_t text[] = u"clip me";
      f.painter.DrawString(static_cast<int32_t>(coordinate(10)), static_cast<int32_t>(coordinate(10)), text, 7, 1,
                           0, 0x2104, false, true, clip);
      ASSERT_TRUE(f.GuardsIntact());
      for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
          // Inside the clip any colour is accepted. Outside it, white proves that nothing was
          // drawn, because the shapes use other colours.
          if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
            ASSERT_EQ(f.At(x, y), kWhite) << round << ": " << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST(RasterPainterTest, ADetachedPainterDrawsNothing) {
  PainterFrame f(nullptr, 8, 8);
  f.painter.Detach();
  f.painter.FillRect(0, 0, 8, 8, 0xFF000000, 0, 0, f.Clip(), true, true, true, true);
  // False here means that no pixel changed. The frame's memory remains readable after Detach,
  // which lets the last check compare it.
  EXPECT_FALSE(f.painter.FillRect565(0, 0, 8, 8, 0));
  EXPECT_FALSE(f.painter.ClearRect(0, 0, 8, 8));
  const GeoPoint square[4] = {f.Geo(0, 0), f.Geo(8, 0), f.Geo(8, 8), f.Geo(0, 8)};
  f.painter.FillPolygon(square, 4, 0, 0, f.Clip());
  f.painter.DrawPolyline(square, 4, 0, 20, nullptr, 0, 0, 3, f.Clip());
  EXPECT_EQ(f.Picture(), std::vector<uint16_t>(64, kWhite));
}

TEST(RasterPainterTest, HeldLinesLeaveTheFrameAsLinesDrawnInTurn) {
  // Short lines lying many deep (a map seen from afar), long ones wider
  // than a row of bits, hairlines, outlines, one-way arrows and side lines
  // in a few colours, some clipped; between them other drawing calls, each
  // of which must land over the lines before it and under those after. On
  // frames with and without an opacity plane, top-down and bottom-up.
  std::mt19937 random(5521);
  const auto imagePtr = TestImage(9, 6, true);
  const Image& image = *imagePtr;
  // Wider than the 64 pixels that a row of bits holds, so long lines need the wider handling too.
  constexpr uint32_t kW = 150;
  constexpr uint32_t kH = 90;
  const uint16_t colours[] = {0x0000, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x8410};
  auto unit = [&] { return std::uniform_real_distribution<double>(0, 1)(random); };
  size_t changed = 0;
  for (int round = 0; round < 40; ++round) {
    std::vector<std::function<void(PainterFrame&)>> calls;
    for (int k = 0; k < 300; ++k) {
      const uint16_t colour = colours[random() % 6];
      const uint16_t outline = random() % 3 == 0 ? 0 : colours[random() % 6];
      ScreenRect clip{0, 0, static_cast<int32_t>(kW), static_cast<int32_t>(kH)};
      if (random() % 5 == 0) {
        // Left is at most 59 and right at least 60, top at most 39 and bottom at least 40, so the
        // clip is never empty. It may reach past the frame's right or bottom edge.
        clip = {static_cast<int32_t>(random() % 60), static_cast<int32_t>(random() % 40),
                static_cast<int32_t>(60 + random() % 100), static_cast<int32_t>(40 + random() % 60)};
      }
      // Kinds 0 to 15 are lines, four calls in five, so several lines usually gather before
      // another kind of call interrupts them.
      const int kind = static_cast<int>(random() % 20);
      if (kind < 16) {
        const bool longLine = random() % 8 == 0;
        std::vector<GeoPoint> points;
        double x = unit() * kW;
        double y = unit() * kH;
        const size_t count = 2 + random() % 5;
        for (size_t i = 0; i < count; ++i) {
          points.push_back(PainterFrame::MapPoint(x, y, kW, kH));
          // Steps of up to 2 pixels for short lines; long ones move up to 60 across and 40 down.
          x += (unit() - 0.5) * (longLine ? 120 : 4);
          y += (unit() - 0.5) * (longLine ? 80 : 4);
        }
        const int32_t width = static_cast<int32_t>(random() % 48);
        const uint32_t direction = random() % 6 == 0 ? 1 + random() % 2 : 3;
        const uint32_t style = static_cast<uint32_t>(kind % 3);
        const uint32_t side = random() % 2;
        // Captures by value, because the call runs after this iteration's variables are gone and
        // runs twice, once for each frame.
        calls.push_back([=](PainterFrame& f) {
          // The colours change with nearly every call, so a held line has to keep those set when
          // it was drawn. Using the colours current at the time of the later drawing would make
          // the two pictures differ.
          f.painter.SetPenColors(colour, outline);
          // The colour's value, not its index, picks the arrow colour, and the remainder keeps it
          // within the array: 0xF800 + 1 = 63489 leaves 3, which is 0x001F.
          f.painter.SetArrowColors(colours[(colour + 1) % 6], 0);
          f.painter.SetTrafficColors(outline, colour);
          const auto n = static_cast<uint32_t>(points.size());
          if (style == 0) {
            f.painter.DrawPolyline(points.data(), n, 0, width, nullptr, 0, 9, direction, clip);
          } else if (style == 1) {
            f.painter.DrawOutlinedPolyline(points.data(), n, 0, width, width + 12, 2, 7, nullptr, 0, 8, direction,
                                           clip);
          } else {
            f.painter.DrawSidePolyline(points.data(), n, 0, side, width, nullptr, 0, 9, clip, false);
          }
        });
        continue;
      }
      const int32_t x = static_cast<int32_t>(random() % kW);
      const int32_t y = static_cast<int32_t>(random() % kH);
      switch (kind) {
        case 16:
          // This call takes no clip, so near the right or bottom edge the frame itself must cut
          // it: x = 149 asks for columns up to 155.
          calls.push_back([=](PainterFrame& f) { f.painter.FillRect565(x, y, x + 7, y + 5, colour); });
          break;
        case 17: {
          const GeoPoint triangle[3] = {PainterFrame::MapPoint(x, y, kW, kH),
                                        PainterFrame::MapPoint(x + 9, y + 2, kW, kH),
                                        PainterFrame::MapPoint(x + 3, y + 8, kW, kH)};
          calls.push_back([=](PainterFrame& f) { f.painter.FillPolygon(triangle, 3, colour, 0, clip); });
          break;
        }
        case 18:
          // The image is captured by reference and must outlive the calls; imagePtr holds it until
          // the test ends.
          calls.push_back([=, &image](PainterFrame& f) { f.painter.DrawBitmap(x, y, &image, clip); });
          break;
        default:
          calls.push_back([=](PainterFrame& f) {
            f.painter.PutPixel(x, y, 0xFF000000u | colour, clip);
            f.painter.BlendRow(y, colour, 7, clip);
          });
          break;
      }
    }
    const bool withOpacity = round % 2 == 0;
    // With the opacity choice this gives the four combinations in turn: rounds 0 and 1 are
    // top-down, 2 and 3 bottom-up, and even rounds have the opacity plane.
    const uint8_t bottomUp = round % 4 >= 2 ? 1 : 0;
    PainterFrame inTurn(nullptr, kW, kH, kWhite, withOpacity, bottomUp);
    PainterFrame held(nullptr, kW, kH, kWhite, withOpacity, bottomUp);
    held.painter.BeginLineBatch();
    // All random choices were made while the list was built, so both frames receive the same calls
    // in the same order.
    for (const auto& call : calls) {
      call(inTurn);
      call(held);
    }
    // Must come before the pictures are compared, or the lines after the last interrupting call
    // might still be held.
    held.painter.EndLineBatch();
    ASSERT_EQ(held.Picture(), inTurn.Picture()) << "round " << round;
    ASSERT_EQ(held.OpacityPicture(), inTurn.OpacityPicture()) << "round " << round;
    ASSERT_TRUE(held.GuardsIntact());
    for (const uint16_t pixel : inTurn.Picture()) changed += pixel != kWhite;
  }
  // Two blank frames would be equal as well, so on average over half of the pixels must have
  // changed: more than 270000 of 40 * 150 * 90 = 540000.
  EXPECT_GT(changed, 40u * kW * kH / 2);

  // Lines still held when the frame is detached are drawn into it first;
  // after EndLineBatch lines are drawn at once.
  PainterFrame f(nullptr, 20, 10);
  const GeoPoint line[2] = {f.Geo(3, 5), f.Geo(16, 5)};
  f.painter.SetPenColors(0x001F, 0);
  f.painter.BeginLineBatch();
  f.painter.DrawPolyline(line, 2, 0, 16, nullptr, 0, 9, 3, f.Clip());
  // Detaches while the batch is still open. The line is 4 pixels wide around y = 5, so it covers
  // (10, 5) if it was drawn in time.
  f.painter.Detach();
  EXPECT_EQ(f.At(10, 5), 0x001F);
  // Ending the batch with no frame attached and nothing held must do no harm.
  f.painter.EndLineBatch();
  PainterFrame g(nullptr, 20, 10);
  g.painter.SetPenColors(0x001F, 0);
  g.painter.BeginLineBatch();
  g.painter.EndLineBatch();
  // No further call follows that could release a held line, so the pixel shows that the empty
  // batch really ended the holding.
  g.painter.DrawPolyline(line, 2, 0, 16, nullptr, 0, 9, 3, g.Clip());
  EXPECT_EQ(g.At(10, 5), 0x001F);
}

} // namespace
} // namespace ostrellib::raster
