// Backgrounds drawn into the recording painter: edge flags, bands, smooth
// gradients in lines and per pixel, record values that overflow 32 bits, and
// the default colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ostrellib/ui/Backgrounds.h"
#include "tests/display/RecordingPainter.h"

namespace ostrellib::ui::testing {
namespace {

using display_testing::RecordingPainter;

// Larger than the areas most tests draw, so it cuts nothing off unless a test passes its own clip.
constexpr ScreenRect kClip{0, 0, 800, 480};

// The fill colour of every FillRect line.
std::vector<uint32_t> Fills(const RecordingPainter& painter) {
  std::vector<uint32_t> out;
  for (const std::string& line : painter.Lines("FillRect ")) {
    unsigned fill = 0;
    // Reads the eight hex digits that follow "fill=", which is five characters long.
    std::sscanf(line.c_str() + line.find("fill=") + 5, "%8X", &fill);
    out.push_back(fill);
  }
  return out;
}

// The colour PutPixel wrote at (x, y), or 0xDEAD when none.
uint32_t PixelAt(const RecordingPainter& painter, int x, int y) {
  // The space at the end keeps 1,1 from also matching 1,10.
  const std::string prefix = "PutPixel " + std::to_string(x) + "," + std::to_string(y) + " ";
  for (const std::string& line : painter.Lines(prefix)) {
    unsigned colour = 0;
    std::sscanf(line.c_str() + line.find("colour=") + 7, "%8X", &colour);
    return colour;
  }
  return 0xDEAD;
}

TEST(SolidBackground, PassesItsEdgeFlags) {
  RecordingPainter painter;
  SolidBackground solid;
  solid.SetColor(0xFF102030);
  solid.SetColor2(0xFF000000);
  solid.SetBorderWidth(2);
  // The flags hold one byte per edge, from the lowest: left, right, top, bottom. 0x00010001
  // therefore sets left and top.
  solid.DrawBackground(painter, {10, 10, 50, 30}, kClip, false, 0x00010001);  // left and top
  // Draw takes no flags, and all four edges are off in its output.
  solid.Draw(painter, {1, 2, 3, 4}, kClip);
  ASSERT_EQ(painter.Log().size(), 2u);
  EXPECT_EQ(painter.Log()[0], "FillRect 10,10,50,30 fill=FF102030 width=2 border=FF000000 clip=0,0,800,480 edges=T-L-");
  EXPECT_EQ(painter.Log()[1], "FillRect 1,2,3,4 fill=FF102030 width=2 border=FF000000 clip=0,0,800,480 edges=----");
}

// The first colour set becomes the default and later ones do not replace it, so restoring gives
// fill 1 and border 3. The gradient's second fill follows the same rule.
TEST(SolidBackground, KeepsTheFirstColoursAsDefaults) {
  SolidBackground solid;
  solid.SetColor(1);
  solid.SetColor(2);
  solid.SetColor2(3);
  solid.SetColor2(4);
  EXPECT_EQ(solid.GetDefaultFill(), 1u);
  solid.RestoreDefaultFill();
  solid.RestoreDefaultBorder();
  EXPECT_EQ(solid.fill, 1u);
  EXPECT_EQ(solid.border, 3u);
  GradientBackground gradient;
  gradient.SetFill2(7);
  gradient.SetFill2(8);
  gradient.RestoreDefaultFill();
  EXPECT_EQ(gradient.fill2, 7u);
}

TEST(GradientBackground, TwoBandsSplitTheArea) {
  RecordingPainter painter;
  GradientBackground g;
  g.fill = 0xFF0000FF;
  g.fill2 = 0xFFFF0000;
  // The height of 11 is halved rounding down: the first band covers rows 0 to 4 and the second
  // takes the extra row, 5 to 10. Each band drops the flag of the edge where they meet.
  g.DrawBackground(painter, {0, 0, 20, 11}, kClip, false, 0x01010101);
  // With the fourth argument true the split is left and right, so the second half loses its left
  // edge instead.
  g.DrawBackground(painter, {0, 0, 20, 11}, kClip, true, 0x01010101);
  ASSERT_EQ(painter.Log().size(), 4u);
  EXPECT_NE(painter.Log()[0].find("FillRect 0,0,20,5 fill=FF0000FF"), std::string::npos);
  EXPECT_NE(painter.Log()[0].find("edges=T-LR"), std::string::npos);
  EXPECT_NE(painter.Log()[1].find("FillRect 0,5,20,11 fill=FFFF0000"), std::string::npos);
  EXPECT_NE(painter.Log()[1].find("edges=-BLR"), std::string::npos);
  EXPECT_NE(painter.Log()[2].find("FillRect 0,0,10,11"), std::string::npos);
  EXPECT_NE(painter.Log()[3].find("edges=TB-R"), std::string::npos);
}

// A smooth ramp along one axis is drawn as one FillRect per row, so 10 rows give 10 fills. The top
// byte falls from 0xFF to 0; at row 5 of 10 half of it is gone, 127.5, which ends up as 0x80.
TEST(GradientBackground, SmoothLinesRampEveryByte) {
  RecordingPainter painter;
  GradientBackground g;
  g.smooth = 1;
  g.fill = 0xFF000000;
  g.fill2 = 0x00000000;
  g.DrawBackground(painter, {0, 0, 30, 10}, kClip, false, 0);
  const std::vector<uint32_t> fills = Fills(painter);
  ASSERT_EQ(fills.size(), 10u);  // no band of plain fill before or after
  EXPECT_EQ(fills[0] >> 24, 0xFFu);
  EXPECT_EQ(fills[5] >> 24, 0x80u);
}

TEST(GradientBackground, EqualBoundsGiveTwoPlainHalves) {
  RecordingPainter painter;
  GradientBackground g;
  g.smooth = 1;
  g.fill = 0xFF000001;
  g.fill2 = 0xFF000002;
  // With both ends at 50 percent the ramp has no length to spread over, so only the plain colour
  // on either side remains.
  g.startPercent = g.endPercent = 50;
  g.DrawBackground(painter, {0, 0, 10, 10}, kClip, false, 0);
  ASSERT_EQ(painter.Log().size(), 2u);
  EXPECT_NE(painter.Log()[0].find("FillRect 0,0,10,5 fill=FF000001"), std::string::npos);
  EXPECT_NE(painter.Log()[1].find("FillRect 0,5,10,10 fill=FF000002"), std::string::npos);
}

TEST(GradientBackground, BorderRowsCarryTheirEdgeFlags) {
  RecordingPainter painter;
  GradientBackground g;
  g.smooth = 1;
  g.borderWidth = 2;
  // With a border of 2 on 6 rows, rows 0 and 1 belong to the top border and rows 4 and 5 to the
  // bottom one. The flag goes on every row of its border, and row 2 between them carries none.
  g.DrawBackground(painter, {0, 0, 10, 6}, kClip, false, 0x01010000);  // top and bottom
  const auto lines = painter.Lines("FillRect");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[1].find("edges=T---"), std::string::npos);
  EXPECT_NE(lines[2].find("edges=----"), std::string::npos);
  EXPECT_NE(lines[4].find("edges=-B--"), std::string::npos);
}

TEST(GradientBackground, PerPixelMirrorsAndAverages) {
  GradientBackground g;
  g.smooth = 1;
  g.fill = 0x00000000;
  g.fill2 = 0x000000A0;
  {
    RecordingPainter painter;
    // Any horizontal direction switches from whole lines to single pixels: 11 * 2 = 22 of them.
    // The negative sign makes the ramp start at the right.
    g.dirX = -1;
    g.dirY = 0;
    g.DrawBackground(painter, {0, 0, 11, 2}, kClip, false, 0);
    EXPECT_EQ(painter.Lines("PutPixel").size(), 22u);
    // The ramp runs over [0, 11]; right to left, the start colour is on the right.
    EXPECT_EQ(PixelAt(painter, 10, 0), 0u);
    // Column 0 is ten steps from the start at the right: 160 * 10 / 11 = 145.
    EXPECT_EQ(PixelAt(painter, 0, 1), 0xA0u * 10 / 11);
  }
  {
    RecordingPainter painter;
    // The larger direction runs at full speed and the other in proportion, here half.
    g.dirX = 2;
    g.dirY = 1;
    g.DrawBackground(painter, {0, 0, 11, 11}, kClip, false, 0);
    // At (10, 10): the horizontal ramp at full speed (step 10 of 11), the
    // vertical one at half speed (step 5 of 11), averaged.
    const uint32_t h = 0xA0u * 10 / 11, v = 0xA0u * 5 / 11;
    // With h = 145 and v = 72 the average is 217 / 2 = 108.
    EXPECT_EQ(PixelAt(painter, 10, 10), (h + v) / 2);
    // In the top row the vertical ramp is still 0, so half of the horizontal one is left: 145 / 2
    // = 72.
    EXPECT_EQ(PixelAt(painter, 10, 0), h / 2);
    EXPECT_EQ(PixelAt(painter, 0, 0), 0u);
  }
}

TEST(GradientBackground, RecordValuesThatOverflowStayBounded) {
  RecordingPainter painter;
  GradientBackground g;
  g.smooth = 1;
  // The distance between these two percentages does not fit in 32 bits, and the area starts far
  // outside the clip.
  g.startPercent = INT32_MIN;
  g.endPercent = INT32_MAX;
  g.DrawBackground(painter, {-100000, -100000, 100000, 100000}, {0, 0, 4, 4}, false, 0);
  // Only lines the clip lets through are drawn.
  EXPECT_EQ(painter.Lines("FillRect").size(), 4u);
  // INT32_MIN has no positive counterpart in 32 bits, so the direction's size cannot be had by
  // plain negation. The clip of 3 by 3 still limits the work to 9 pixels.
  g.dirX = INT32_MIN;
  g.dirY = 1;
  painter.Clear();
  g.DrawBackground(painter, {0, 0, 100, 100}, {0, 0, 3, 3}, false, 0);
  EXPECT_EQ(painter.Lines("PutPixel").size(), 9u);
}

TEST(BitmapBackground, DrawsItsImageAndNeverLoadsAShortName) {
  RecordingPainter painter;
  BitmapBackground b;
  b.DrawBackground(painter, {3, 4, 10, 10}, kClip, false, 0);
  // A background without an image still calls the painter, with a null image at the area's top
  // left corner.
  EXPECT_EQ(painter.Log()[0], "DrawBitmap 3,4 image=null 0x0 clip=0,0,800,480");
  // Four characters are too short to be a file name, so nothing is due and loading fails; with
  // five characters a load becomes due.
  b.SetBitmapName("abcd", false);
  EXPECT_FALSE(b.LoadDue());
  EXPECT_FALSE(b.LoadByName(0));
  b.SetBitmapName("abcde", false);
  EXPECT_TRUE(b.LoadDue());
}

} // namespace
} // namespace ostrellib::ui::testing
