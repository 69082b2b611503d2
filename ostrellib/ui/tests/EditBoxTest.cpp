// Edit boxes over the table font service ("a" 5, "b" 7, "c" 6, others 5
// pixels): caret positions and the index under a pointer, their allocation,
// scrolling that keeps the caret visible, the selection's drawing, passwords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrellib/raster/TableFontService.h"
#include "ostrellib/ui/EditBox.h"
#include "ostrellib/ui/WidgetFonts.h"
#include "tests/display/RecordingPainter.h"

namespace ostrellib::ui::testing {
namespace {

using display_testing::RecordingPainter;

constexpr uint32_t kFont = 0xFF837700;

// Installs the table font service for the length of one test. The constructor body runs after
// fonts_ is built and the destructor body before it is destroyed, so the installed pointer does
// not outlive its object.
class EditBoxTest : public ::testing::Test {
protected:
  EditBoxTest() : fonts_({{'a', 5}, {'b', 7}, {'c', 6}}, 5, 10) { previous_ = SetWidgetFontService(&fonts_); }
  ~EditBoxTest() override { SetWidgetFontService(previous_); }

  // Sets width, flags and font before the text, because the tests read scrollOffset and
  // caretCapacity as plain fields straight afterwards and the offset depends on all three. It
  // overwrites editFlags as a whole, so a flag set earlier has to be passed in again.
  static void Fill(EditBox& box, const char* text, int16_t boxWidth = 100, uint32_t editFlags = 0) {
    box.width = boxWidth;
    box.editFlags = editFlags;
    box.SetFont(kFont);
    box.SetText(text, false);
  }
  // The three colours differ so that a logged line tells which one was used: 1 for plain text and
  // the caret, 2 for selected text, 3 for the background of the selection.
  static RecordingPainter ScriptedPainter() {
    RecordingPainter painter;
    painter.SetDefault("FontHeight", 10);
    painter.SetDefault("TextColor", 0xFF000001);
    painter.SetDefault("SelectedTextColor", 0xFF000002);
    painter.SetDefault("SelectionColor", 0xFF000003);
    return painter;
  }

