#include <gtest/gtest.h>

#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/MapScale.h"
#include "tests/display/EngineTestSupport.h"

namespace {

using display_testing::EngineHarness;
using ostrellib::ui::A3Dengine;

TEST(A3DengineViewTest, HarnessEngineStartsAtTheNearestFlatScale) {
  EngineHarness harness(64, 48);
  A3Dengine& engine = harness.engine;
  EXPECT_EQ(engine.View().scale, ostrellib::ui::kNearestScale);
  EXPECT_EQ(engine.View().perspectiveBase, ostrellib::ui::kDefaultPerspectiveBase);
  EXPECT_NE(engine.FramePixels(), nullptr);
  EXPECT_EQ(engine.GetPainter(), &harness.painter);
}

}  // namespace
