// The engine's screens as its window shows them: the home screen, the same
// with the pop-up a button's binding attaches, the settings screen sliding
// in halfway, and the settings screen, each presented by the engine (raster
// painter, DejaVu fonts) and compared pixel for pixel with a checked-in PNG.
//
// LMV_UPDATE_GOLDEN=1 writes the frames as the new golden files instead.
// The frames are also kept with the test run's screenshots.
#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "ostrellib/raster/FreeTypeFontService.h"
#include "ostrellib/ui/WidgetFonts.h"
#include "ostrellib/ui/tests/EngineScreensFixture.h"
#include "tests/support/GuiTestTools.h"

namespace ostrellib::ui::testing {
namespace {

graphic::FontTable ScreenFonts() {
  graphic::FontSpec sans;
  sans.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  sans.pixelSize = 16;
  sans.textColor = 0xFF000000;
  return {{1, sans}};
}

std::string CompareWithGolden(const uint16_t* pixels, const char* name) {
  return lmv::testing::CompareWithGoldenFrame(
      pixels, ScreenWorld::kWidth, ScreenWorld::kHeight, name,
      qEnvironmentVariable("LMV_SOURCE_DIR") + "/ostrellib/ui/tests/golden/" + name + ".png");
}

// What the window shows now, against the golden file of that name.
std::string ComparePresented(const ScreenWorld& world, const char* name) {
  return CompareWithGolden(world.presenter.Window().framePixels, name);
}

// The window in front of the world's: keeps a copy of one presented frame,
// and advances the engine's clock by 100 ms for each, as if presenting took
// that long.
class KeepingWindow : public graphic::Presenter {
public:
  KeepingWindow(graphic::Presenter& window, uint32_t keep, uint32_t& now) : window_(window), keep_(keep), now_(now) {}

  void CopyFrame(const graphic::FrameRows& frame, int32_t x, int32_t y) override {
    if (++presented_ == keep_) {
      kept.clear();
      for (uint32_t row = 0; row < frame.height; ++row) {
        kept.insert(kept.end(), frame.Row(row), frame.Row(row) + frame.width);
      }
    }
    window_.CopyFrame(frame, x, y);
    now_ += 100;
  }
  void StretchFrame(const graphic::FrameRows& frame, uint32_t width, uint32_t height) override {
    window_.StretchFrame(frame, width, height);
  }
  bool NextPointerEvent(graphic::PointerEvent& out) override { return window_.NextPointerEvent(out); }
  void DiscardPointerEvents() override { window_.DiscardPointerEvents(); }

  std::vector<uint16_t> kept;

private:
  graphic::Presenter& window_;
  uint32_t keep_;
  uint32_t presented_ = 0;
  uint32_t& now_;
};

TEST(EngineScreensGolden, TheScreensAsTheWindowShowsThem) {
  raster::FreeTypeFontService fonts(ScreenFonts());
  graphic::FontService* previousFonts = SetWidgetFontService(&fonts);
  {
    ScreenWorld world({{kPopup, kMouseUp, {}}}, &fonts, ScreenFonts());
    world.engine.actions = {{kInit, true}, {kSettingsInit, true}};
    world.Go(kHome);
    world.engine.Frame(true);
    EXPECT_EQ(ComparePresented(world, "screens_home"), "");

    world.Release();
    world.engine.Frame(true);
    EXPECT_EQ(ComparePresented(world, "screens_popup"), "");

    // The settings screen slides in from the right over 400 ms; the third
    // frame presented shows it halfway.
    uint32_t now = 0;
    world.engine.SetClock([&now] { return now; });
    KeepingWindow window(world.presenter, 3, now);
    world.engine.SetPresenter(&window);
    world.engine.TransitionDurationMs() = 400;
    world.Go(kSettings);
    world.engine.SetPresenter(&world.presenter);
    ASSERT_EQ(window.kept.size(), size_t{ScreenWorld::kWidth} * ScreenWorld::kHeight);
    EXPECT_EQ(CompareWithGolden(window.kept.data(), "screens_slide"), "");
    EXPECT_EQ(ComparePresented(world, "screens_settings"), "");
  }
  SetWidgetFontService(previousFonts);
}

} // namespace
} // namespace ostrellib::ui::testing
