// Texts through the font services and the painter: widths as sums of
// character widths, line breaking, ink inside the measured box, password
// stars, colour words, and the layout record of city names. The FreeType
// cases use the DejaVu font file itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/raster/FreeTypeFontService.h"
#include "ostrellib/raster/TableFontService.h"
#include "ostrellib/raster/tests/PainterTestFrame.h"

namespace ostrellib::raster {
namespace {

using testing::PainterFrame;

constexpr uint16_t kWhite = 0xFFFF;
constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

graphic::FontSpec DejaVuFile(int32_t size) {
  graphic::FontSpec spec;
  spec.face = kDejaVu;
  spec.pixelSize = size;
  return spec;
}

// Widths 5, 7 and 6 for "a", "b" and "c", 4 for a space, 3 for the rest.
TableFontService TableFonts() { return TableFontService({{'a', 5}, {'b', 7}, {'c', 6}, {' ', 4}}, 3, 10); }

// Cuts each line out of the text by its start and length, so a space or line break that BreakLines
// leaves between two lines shows up in neither. The comparison therefore also checks which
// characters a break swallows.
std::vector<std::u16string> Lines(const std::u16string& text, const graphic::TextLines& lines) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < lines.Count(); ++i) out.push_back(text.substr(lines.starts[i], lines.lengths[i]));
  return out;
}

TEST(TextTest, WidthsAreSumsOfCharacterWidths) {
  TableFontService table = TableFonts();
  // 5 + 7 + 6 for the three table entries.
  EXPECT_EQ(table.TextWidth(u"abc", 3, 1, 0, false), 18);
  // The length counts UTF-16 units, so it is 3 here. Both characters are outside the table and
  // take 3 each; counting the pair as two would give 9.
  EXPECT_EQ(table.TextWidth(u"x\U0001F600", 3, 1, 0, false), 6);  // one pair, one character

  // The fallback is smaller than the face of handle 7, which is what lets the check on handle 99
  // tell the two apart by width.
  FreeTypeFontService fonts({{7, DejaVuFile(16)}}, DejaVuFile(12));
  const std::u16string text = u"Wegweiser: Hägjy 42";
  int32_t sum = 0;
  // Going unit by unit works because this text has no surrogate pairs.
  for (const char16_t c : text) sum += fonts.CharWidth(c, 7, 0);
  // A face that does not open measures nothing, and the equality below would then hold as 0 == 0.
  EXPECT_GT(sum, 0);
  EXPECT_EQ(fonts.TextWidth(text.data(), static_cast<int32_t>(text.size()), 7, 0, false), sum);
  // A bold face is wider; an unknown handle gets the fallback face.
  EXPECT_GT(fonts.TextWidth(text.data(), static_cast<int32_t>(text.size()), 7, 0, true), sum);
  EXPECT_LT(fonts.TextWidth(text.data(), static_cast<int32_t>(text.size()), 99, 0, false), sum);
  EXPECT_GT(fonts.LineHeight(7), 16);
}

TEST(TextTest, FontconfigPatternsAndTheDefaultTable) {
  FreeTypeFontService fonts;
  EXPECT_GT(fonts.LineHeight(kStatusTextFont), 0);
  EXPECT_GT(fonts.LineHeight(kDebugConsoleFont), 0);
  EXPECT_GT(fonts.LineHeight(0x12345678), 0);
  // The console's face is monospaced.
  EXPECT_EQ(fonts.CharWidth('i', kDebugConsoleFont, 0), fonts.CharWidth('W', kDebugConsoleFont, 0));
  EXPECT_EQ(fonts.SpecOf(0x12345678).pixelSize, 16);
  // A face that cannot be opened measures nothing and renders nothing.
  graphic::FontSpec missing;
  missing.face = "/nonexistent/font.ttf";
  FreeTypeFontService broken({{1, missing}});
  EXPECT_EQ(broken.LineHeight(1), 0);
  Image image;
  EXPECT_FALSE(broken.RenderText(u"a", 1, 1, 0, 0xFF000000, false, image));
  graphic::TextLines lines;
  // The width of 100 is usable, so the refusal comes from the font. A width of 0 is refused too,
  // as LineBreaking checks.
  EXPECT_FALSE(broken.BreakLines(u"a", 1, 1, 0, 100, lines));
}