  raster::TableFontService fonts_;
  graphic::FontService* previous_ = nullptr;
};

TEST_F(EditBoxTest, CaretPositionsAndTheIndexUnderAPointer) {
  EditBox box;
  Fill(box, "abc");
  const int32_t* positions = box.CaretPositions();
  EXPECT_EQ(std::vector<int32_t>(positions, positions + 4), (std::vector<int32_t>{0, 5, 12, 18}));
  EXPECT_EQ(box.caret, 3);
  EXPECT_EQ(box.anchor, 3);
  // A pointer goes to the nearer caret position. Between 5 and 12 the middle is 8.5, so 8 gives
  // index 1 and 9 gives index 2; values beyond either end are held to 0 and 3.
  const std::pair<int32_t, int32_t> cases[] = {{9, 2}, {8, 1}, {40, 3}, {-3, 0}, {0, 0}, {3, 1}, {18, 3}};
  for (auto [x, index] : cases) EXPECT_EQ(box.CaretIndexAt(x), index) << x;
}

TEST_F(EditBoxTest, CaretEntriesComeInBlocksOfSixteen) {
  // A text needs one entry more than it has characters, for the position after the last: 15
  // characters fill 16 entries exactly, 16 need 17 and so take 32.
  const std::pair<int, uint32_t> cases[] = {{20, 32}, {16, 32}, {15, 16}, {1, 16}, {0, 16}};
  for (auto [length, capacity] : cases) {
    EditBox box;
    Fill(box, std::string(static_cast<size_t>(length), 'x').c_str());
    EXPECT_EQ(box.caretCapacity, capacity) << length;
    EXPECT_EQ(box.CaretPositions()[length], 5 * length);
  }
}

TEST_F(EditBoxTest, ScrollKeepsTheCaretVisible) {
  struct Case {
    const char* name;
    int length;  // characters of 5 pixels
    bool right;
    int32_t caret;  // moved to after setting the text (-1: left at the end)
    int32_t offset;
  };
  // At the end of a wide text the caret stands at 150 - 51 = 99, the last pixel column of a box
  // 100 wide, which is where the extra 1 goes. With the caret at character 15, 75 - 51 = 24 is
  // already visible and the offset stays; at character 0 it would be -51, so the text scrolls back
  // to 0.
  const Case cases[] = {
      {"narrow text", 3, false, -1, 0},
      {"narrow text, right-aligned", 3, true, -1, 100 - 15 - 1},
      {"wide text, caret at the end", 30, false, -1, 100 - 150 - 1},
      {"wide text, right-aligned", 30, true, -1, 100 - 150 - 1},
      {"wide text, caret at the start", 30, false, 0, 0},
      {"wide text, caret in the middle", 30, false, 15, -51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditBox box;
    box.SetAlignment(c.right ? 2 : 0);
    // SetAlignment keeps its choice in editFlags, which Fill replaces, hence the flags are handed
    // back in.
    Fill(box, std::string(static_cast<size_t>(c.length), 'x').c_str(), 100, box.editFlags);
    if (c.caret >= 0) {
      // Assigning the field alone does not scroll; ClampScroll has to follow.
      box.caret = c.caret;
      box.ClampScroll();
    }
    EXPECT_EQ(box.scrollOffset, c.offset);
  }
  EditBox cleared;
  cleared.SetAlignment(2);
  Fill(cleared, "abc", 100, cleared.editFlags);
  cleared.SetText("", false);
  EXPECT_EQ(cleared.scrollOffset, 100);  // an empty right-aligned text starts at the right edge
  EXPECT_EQ(cleared.caretCapacity, 16u);
}

TEST_F(EditBoxTest, DrawsTheSelectionBetweenCaretAndAnchor) {
  EditBox box;
  Fill(box, "abc");
  box.caret = 2;
  box.anchor = 1;
  RecordingPainter painter = ScriptedPainter();
  box.Draw(painter, {10, 0, 110, 20}, {0, 0, 200, 200});
  // The box starts at 10, so "b" runs from 10 + 5 = 15 to 10 + 12 = 22, with the fill beginning
  // one pixel in, at 16. The text's 5 centres a font height of 10 in 20 pixels. The fill must come
  // before the strings, or it would cover the selected text.
  const std::vector<std::string> expected = {
      "FillRect 16,0,22,20 fill=FF000003 width=0 border=00000000 clip=0,0,200,200 edges=TBLR",
      "DrawString 10,5 \"a\" font=FF837700 flags=40 colour=FF000001 flag1=0 flag2=0 clip=0,0,200,200",
      "DrawString 15,5 \"b\" font=FF837700 flags=40 colour=FF000002 flag1=0 flag2=0 clip=0,0,200,200",
      "DrawString 22,5 \"c\" font=FF837700 flags=40 colour=FF000001 flag1=0 flag2=0 clip=0,0,200,200",
  };
  std::vector<std::string> drawn;
  for (const std::string& line : painter.Log()) {
    if (line.rfind("FillRect", 0) == 0 || line.rfind("DrawString", 0) == 0) drawn.push_back(line);
  }
  EXPECT_EQ(drawn, expected);

  Astring selected;
  EXPECT_EQ(box.CopyText(selected), 1);
  EXPECT_STREQ(selected.c_str(), "b");
  // With no selection CopyText returns 0 and also clears the "b" left in the target from the call
  // before.
  box.anchor = box.caret;
  EXPECT_EQ(box.CopyText(selected), 0);
  EXPECT_STREQ(selected.c_str(), "");
}

TEST_F(EditBoxTest, PasswordsMeasureStarsAndDrawWithTheFlag) {
  EditBox box;
  Fill(box, "abcab", 100, EditBox::kPassword);
  EXPECT_EQ(box.CaretPositions()[5], 25);  // five "*" of 5, not 5 + 7 + 6 + 5 + 7
  // No selection, a part with the caret before the anchor, and the whole text. Each splits the
  // drawing differently, and a run without flag1=1 would fail the check.
  for (auto [caret, anchor] : {std::pair<int32_t, int32_t>{5, 5}, {1, 3}, {0, 5}}) {
    box.caret = caret;
    box.anchor = anchor;
    RecordingPainter painter = ScriptedPainter();
    box.Draw(painter, {0, 0, 100, 20}, {0, 0, 100, 20});
    const std::vector<std::string> strings = painter.Lines("DrawString");
    ASSERT_FALSE(strings.empty());
    for (const std::string& line : strings) EXPECT_NE(line.find("flag1=1 flag2=0"), std::string::npos) << line;
  }
}

TEST_F(EditBoxTest, PointerPlacesTheCaretOnlyWhenActive) {
  EditBox box;
  Fill(box, "abc");
  // Cleared first, so that the later checks see just what PointerMove sets.
  box.flags &= ~WidgetBase::kNeedsRedraw;
  EXPECT_FALSE(box.PointerMove(9, 0, 0, 0));
  EXPECT_EQ(box.caret, 3);
  EXPECT_EQ(box.flags & WidgetBase::kNeedsRedraw, 0u);
  box.editFlags |= EditBox::kActive;
  EXPECT_TRUE(box.PointerMove(9, 0, 0, 0));
  EXPECT_EQ(box.caret, 2);
  EXPECT_NE(box.flags & WidgetBase::kNeedsRedraw, 0u);

  RecordingPainter painter = ScriptedPainter();
  box.DrawCaret(painter, {10, 0, 110, 20}, {0, 0, 200, 200});
  // Caret index 2 lies at 12, plus the box's left edge 10: one pixel wide from 22 to 23, over the
  // full height.
  EXPECT_EQ(painter.Lines("FillRect"),
            std::vector<std::string>{
                "FillRect 22,0,23,20 fill=FF000001 width=0 border=00000000 clip=0,0,200,200 edges=TBLR"});
}

TEST_F(EditBoxTest, FontsTextsAndCopies) {
  EditBox box;
  const uint32_t mask = box.propertyMask;
  box.SetFont(kFont);
  EXPECT_EQ(box.propertyMask, mask);  // the edit box's font sets no property bit
  box.SetText("KEY_NAME", true);      // a localisation key stays the base's
  EXPECT_STREQ(box.GetText(), "KEY_NAME");
  EXPECT_EQ(box.TextLength(), 0);

  EditBox source;
  source.SetFont(kFont);
  EditBox copy;
  Fill(copy, "abc");
  copy.SetFont(0);
  copy.ComputeCaretPositions();
  // Takes over the source's font but keeps the copy's own text, and must leave positions measured
  // with that font: 5 + 7 + 6 = 18.
  copy.CopySettings(source);
  EXPECT_EQ(copy.GetFont(), kFont);
  EXPECT_EQ(copy.CaretPositions()[3], 18);
}

// A plain TEST, so the fixture's font service is not installed. The last caret position stays 0,
// and a pointer at 10 lies beyond it and gives the last index, 3.
TEST(EditBoxWithoutFonts, MeasuresNothing) {
  EditBox box;
  box.width = 50;
  box.SetText("abc", false);
  EXPECT_STREQ(box.GetText(), "abc");
  EXPECT_EQ(box.CaretPositions()[3], 0);
  EXPECT_EQ(box.CaretIndexAt(10), 3);
}

} // namespace
} // namespace ostrellib::ui::testing
