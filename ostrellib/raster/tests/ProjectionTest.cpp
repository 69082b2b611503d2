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
  struct Case {
    const char* what;
    int32_t heading;
    GeoPoint point;
    int32_t longitudeOffset;
    int32_t x;
    int32_t y;
  };
  // The view's centre is pixel (420, 250); 100 pixels are 6,400 units.
  const Case cases[] = {
      {"north is up", 0, {81000000, kGeoEquator + 6400}, 0, 420, 150},
      {"east is right", 0, {81000000 + 6400, kGeoEquator}, 0, 520, 250},
      {"heading east: east is up", 90, {81000000 + 6400, kGeoEquator}, 0, 420, 150},
      {"heading east: north is left", 90, {81000000, kGeoEquator + 6400}, 0, 320, 250},
      {"a full turn's offset brings a point from the far side", 0,
       {81000000 + 6400 - kGeoFullTurn, kGeoEquator}, kGeoFullTurn, 520, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    painter.SetView(0, View(c.heading, 0, 64, centre), 0, {});
    int32_t x = 0;
    int32_t y = 0;
    painter.MapToScreen(x, y, &c.point, c.longitudeOffset);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  int32_t x = 0;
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