TEST(TextTest, LineBreaking) {
  TableFontService fonts = TableFonts();
  struct Case {
    const char* what;
    std::u16string text;
    int32_t width;
    std::vector<std::u16string> lines;
  };
  // With a = 5, b = 7, c = 6 and a space 4, "ab ab" is 12 + 4 + 12 = 28, so it fits in 28 exactly
  // and splits at 27. In 13, "ab" (12) has no room for "c", "ca" is 11 and "bc" fills all 13. A
  // "b" of 7 is wider than 3 but still gets a line, so breaking moves on. A break at the end of
  // the text adds no empty line.
  const Case cases[] = {
      {"fits", u"ab c", 100, {u"ab c"}},
      {"at the last space that fits", u"ab ab ab", 28, {u"ab ab", u"ab"}},
      {"one unit short of it", u"ab ab ab", 27, {u"ab", u"ab", u"ab"}},
      {"line breaks", u"a\nb\n", 100, {u"a", u"b"}},
      {"an empty line between breaks", u"a\n\nb", 100, {u"a", u"", u"b"}},
      {"a word wider than the width", u"abcabc", 13, {u"ab", u"ca", u"bc"}},
      {"one character wider than the width", u"bb", 3, {u"b", u"b"}},
      {"empty", u"", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graphic::TextLines lines;
    // Success does not mean there are lines: empty text returns true with a count of 0.
    ASSERT_TRUE(fonts.BreakLines(c.text.data(), static_cast<int32_t>(c.text.size()), 1, 0, c.width, lines));
    EXPECT_EQ(Lines(c.text, lines), c.lines);
  }
  graphic::TextLines lines;
  EXPECT_FALSE(fonts.BreakLines(u"a", 1, 1, 0, 0, lines));
}

// The box of the pixels that differ from white.
ScreenRect Ink(const PainterFrame& f) {
  // Starts inside out, so the first inked pixel sets all four sides. Right and bottom are
  // exclusive. A blank frame leaves the box as it is here, with left at INT32_MAX and greater than
  // right.
  ScreenRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < static_cast<int32_t>(f.Height()); ++y) {
    for (int32_t x = 0; x < static_cast<int32_t>(f.Width()); ++x) {
      if (f.At(x, y) != kWhite) {
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      }
    }
  }
  return box;
}

TEST(TextTest, InkStaysInsideTheMeasuredBox) {
  FreeTypeFontService fonts({{3, DejaVuFile(18)}});
  for (const std::u16string text : {u"Hägjy Wq", u"ÅÉ|[]{}", u"fj/\\ _"}) {
    for (const bool bold : {false, true}) {
      PainterFrame f(&fonts, 200, 60);
      uint16_t width = 0;
      uint16_t height = 0;
      uint16_t offset = 0;
      ASSERT_TRUE(f.painter.MeasureText(text.data(), static_cast<int32_t>(text.size()), 3, width, height, offset, 0,
                                        nullptr));
      if (bold) {
        // MeasureText is given no bold flag, and bold text is wider, so the bold width comes from
        // the font service directly.
        width = static_cast<uint16_t>(fonts.TextWidth(text.data(), static_cast<int32_t>(text.size()), 3, 0, true));
      }
      // Drawn away from the frame's edges, so that ink straying left of or above the box lands on
      // visible pixels and fails the checks.
      f.painter.DrawString(20, 15, text.data(), static_cast<int32_t>(text.size()), 3, 0, 0xFF000000, bold, true,
                           f.Clip());
      const ScreenRect ink = Ink(f);
      EXPECT_GE(ink.left, 20);
      EXPECT_GE(ink.top, 15 + offset);
      EXPECT_LE(ink.right, 20 + width);
      EXPECT_LE(ink.bottom, 15 + offset + height);
      // On a blank frame the four bounds above all hold, because Ink's box is then inside out.
      // This is the check that fails when nothing was drawn.
      EXPECT_LT(ink.left, ink.right);
      EXPECT_EQ(height, f.painter.FontHeight(3));
    }
  }
}

TEST(TextTest, PasswordTextDrawsOneStarPerCharacter) {
  FreeTypeFontService fonts({{3, DejaVuFile(16)}});
  PainterFrame password(&fonts, 120, 30);
  PainterFrame stars(&fonts, 120, 30);
  const std::u16string secret = u"sé\U0001F600cret";  // seven characters, one of them a pair
  // The size passed is 8 units for 7 characters, so a star per unit would draw one too many. Bold
  // is set here but not for the plain stars below, so equal pictures also mean that bold does not
  // change the stars.
  password.painter.DrawString(4, 4, secret.data(), static_cast<int32_t>(secret.size()), 3, 64, 0xFF000000, true,
                              false, password.Clip());
  stars.painter.DrawString(4, 4, u"*******", 7, 3, 64, 0xFF000000, false, true, stars.Clip());
  EXPECT_EQ(password.Picture(), stars.Picture());
  // Two blank frames would compare equal as well, so there must be ink.
  EXPECT_NE(Ink(stars).left, INT32_MAX);
}

