// Frames drawn by the raster painter and presented through the memory
// presenter, compared pixel for pixel with checked-in PNG files read by
// Qt's image reader. Text uses the DejaVu font file itself, so the frames
// do not depend on the machine's font configuration.
//
// LMV_UPDATE_GOLDEN=1 writes the frames as the new golden files instead.
// Every frame is also kept with the test run's screenshots.
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/MemoryPresenter.h"
#include "ostrellib/graphic/Presenter.h"
#include "ostrellib/raster/FreeTypeFontService.h"
#include "ostrellib/raster/tests/PainterTestFrame.h"
#include "tests/support/GuiTestTools.h"

namespace ostrellib::raster {
namespace {

using testing::PainterFrame;

// The drawing functions place their shapes by literal coordinates for this size, and the golden
// pictures are compared at it, so a new size means new coordinates and new files.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
constexpr uint32_t kSans = 1;
constexpr uint32_t kBold = 2;
constexpr uint32_t kSmall = 3;

graphic::FontTable GoldenFonts() {
  // The other two specs are copies of this one: bold keeps its pixel size and small keeps its
  // face, so a change here reaches them as well.
  graphic::FontSpec sans;
  sans.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  sans.pixelSize = 14;
  sans.textColor = 0xFF202020;
  graphic::FontSpec bold = sans;
  bold.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  bold.textColor = 0xFF802000;
  graphic::FontSpec small = sans;
  small.pixelSize = 10;
  small.textColor = 0xFF004080;
  return {{kSans, sans}, {kBold, bold}, {kSmall, small}};
}

// A 24 x 16 picture: a colour ramp with a ring of alpha.
std::unique_ptr<Image> Picture(bool withAlpha) {
  auto image = std::make_unique<Image>();
  EXPECT_TRUE(image->Allocate(24, 16, 1));
  if (withAlpha) {
    EXPECT_TRUE(image->AllocateAlpha());
  }
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 24; ++x) {
      // Red climbs with x from 0 to 31 and green with y from 0 to 63, while blue stays at 12; the
      // last pixel (23, 15) is 0xFFEC. A flipped or shifted picture therefore shows.
      image->framePixels[y * 24 + x] = static_cast<uint16_t>(((x * 31 / 23) << 11) | ((y * 63 / 15) << 5) | 0x0C);
      if (withAlpha) {
        // The vertical distance is stretched by 24 / 16 = 1.5, which makes the ring an ellipse in
        // the picture's own proportions.
        const double d = std::hypot(x - 11.5, (y - 7.5) * 1.5);
        // Alpha is 255 at distance 8 and loses 60 for each unit away from it, reaching 0 at 3.75
        // and 12.25. At (19, 7) the distance is about 7.54 and the alpha 227.
        image->frameAlpha[y * 24 + x] = static_cast<uint8_t>(std::clamp(255 - std::abs(d - 8) * 60, 0.0, 255.0));
      }
    }
  }
  return image;
}

void DrawRectangles(PainterFrame& f) {
  RasterPainter& p = f.painter;
  p.SetBackground(0xE71C);
  p.ClearRect(0, 0, kWidth, kHeight);
  p.FillRect(8, 8, 72, 48, 0xFF3060C0, 3, 0xFF102040, f.Clip(), true, true, true, true);
  // This one overlaps the first rectangle and is overlapped by the next, so the order of the calls
  // is part of the expected picture.
  p.FillRect(40, 24, 120, 64, 0x80E04020, 2, 0xFF000000, f.Clip(), true, false, true, false);
  p.FillRect(90, 8, 150, 40, 0x4000A000, 0, 0, f.Clip(), true, true, true, true);
  p.FillRect565(10, 70, 60, 110, 0xFFE0);
  // The third argument rises from 0 at row 70 to 39 * 16 / 40 = 15 at row 109, one step every two
  // or three rows.
  for (int32_t y = 70; y < 110; ++y) p.BlendRow(y, 0x001F, static_cast<uint32_t>((y - 70) * 16 / 40), {70, 0, 150, 120});
  for (int32_t i = 0; i < 40; ++i) p.PutPixel(10 + i, 110 - i, 0xFF000000, f.Clip());
  // Clipped: only the part inside [100, 60) - (150, 115) shows.
  p.FillRect(80, 50, 170, 130, 0xFFC0C0C0, 4, 0xFF600060, {100, 60, 150, 115}, true, true, true, true);
}

