// Label placement in the map frame of the drawing benchmark (an 800 x 480
// view over the generated grid of 2^16 named roads) at every zoom layer:
// every overlap question that the placement asks is answered by the plain
// walk over the marks before the tested one, and the layer's grid must give
// the same answer each time, so the shown marks are the walk's.
#include <gtest/gtest.h>

#include <cstdint>

#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/MarkDrawing.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/tests/MapDrawingFixture.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"
#include "tests/display/EngineTestSupport.h"

namespace ostrellib::ui {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;

TEST(LabelPlacementScene, TheGridAnswersAsTheWalkAtEveryLayer) {
  const map_writer::MapArchiveWriter grid = map_drawing_testing::GridMap(256);
  uint32_t labelsShown = 0;
  for (int32_t zoom = 0; zoom <= 15; ++zoom) {
    SCOPED_TRACE(::testing::Message() << "layer " << zoom);
    display_testing::EngineHarness harness(kWidth, kHeight);
    harness.engine.SetMapStyle(DefaultMapStyle());
    map_drawing_testing::MapScene scene(harness.engine, grid, 0xFF);
    ASSERT_TRUE(scene.Opened());
    scene.Show(map_drawing_testing::At(0, 0), zoom);
    const ScreenRect whole{0, 0, kWidth, kHeight};
    harness.engine.DrawMap(whole);  // the first frame places the labels through the grid alone
    MarkLayer& layer = *harness.engine.GetMarkLayer();

    MarkFrame frame;
    frame.painter = harness.engine.GetPainter();
    frame.layer = &layer;
    frame.visible = harness.engine.VisibleRect(0);
    frame.screen = harness.engine.View().viewRect;
    frame.clip = whole;
    frame.zoomLayer = harness.engine.View().layer;
    uint32_t asked = 0;
    uint32_t differ = 0;
    frame.overlaps = [&](const AmsBlok* mark) {
      const bool walk = testing::WalkOverlaps(layer, mark);
      differ += walk != layer.Overlaps(mark) ? 1 : 0;
      ++asked;
      return walk;
    };
    // Two frames: the second starts from the marks the first one showed.
    DrawMapMarks(frame);
    DrawMapMarks(frame);
    EXPECT_EQ(differ, 0u) << "of " << asked;
    for (const AmsBlok* mark = layer.Head(); mark != nullptr; mark = mark->NextMark()) {
      labelsShown += (mark->flags & kMarkShown) != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(labelsShown, 500u);
}

}  // namespace
}  // namespace ostrellib::ui
