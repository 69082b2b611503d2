// The painter's projection: screen to map and back lands on the same pixel
// at every heading and pitch below the horizon, north is up at heading 0
// and the heading points up, and the longitude offset moves points by a turn.
#include <gtest/gtest.h>

#include <cmath>

#include "ostrellib/graphic/Mercator.h"
#include "ostrellib/raster/tests/PainterTestFrame.h"

namespace ostrellib::raster {
namespace {

graphic::PainterView View(int32_t heading, int32_t pitch, uint32_t unitsPerPixel, GeoPoint centre) {
  graphic::PainterView view;
  view.centre = centre;
  view.heading = heading;
  view.pitch = pitch;
  view.unitsPerPixel = unitsPerPixel;
  view.viewRect = {20, 10, 820, 490};
  return view;
}

TEST(ProjectionTest, ScreenToMapAndBackIsTheSamePixel) {
  RasterPainter painter(nullptr, {});
  const GeoPoint centres[] = {{81000000, kGeoEquator}, {7000000, 62000000}, {150000000, 12000000}};
  for (const GeoPoint& centre : centres) {
    for (const int32_t heading : {0, 30, 90, 135, 200, 359}) {
      for (const int32_t pitch : {0, 20, 45, 70}) {
        for (const uint32_t unitsPerPixel : {4u, 64u, 3000u}) {
          SCOPED_TRACE(::testing::Message() << "heading " << heading << " pitch " << pitch << " units "
                                            << unitsPerPixel << " centre " << centre.lat);
          painter.SetView(0, View(heading, pitch, unitsPerPixel, centre), 0, {});
          MapProjection projection;
          projection.SetView(View(heading, pitch, unitsPerPixel, centre));
          const double horizon = projection.HorizonY();
          for (int32_t y = 10; y < 490; y += 7) {
            if (y < horizon + 8) continue;  // at the horizon one pixel spans the distance
            for (int32_t x = 20; x < 820; x += 11) {
              GeoPoint p;
              painter.ScreenToMap(p, x, y);
              int32_t sx = 0;
              int32_t sy = 0;
              painter.MapToScreen(sx, sy, &p, 0);
              ASSERT_LE(std::abs(sx - x), 1) << x << ", " << y;
              ASSERT_LE(std::abs(sy - y), 1) << x << ", " << y;
            }
          }
        }
      }
    }
  }
}

TEST(ProjectionTest, HeadingPointsUpAndNorthIsUpAtZero) {
  RasterPainter painter(nullptr, {});
  const GeoPoint centre{81000000, kGeoEquator};
  const GeoPoint east{81000000 + 6400, kGeoEquator};
  const GeoPoint north{81000000, kGeoEquator + 6400};
  int32_t x = 0;
  int32_t y = 0;
  painter.SetView(0, View(0, 0, 64, centre), 0, {});
  painter.MapToScreen(x, y, &north, 0);
  EXPECT_EQ(x, 420);
  EXPECT_EQ(y, 150);
  painter.MapToScreen(x, y, &east, 0);
  EXPECT_EQ(x, 520);
  EXPECT_EQ(y, 250);
  // Heading east: east is up, north to the left.
  painter.SetView(0, View(90, 0, 64, centre), 0, {});
  painter.MapToScreen(x, y, &east, 0);
  EXPECT_EQ(x, 420);
  EXPECT_EQ(y, 150);
  painter.MapToScreen(x, y, &north, 0);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 250);
  // A longitude offset of a full turn brings a point from the far side.
  const GeoPoint across{81000000 + 6400 - kGeoFullTurn, kGeoEquator};
  painter.SetView(0, View(0, 0, 64, centre), 0, {});
  painter.MapToScreen(x, y, &across, kGeoFullTurn);
  EXPECT_EQ(x, 520);
  // Tilted, farther points come nearer the horizon and closer together.
  painter.SetView(0, View(0, 45, 64, centre), 0, {});
  const GeoPoint far1{81000000, kGeoEquator + 64000};
  const GeoPoint far2{81000000, kGeoEquator + 64 * 2000};
  int32_t y1 = 0;
  int32_t y2 = 0;
  painter.MapToScreen(x, y1, &far1, 0);
  painter.MapToScreen(x, y2, &far2, 0);
  EXPECT_LT(y2, y1);
  EXPECT_LT(y1 - y2, 1000);
}

} // namespace
} // namespace ostrellib::raster
