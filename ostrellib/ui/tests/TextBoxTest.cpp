// Text boxes over the table font service (every character 5 pixels, lines 10
// high): stored texts, wrapped lines and their counts, pre-rendering, the
// string's place, scrolling, and the state fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/raster/TableFontService.h"
#include "ostrellib/ui/TextBox.h"
#include "ostrellib/ui/WidgetFonts.h"
#include "tests/display/RecordingPainter.h"

namespace ostrellib::ui::testing {
namespace {

using display_testing::RecordingPainter;

constexpr uint32_t kFont = 0xFF837700;
constexpr uint32_t kPressedFont = 0x5C448299;

class TextBoxTest : public ::testing::Test {
protected:
  // The font service is process-wide. The destructor puts the previous one back, which
  // TextBoxWithoutFonts depends on, as it expects none to be installed.
  TextBoxTest() : fonts_({}, 5, 10) { previous_ = SetWidgetFontService(&fonts_); }
  ~TextBoxTest() override { SetWidgetFontService(previous_); }

  // Sets everything the layout depends on before the size, which comes last. Tests that need a
  // colour, an alignment or a pressed font set it before calling this.
  static void Lay(TextBox& box, const char* text, int32_t width, int32_t height, uint8_t options = 0) {
    box.textOptions = options;
    box.SetFont(kFont);
    box.SetText(text, false);
    box.SetSize(PackSize(width, height), true);
  }
  static std::u16string Stored(const TextBox& box) {
    // A box that has stored no text gives a null pointer, which is read here as an empty string.
    return box.StoredText() != nullptr ? std::u16string(box.StoredText(), box.textLength) : std::u16string();
  }