void DrawBitmaps(PainterFrame& f) {
  RasterPainter& p = f.painter;
  p.SetBackground(0x8410);
  p.ClearRect(0, 0, kWidth, kHeight);
  const auto opaque = Picture(false);
  const auto ring = Picture(true);
  p.DrawBitmap(6, 6, opaque.get(), f.Clip());
  p.DrawBitmap(36, 6, ring.get(), f.Clip());
  // Only 10 columns and 10 rows of the picture fit in the frame here, so the right and bottom
  // edges cut it.
  p.DrawBitmap(150, 110, ring.get(), f.Clip());
  // There is no picture to draw from, so anything this call changes in the frame shows up in the
  // comparison.
  p.DrawBitmap(66, 6, nullptr, f.Clip());
  // Texture coordinates pair with the quad's corners by index, clockwise from the picture's top
  // left. 0x1000000 is the picture's full extent, and 0x800000 further down is half of it.
  const int32_t u[4] = {0, 0x1000000, 0x1000000, 0};
  const int32_t v[4] = {0, 0, 0x1000000, 0x1000000};
  // The whole picture on a larger axis-aligned quad, on a rotated one, and
  // the top-left quarter of it on a trapezoid.
  const GeoPoint wide[4] = {f.Geo(6, 30), f.Geo(78, 30), f.Geo(78, 78), f.Geo(6, 78)};
  // The quad is 72 x 48 pixels, the 24 x 16 picture enlarged three times.
  p.DrawTexturedQuad(wide, u, v, 4, opaque.get(), 0, f.Clip());
  // A square standing on its corner around (120, 58); the picture's top-left corner goes to the
  // topmost point.
  const GeoPoint turned[4] = {f.Geo(120, 28), f.Geo(150, 58), f.Geo(120, 88), f.Geo(90, 58)};
  p.DrawTexturedQuad(turned, u, v, 4, ring.get(), 0, f.Clip());
  const int32_t hu[4] = {0, 0x800000, 0x800000, 0};
  const int32_t hv[4] = {0, 0, 0x800000, 0x800000};
  const GeoPoint trapezoid[4] = {f.Geo(30, 90), f.Geo(60, 90), f.Geo(80, 115), f.Geo(10, 115)};
  p.DrawTexturedQuad(trapezoid, hu, hv, 4, opaque.get(), 0, f.Clip());
}

void DrawTexts(PainterFrame& f) {
  RasterPainter& p = f.painter;
  p.SetBackground(0xFFFF);
  p.ClearRect(0, 0, kWidth, kHeight);
  const std::u16string plain = u"Lumavika Wegweiser";
  p.DrawText(4, 2, plain.data(), static_cast<int32_t>(plain.size()), kSans, 0, f.Clip());
  const std::u16string bold = u"Bold: Hägjy 42";
  p.DrawString(4, 20, bold.data(), static_cast<int32_t>(bold.size()), kSans, 0x40, 0xFF000000, true, true, f.Clip());
  const std::u16string secret = u"secret";
  p.DrawString(4, 38, secret.data(), 6, kSans, 0x40, p.TextColor(kSans), true, false, f.Clip());
  const std::u16string console = u"console 0x2104";
  // The box is filled before the text is drawn over it, and the text is clipped to the same box,
  // so nothing of it shows past the box's edges.
  p.FillRect(90, 38, 158, 52, 0xFFDDDDDD, 0, 0, f.Clip(), true, true, true, true);
  p.DrawString(92, 39, console.data(), static_cast<int32_t>(console.size()), kSmall, 0x40, 0x2104, false, true,
               {90, 38, 158, 52});
  const std::u16string faint = u"half transparent";
  p.DrawString(4, 56, faint.data(), static_cast<int32_t>(faint.size()), kBold, 0x40, 0x80C00000, false, true, f.Clip());
  const std::u16string city = u"Nove Mesto nad Vahom";
  graphic::TextLayoutRecord record;
  uint16_t w = 0;
  uint16_t h = 0;
  uint16_t off = 0;
  // The layout has to come first: it supplies w and h, which size the box below, and the record
  // that DrawLayout draws from.
  p.LayoutText(&record, city.data(), static_cast<int32_t>(city.size()), kSmall, w, h, off, 70, nullptr);
  p.FillRect(4, 76, 4 + w, 76 + h, 0xFFF0E0A0, 0, 0, f.Clip(), true, true, true, true);
  p.DrawLayout(4, 76, &record, kSmall, 3, 0, f.Clip());
  const std::u16string wrapped = u"right\naligned";
  // The line break at index 5 belongs to neither range: "right" is 0 to 4 and "aligned" 6 to 12.
  // TwoLines keeps pointers to these arrays and to the text, so they must live until the draw call
  // returns.
  const int32_t starts[2] = {0, 6};
  const int32_t lengths[2] = {5, 7};
  p.DrawWrappedText(testing::TwoLines(wrapped, starts, lengths, kSans, 0x22, {90, 60, 156, 116}, f.Clip()));
}