TEST(TextTest, ColourWords) {
  TableFontService fonts = TableFonts();
  struct Case {
    const char* what;
    uint32_t word;
    uint16_t ink;
  };
  const Case cases[] = {
      {"RGB565 when the top 16 bits are 0", 0x2104, 0x2104},
      {"opaque 0xAARRGGBB", 0xFF00FF00, 0x07E0},
      {"half transparent", 0x80FF0000, graphic::BlendRgb565(8, 0xF800, kWhite)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PainterFrame f(&fonts, 40, 20);
    f.painter.DrawString(2, 2, u"ab", 2, 1, 0x40, c.word, false, true, f.Clip());
    // The table font inks a block one pixel inside each character's box.
    EXPECT_EQ(f.At(4, 5), c.ink);
    // The "a" drawn at x = 2 has its box in columns 2 to 6; column 2 is the blank margin and
    // column 4 lies in the block.
    EXPECT_EQ(f.At(2, 5), kWhite);
  }
}

TEST(TextTest, TextColoursComeFromTheFontTable) {
  graphic::FontSpec spec;
  spec.textColor = 0xFF112233;
  spec.selectedTextColor = 0xFF445566;
  spec.selectionColor = 0xFF778899;
  TableFontService fonts = TableFonts();
  // The table lists handle 9 alone, so handle 10 below gets the colours of a default FontSpec.
  PainterFrame f(&fonts, 40, 20, kWhite, false, 0, {{9, spec}});
  EXPECT_EQ(f.painter.TextColor(9), 0xFF112233u);
  EXPECT_EQ(f.painter.SelectedTextColor(9), 0xFF445566u);
  EXPECT_EQ(f.painter.SelectionColor(9), 0xFF778899u);
  EXPECT_EQ(f.painter.TextColor(10), graphic::FontSpec{}.textColor);
  EXPECT_EQ(f.painter.TextWidth(u"abc", 3, 9, 0x40, 0), 18);
  EXPECT_EQ(f.painter.FontHeight(9), 10);
  // No colour is passed, so the ink has to come from the spec of handle 9.
  f.painter.DrawText(0, 0, u"a", 1, 9, 0, f.Clip());
  EXPECT_EQ(f.At(2, 2), Rgb888ToRgb565(0x112233));
}

TEST(TextTest, LayoutRecordsHoldUpToThreeCentredLines) {
  TableFontService fonts = TableFonts();
  struct Case {
    const char* what;
    std::u16string text;
    uint32_t layoutWord;
    uint16_t width;
    uint16_t height;
  };
  // "ab abc" would be 34 wide, so at 20 it splits into 12 and 18, and the width is that of the
  // wider line. At 12 each "ab" fills a line, but the third takes "ab ab" whole, so the measured
  // 28 exceeds the limit. Without a width, 3 * 12 + 2 * 4 = 44 stays on one line. Each line adds
  // 10 to the height.
  const Case cases[] = {
      {"one line within the width", u"ab ab", 0x10000 | 40, 28, 10},
      {"two lines", u"ab abc", 20, 18, 20},
      {"the third line takes the rest", u"ab ab ab ab", 12, 28, 30},
      {"no width: one line", u"ab ab ab", 0, 44, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PainterFrame f(&fonts, 80, 40);
    graphic::TextLayoutRecord record;
    uint16_t width = 0;
    uint16_t height = 0;
    // Starts nonzero, so the check for 0 below shows that LayoutText wrote it.
    uint16_t offset = 9;
    ASSERT_TRUE(f.painter.LayoutText(&record, c.text.data(), static_cast<int32_t>(c.text.size()), 1, width, height,
                                     offset, c.layoutWord, nullptr));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(offset, 0);
    // DrawLayout gets the record and not the text, so the lines and their places come from what
    // LayoutText stored.
    f.painter.DrawLayout(10, 5, &record, 1, 3, 0, f.Clip());
    const ScreenRect ink = Ink(f);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + width);
    EXPECT_LE(ink.bottom, 5 + height);
  }
  // Two lines of different widths: the narrower one is centred.
  PainterFrame f(&fonts, 80, 40);
  graphic::TextLayoutRecord record;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t offset = 0;
  // "abc a" is 18 + 4 + 5 = 27 wide, over the limit of 20, so it breaks at the space.
  ASSERT_TRUE(f.painter.LayoutText(&record, u"abc a", 5, 1, width, height, offset, 20, nullptr));
  f.painter.DrawLayout(0, 0, &record, 1, 3, 0, f.Clip());
  // "abc" is 18 wide, "a" 5: the second line starts at (18 - 5) / 2 = 6.
  EXPECT_EQ(f.At(6, 15), kWhite);
  // The second line covers rows 10 to 19. Its "a" has columns 6 to 10 with ink in 7 to 9, so
  // column 6 is its blank margin and column 11 lies past it.
  EXPECT_NE(f.At(7, 15), kWhite);
  EXPECT_EQ(f.At(11, 15), kWhite);
}

TEST(TextTest, WrappedLinesFollowTheirAlignment) {
  TableFontService fonts = TableFonts();
  PainterFrame f(&fonts, 60, 40);
  const std::u16string text = u"ab\na";
  // The second line starts at 3 because the line break at 2 belongs to neither line.
  const int32_t starts[2] = {0, 3};
  const int32_t lengths[2] = {2, 1};
  // Top, right.
  f.painter.DrawWrappedText(testing::TwoLines(text, starts, lengths, 1, 0x12, {0, 0, 60, 40}, f.Clip()));
  const ScreenRect ink = Ink(f);
  EXPECT_EQ(ink.right, 59);  // the last pixel of a character's block is blank
  EXPECT_EQ(ink.top, 1);
  // Two lines of 10 end at row 20, and the last row of a block is blank like its first.
  EXPECT_EQ(ink.bottom, 19);
}

} // namespace
} // namespace ostrellib::raster