  raster::TableFontService fonts_;
  graphic::FontService* previous_ = nullptr;
};

// A break is added only where the text lacks one: "a" gains it, "b\n" keeps its single one, and an
// empty text becomes one empty line. The first count covers all laid-out lines, the second only
// those that end at a line feed. "ab cd" is 5 * 5 = 25 pixels wide in a box of 20, so with "ef"
// there are 3 lines but 2 line feeds.
TEST_F(TextBoxTest, MultiLineTextsEndWithALineBreak) {
  struct Case {
    const char* text;
    std::u16string stored;
    int16_t lines;
    int16_t atLineFeed;
  };
  const Case cases[] = {
      {"a", u"a\n", 1, 1},
      {"b\n", u"b\n", 1, 1},
      {"ab cd\nef", u"ab cd\nef\n", 3, 2},  // "ab cd" is wider than 20: broken at the space
      {"", u"\n", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextBox box;
    Lay(box, c.text, 20, 100, TextBox::kMultiLine);
    EXPECT_EQ(Stored(box), c.stored);
    EXPECT_EQ(box.lineCount[0], c.lines);
    EXPECT_EQ(box.lineCount2[0], c.atLineFeed);
    EXPECT_EQ(box.lineHeight[0], 10);
    EXPECT_EQ(box.lineCount[1], 0);  // no pressed font: not laid out
  }
}

// "hello" is 5 * 5 = 25 pixels wide, so it fits 100 but not 20. A box with an image draws that
// bitmap in place of the string, and the image takes the text's size, 25 x 10, not the box's.
TEST_F(TextBoxTest, WideOrAlwaysPrerenderedTextsDrawAnImage) {
  struct Case {
    const char* name;
    int32_t width;
    uint8_t alignment;
    bool image;
  };
  const Case cases[] = {
      {"fits", 100, 0, false},
      {"wider than the box", 20, 0, true},
      {"fits, alignment 4", 100, TextBox::kAlwaysPrerender, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBox box;
    box.SetColor(0xFF102030);
    box.SetAlignment(c.alignment);
    Lay(box, "hello", c.width, 20);
    EXPECT_EQ(box.textWidth[0], 25);
    // This has to be an ASSERT: it ends the test before the image is dereferenced below if none
    // was made.
    ASSERT_EQ(box.PrerenderedImage(0) != nullptr, c.image);
    RecordingPainter painter;
    box.Draw(painter, {0, 0, c.width, 20}, {0, 0, 200, 200});
    EXPECT_EQ(painter.Lines("DrawBitmap").size(), c.image ? 1u : 0u);
    EXPECT_EQ(painter.Lines("DrawString").size(), c.image ? 0u : 1u);
    if (c.image) {
      EXPECT_EQ(box.PrerenderedImage(0)->width, 25u);
      EXPECT_EQ(box.PrerenderedImage(0)->height, 10u);
    }
  }
}

// The low four bits place the text across and the high four bits down. The box is drawn at 5,5 to
// 105,35: 0x03 centres at 5 + (100 - 15) / 2 = 47, 0x12 goes to the right and top at 105 - 15 = 90
// and 5, and 0x20 to the bottom at 35 - 10 = 25. With high bits 0 the text is centred down the
// box, at 5 + (30 - 10) / 2 = 15.
TEST_F(TextBoxTest, StringsArePlacedByTheAlignment) {
  struct Case {
    uint8_t alignment;
    const char* line;
  };
  // "abc" is 15 wide in a box 100 x 30; the painter's font is 10 high.
  const Case cases[] = {
      {0x00, "DrawString 5,15 \"abc\" font=FF837700 flags=40 colour=FF102030 flag1=0 flag2=1 clip=0,0,200,200"},
      {0x03, "DrawString 47,15 \"abc\" font=FF837700 flags=40 colour=FF102030 flag1=0 flag2=1 clip=0,0,200,200"},
      {0x12, "DrawString 90,5 \"abc\" font=FF837700 flags=40 colour=FF102030 flag1=0 flag2=1 clip=0,0,200,200"},
      {0x20, "DrawString 5,25 \"abc\" font=FF837700 flags=40 colour=FF102030 flag1=0 flag2=1 clip=0,0,200,200"},
  };
  for (const Case& c : cases) {
    TextBox box;
    box.SetColor(0xFF102030);
    box.SetAlignment(c.alignment);
    Lay(box, "abc", 100, 30);
    RecordingPainter painter;
    painter.SetDefault("FontHeight", 10);
    box.Draw(painter, {5, 5, 105, 35}, {0, 0, 200, 200});
    EXPECT_EQ(painter.Lines("DrawString"), std::vector<std::string>{c.line}) << int{c.alignment};
  }
}

TEST_F(TextBoxTest, ScrollsBetweenTheTopAndTheLastLine) {
  TextBox box;
  Lay(box, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 100, 100, TextBox::kMultiLine | TextBox::kScrollable);
  ASSERT_EQ(box.lineCount[0], 12);
  struct Step {
    int32_t dy;
    int32_t offset;
  };
  // Twelve lines of 10 in a height of 100 leave 20 pixels to scroll, so offsets stay between -20
  // and 0. The steps build on each other: -5 - 50 = -55 is held at -20, then 3 gives -17, and 100
  // is held at 0.
  const Step steps[] = {{-5, -5}, {-50, -20}, {3, -17}, {100, 0}, {-20, -20}, {20, 0}};
  for (const Step& s : steps) {
    // Cleared before each move so that the check below sees the redraw request of this step and
    // not of an earlier one.
    box.flags &= ~WidgetBase::kNeedsRedraw;
    EXPECT_TRUE(box.PointerMove(0, 40 + s.dy, 0, 40));
    EXPECT_EQ(box.scrollOffset, s.offset) << s.dy;
    EXPECT_NE(box.flags & WidgetBase::kNeedsRedraw, 0u);
  }
  RecordingPainter painter;
  // Set directly to a value that is no multiple of the line height, to show that the offset
  // reaches the painter in pixels.
  box.scrollOffset = -7;
  box.Draw(painter, {0, 0, 100, 100}, {0, 0, 100, 100});
  EXPECT_EQ(painter.Lines("DrawWrappedText"),
            std::vector<std::string>{"DrawWrappedText 0,-7 lines=12 font=FF837700 align=00 box=100x100 clip=0,0,100,100"});

  TextBox shortBox;  // fewer lines than the height: stays at the top
  Lay(shortBox, "1\n2", 100, 100, TextBox::kMultiLine | TextBox::kScrollable);
  shortBox.PointerMove(0, 0, 0, 30);
  EXPECT_EQ(shortBox.scrollOffset, 0);

  TextBox fixed;  // not scrollable: nothing moves
  Lay(fixed, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 100, 100, TextBox::kMultiLine);
  fixed.PointerMove(0, 0, 0, 30);
  EXPECT_EQ(fixed.scrollOffset, 0);
}

// Index 0 of the per-state arrays is the normal state and 1 the pressed one. With a pressed font
// set, that state is measured too: 6 * 5 = 30 pixels in a box of 20, so it gets its own image even
// before the box is pressed.
TEST_F(TextBoxTest, PressedStateUsesItsOwnFontAndMeasures) {
  TextBox box;
  box.SetPressedFont(kPressedFont);
  box.SetPressedColor(0xFFAA0000);
  Lay(box, "abcdef", 20, 20);
  EXPECT_EQ(box.textWidth[1], 30);
  EXPECT_NE(box.PrerenderedImage(1), nullptr);
  EXPECT_EQ(box.State(), 0);
  box.flags |= WidgetBase::kPressed;
  EXPECT_EQ(box.State(), 1);

  // Without the multi-line option no line break is added, so the stored length really is 0.
  Lay(box, "", 20, 20);  // an empty text clears every state
  EXPECT_EQ(box.textLength, 0u);
  EXPECT_EQ(box.PrerenderedImage(0), nullptr);
  EXPECT_EQ(box.PrerenderedImage(1), nullptr);
  EXPECT_EQ(box.textWidth[1], 0);
}

TEST_F(TextBoxTest, CopiesFontsAndOptionsFromATemplate) {
  TextBox source;
  source.SetFont(kFont);
  source.SetPressedFont(kPressedFont);
  source.SetDisabledFont(7);
  // The options go in through record fields, so the test covers the path from a record to the
  // option bits as well as the copy.
  source.StoreRecordField(RecordField::kTextMultiLine, 0x400000, 1, 0);
  source.StoreRecordField(RecordField::kTextRaw, 0x1000000, 1, 0);
  TextBox copy;
  copy.CopySettings(source);
  EXPECT_EQ(copy.GetFont(), kFont);
  EXPECT_EQ(copy.GetPressedFont(), kPressedFont);
  EXPECT_EQ(copy.GetDisabledFont(), 7u);
  EXPECT_EQ(copy.textOptions, TextBox::kMultiLine | TextBox::kRawText);
}

// A plain TEST without the fixture, so no font service is installed. Even the stored text stays
// empty then, although a text, a font and a size were given.
TEST(TextBoxWithoutFonts, LaysNothingOut) {
  TextBox box;
  box.SetFont(kFont);
  box.SetText("hello", false);
  box.SetSize(PackSize(10, 10), true);
  EXPECT_EQ(box.textLength, 0u);
  EXPECT_EQ(box.PrerenderedImage(0), nullptr);
}

} // namespace
} // namespace ostrellib::ui::testing