void DrawGeometry(PainterFrame& f) {
  RasterPainter& p = f.painter;
  p.SetBackground(0xEF5D);
  p.ClearRect(0, 0, kWidth, kHeight);
  // The outline is concave at (40, 22) and (22, 26), so some rows need two runs: row 35 is inside
  // from about x = 17 to 35 and again from 62 to 69.
  const GeoPoint lake[] = {f.Geo(6, 8),   f.Geo(60, 4),  f.Geo(70, 40), f.Geo(40, 22),
                           f.Geo(30, 50), f.Geo(12, 44), f.Geo(22, 26)};
  p.FillPolygon(lake, 7, 0x6D3F, 0, f.Clip());
  p.SetPenColors(0x0000, 0);
  // Half pixels are exact in map units: x = 4.5 lies (4.5 - 80) * 64 = -4,832 units from the
  // centre.
  const GeoPoint track[] = {f.Geo(4.5, 60.5), f.Geo(40.5, 70.5), f.Geo(20.5, 80.5), f.Geo(60.5, 90.5)};
  p.DrawPolyline(track, 4, 0, 0, nullptr, 0, 0, 3, f.Clip());
  // Colours are set on the painter and not passed to the draw calls, so each Set call must stay
  // ahead of the shape it is meant for.
  p.SetPenColors(0xFFE0, 0x8200);
  p.SetArrowColors(0x0010, 0);
  const GeoPoint road[] = {f.Geo(80, 10), f.Geo(150, 20), f.Geo(130, 60), f.Geo(155, 100)};
  p.DrawPolyline(road, 4, 0, 28, nullptr, 0, 9, 1, f.Clip());
  p.SetPenColors(0xFFFF, 0x4208);
  const GeoPoint street[] = {f.Geo(70, 110), f.Geo(90, 70), f.Geo(120, 112)};
  p.DrawOutlinedPolyline(street, 3, 0, 16, 32, 2, 7, nullptr, 0, 9, 3, f.Clip());
  p.SetTrafficColors(0xF800, 0);
  // Runs along the same points as the road above, so the picture also fixes how the two lie beside
  // each other.
  p.DrawSidePolyline(road, 4, 0, 0, 16, nullptr, 0, 9, f.Clip(), false);
  p.SetPenColors(0x8010, 0);
  const GeoPoint arrow[] = {f.Geo(100, 80), f.Geo(112, 90), f.Geo(100, 100)};
  p.FillPenPolygon(arrow, 3, 0, f.Clip());
  p.SetExtrusionColors(0xBDF7, 0x7BCF);
  p.PrepareExtrusion(f.Clip());
  const GeoPoint house[] = {f.Geo(14, 100), f.Geo(40, 96), f.Geo(46, 112), f.Geo(18, 116)};
  p.FillExtruded(house, 4, 12, 0x30, 0, f.Clip());
}

// The parameter's name serves as test name, picture label and golden file name, so it must be
// unique and valid in all three.
class GoldenFrameTest : public ::testing::TestWithParam<std::pair<const char*, void (*)(PainterFrame&)>> {};

TEST_P(GoldenFrameTest, MatchesTheGoldenFile) {
  const auto& [name, draw] = GetParam();
  // Declared before the frame, whose painter holds a pointer to it, so it is destroyed after the
  // frame.
  FreeTypeFontService fonts(GoldenFonts());
  // The fill of 0 differs from all four backgrounds, so a pixel that ClearRect misses stands out.
  // The service and the painter get equal font tables, so a font number means the same to both.
  PainterFrame frame(&fonts, kWidth, kHeight, 0, false, 1, GoldenFonts());
  draw(frame);
  // Writes outside the frame cannot show in the picture, so the guards are checked separately,
  // before anything is compared.
  ASSERT_TRUE(frame.GuardsIntact());

  // Presented as the engine presents it: the bottom-up frame into the window.
  std::vector<uint16_t> stored(static_cast<size_t>(kWidth) * kHeight);
  const std::vector<uint16_t> picture = frame.Picture();
  for (uint32_t y = 0; y < kHeight; ++y) {
    // Picture() returns the top row first, so the rows are turned over again for the presenter:
    // row 0 goes to stored row 119.
    std::copy_n(picture.data() + y * kWidth, kWidth, stored.data() + (kHeight - 1 - y) * kWidth);
  }
  graphic::MemoryPresenter window(kWidth, kHeight);
  graphic::PresentationView view;
  view.presenter = &window;
  view.pixels = stored.data();
  view.bottomUp = 1;
  view.frameWidth = kWidth;
  view.frameHeight = kHeight;
  graphic::PresentFrame(view);
  const std::vector<uint16_t> shown(window.Window().framePixels, window.Window().framePixels + kWidth * kHeight);
  // Stops the test before the golden file is compared or rewritten, so a presenting error is not
  // mistaken for a painting one.
  ASSERT_EQ(shown, picture);

  // For "text" the file is ostrellib/raster/tests/golden/text.png below the directory in
  // LMV_SOURCE_DIR, so that variable must be set for the test run.
  EXPECT_EQ(lmv::testing::CompareWithGoldenFrame(shown.data(), kWidth, kHeight, QString("golden_") + name,
                                                 qEnvironmentVariable("LMV_SOURCE_DIR") +
                                                     "/ostrellib/raster/tests/golden/" + QString(name) + ".png"),
            "");
}

// A further frame needs a drawing function, a pair here and a golden file of the same name.
INSTANTIATE_TEST_SUITE_P(Frames, GoldenFrameTest,
                         ::testing::Values(std::make_pair("rectangles", &DrawRectangles),
                                           std::make_pair("bitmaps", &DrawBitmaps),
                                           std::make_pair("text", &DrawTexts),
                                           std::make_pair("geometry", &DrawGeometry)),
                         [](const auto& info) { return std::string(info.param.first); });

} // namespace
} // namespace ostrellib::raster
