// The engine's screens as its window shows them: the home screen, the same
// with the pop-up a button's binding attaches, and the settings screen shown
// by a screen change, each presented by a frame of the engine (raster
// painter, DejaVu fonts) and compared pixel for pixel with a checked-in PNG.
//
// LMV_UPDATE_GOLDEN=1 writes the frames as the new golden files instead.
// The frames are also kept with the test run's screenshots.
#include <gtest/gtest.h>

#include <QString>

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

// What the window shows now, against the golden file of that name.
std::string ComparePresented(const ScreenWorld& world, const char* name) {
  const Image& window = world.presenter.Window();
  return lmv::testing::CompareWithGoldenFrame(
      window.framePixels, static_cast<int>(window.width), static_cast<int>(window.height), name,
      qEnvironmentVariable("LMV_SOURCE_DIR") + "/ostrellib/ui/tests/golden/" + name + ".png");
}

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

    world.Go(kSettings);
    world.engine.Frame(true);
    EXPECT_EQ(ComparePresented(world, "screens_settings"), "");
  }
  SetWidgetFontService(previousFonts);
}

} // namespace
} // namespace ostrellib::ui::testing
