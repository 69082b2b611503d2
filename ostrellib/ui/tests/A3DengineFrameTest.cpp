// The engine's frame over a control set written as records: the frame
// divider, the dirty rectangle cleared (with the map's background when the
// map is shown) and redrawn, and one presentation per frame that changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/tests/ControlSetFixture.h"
#include "tests/display/EngineTestSupport.h"

namespace ostrellib::ui::testing {
namespace {

using display_testing::EngineHarness;

constexpr uint32_t kScreen = 0x1001, kPictured = 0x100;
constexpr int32_t kWidth = 480, kHeight = 272;
constexpr uint16_t kRed = 0xF800;  // the fixture picture's first colour
constexpr uint16_t kMapBackground = 0x001F;

class EngineFrameTest : public ControlSetFixture {
protected:
  EngineFrameTest() {
    container_.Picture("picture", SolidPicture(40, 20));
    container_.Record(kScreen, Screen(kScreen, {kPictured}));
    container_.Record(kPictured, RecordWriter().Id(kPictured).Type(8).Bitmap("picture").Position(10, 20).Build());
    Open();
    set_.ShowScreen(kScreen, 0);
  }
  A3Dengine& engine() { return harness_.engine; }
  // The window's pixels, top-down.
  std::vector<uint16_t> Window() const {
    const Image& window = harness_.presenter.Window();
    return std::vector<uint16_t>(window.framePixels, window.framePixels + size_t{window.width} * window.height);
  }
  size_t Count(const std::vector<uint16_t>& pixels, uint16_t colour) const {
    size_t n = 0;
    for (uint16_t p : pixels) n += p == colour ? 1 : 0;
    return n;
  }

  EngineHarness harness_{kWidth, kHeight};
};

TEST_F(EngineFrameTest, OneFrameIsDrawnAndPresentedOnce) {
  engine().Frame(false);  // the new widgets are to be drawn
  ASSERT_EQ(harness_.presenter.Presentations(), 1u);
  EXPECT_EQ(engine().FrameCounter(), 1u);
  const std::vector<uint16_t> window = Window();
  const std::vector<uint16_t>& frame = engine().FrameState().pixels;
  EXPECT_EQ(window, frame);
  EXPECT_EQ(Count(window, kRed), 40u * 20u) << "the screen's picture, whole";

  // Nothing to redraw: no presentation, unless forced.
  engine().Frame(false);
  EXPECT_EQ(harness_.presenter.Presentations(), 1u);
  engine().Frame(true);
  EXPECT_EQ(harness_.presenter.Presentations(), 2u);
  EXPECT_EQ(engine().FrameCounter(), 2u);

  // Drawing suspended: the dirty widget waits.
  engine().SetPresentationMode(4);
  W(kPictured)->flags |= WidgetBase::kNeedsRedraw;
  engine().Frame(false);
  EXPECT_EQ(harness_.presenter.Presentations(), 2u);
}

TEST_F(EngineFrameTest, AShownMapClearsWithItsBackgroundBeneathTheWidgets) {
  MapStyle style = engine().Style();
  style.background = kMapBackground;
  engine().SetMapStyle(style);
  engine().SetViewRect(0, 0, kWidth, kHeight, nullptr);
  engine().View().mapShown = 1;
  engine().View().viewChanged = 1;
  set_.RequestRedrawAll();
  engine().Frame(false);
  const std::vector<uint16_t> window = Window();
  EXPECT_EQ(Count(window, kRed), 40u * 20u);
  EXPECT_EQ(Count(window, kMapBackground), size_t{kWidth} * kHeight - 40u * 20u);
  EXPECT_EQ(engine().View().viewChanged, 0) << "the map was drawn for the view";
}

TEST_F(EngineFrameTest, TheFrameDividerSkipsFrames) {
  struct Case {
    uint32_t reload;
    int frames;
    uint32_t drawn;
  };
  const Case cases[] = {{0, 5, 5}, {1, 5, 3}, {2, 6, 2}, {2, 7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "reload " << c.reload << ", " << c.frames << " frames");
    EngineHarness harness(kWidth, kHeight);
    harness.engine.Divider().reload = c.reload;
    for (int f = 0; f < c.frames; ++f) harness.engine.Frame(true);
    EXPECT_EQ(harness.engine.FrameCounter(), c.drawn);
    EXPECT_EQ(harness.presenter.Presentations(), c.drawn);
  }
}

}  // namespace
}  // namespace ostrellib::ui::testing
