// The town map drawn by the engine through the raster painter into an
// 800 x 480 frame, compared pixel for pixel with a checked-in PNG
// (LMV_UPDATE_GOLDEN=1 writes it instead), and kept with the test run's
// screenshots at three zoom layers with the street labels.
//
// The compared frame leaves the labels out: it shows the map drawing alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <memory>
#include <string>

#include "ostrellib/geomath/ShapeBuilder.h"
#include "ostrellib/geomath/ShapeChain.h"

#include "ostrellib/raster/FreeTypeFontService.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/tests/MapDrawingFixture.h"
#include "tests/display/EngineTestSupport.h"
#include "tests/support/GuiTestTools.h"

namespace ostrellib::ui {
namespace {

using map_drawing_testing::At;
using map_drawing_testing::MapFonts;
using map_drawing_testing::MapScene;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;

// The route along Main Street and Park Avenue, its guidance line and a turn arrow.
void SetRoute(A3Dengine& engine) {
  RouteData& route = engine.Route();
  route.parts[0] = std::make_unique<AesBlok>();
  ShapeBuilder shape(4096);
  shape.BeginPart();
  for (const GeoPoint& point : {At(0, -30000), At(0, -12500), At(200, 0), At(0, 2400), At(15000, 2200),
                                At(30000, 2000)}) {
    shape.AddPoint(point);
  }
  ShapeChainPtr chain = shape.MakeCopy();
  AesBlok& part = *route.parts[0];
  part.element.kind = 0xA0 | 0xF000;
  part.element.id = 0;
  const uint32_t words = ShapeChainSize(chain.get()) / 4;
  part.element.shape.assign(reinterpret_cast<const uint32_t*>(chain.get()),
                            reinterpret_cast<const uint32_t*>(chain.get()) + words);
  part.element.bounds.ExtendByShape(chain.get());
  route.pointReached = 2;
  route.positionSet = 1;
  route.position = At(150, -400);
  route.guidanceSet = 1;
  route.guidance = {At(150, -400), At(200, 2400)};
  engine.Arrows().push_back({{At(100, 1400), At(200, 2400), At(1600, 2300)}, 1});
}

// One frame of the town at the layer: the map's background, then DrawMap.
void DrawTown(display_testing::EngineHarness& harness, MapScene& scene, int32_t layer) {
  scene.Show(At(0, 0), layer);
  harness.painter.FillRect565(0, 0, kWidth, kHeight, harness.engine.Style().background);
  harness.engine.DrawMap({0, 0, kWidth, kHeight});
}

QString ScreenshotPath(const QString& name) {
  QString folder = qEnvironmentVariable("LMV_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = qEnvironmentVariable("LMV_BINARY_DIR") + "/screenshots";
  QDir().mkpath(folder);
  return folder + "/" + name + ".png";
}

TEST(MapGoldenFrame, TheTownAtLayerTwo) {
  raster::FreeTypeFontService fonts(MapFonts());
  display_testing::EngineHarness harness(kWidth, kHeight, &fonts, MapFonts());
  harness.engine.SetMapStyle(DefaultMapStyle());
  MapScene scene(harness.engine, map_drawing_testing::TownMap(), 0);
  ASSERT_TRUE(scene.Opened());
  SetRoute(harness.engine);
  DrawTown(harness, scene, 2);
  EXPECT_EQ(lmv::testing::CompareWithGoldenFrame(
                harness.engine.FramePixels(), kWidth, kHeight, "golden_map_town",
                qEnvironmentVariable("LMV_SOURCE_DIR") + "/ostrellib/ui/tests/golden/map_town.png"),
            "");
}

TEST(MapGoldenFrame, TheTownAtThreeLayersWithLabels) {
  raster::FreeTypeFontService fonts(MapFonts());
  display_testing::EngineHarness harness(kWidth, kHeight, &fonts, MapFonts());
  harness.engine.SetMapStyle(DefaultMapStyle());
  MapScene scene(harness.engine, map_drawing_testing::TownMap(), 0xFF);
  ASSERT_TRUE(scene.Opened());
  SetRoute(harness.engine);
  for (int32_t layer : {1, 2, 4}) {
    DrawTown(harness, scene, layer);
    const QImage frame(reinterpret_cast<const uchar*>(harness.engine.FramePixels()), kWidth, kHeight, kWidth * 2,
                       QImage::Format_RGB16);
    EXPECT_TRUE(frame.save(ScreenshotPath(QString("map_town_layer_%1").arg(layer))));
  }
}

}  // namespace
}  // namespace ostrellib::ui
