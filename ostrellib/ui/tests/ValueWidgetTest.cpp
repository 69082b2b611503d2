// Sliders, progress bars and colour pickers: stepping to a value, presses
// around the thumb, the thumb's place, the bar's filled part, the colour
// tables; record values that overflow 32-bit products and sizes that leave
// nothing to draw.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ostrellib/ui/ColorPickers.h"
#include "ostrellib/ui/Progress.h"
#include "ostrellib/ui/Slider.h"
#include "ostrellib/ui/WidgetTypes.h"
#include "ostrellib/ui/tests/OwnedWidgets.h"
#include "tests/display/RecordingPainter.h"

namespace ostrellib::ui::testing {
namespace {

using display_testing::RecordingPainter;

// The distance from the minimum is divided by the step and rounded up when the remainder exceeds
// half a step: 17 - 1 = 16 gives 1 remainder 6, hence position 2 and value 1 + 2 * 10 = 21. The
// position is held between 0 and the count, and the text is the value in decimal.
TEST(Slider, MovesToTheNearestPosition) {
  struct Case {
    int32_t minimum, step, count, target;
    int32_t position, value;
  };
  const Case cases[] = {
      {1, 10, 5, 16, 1, 11},   // remainder 5 is not above half a step
      {1, 10, 5, 17, 2, 21},   // remainder 6 is
      {1, 10, 5, 500, 5, 51},  // past the end: the last position
      {1, 10, 5, 0, 0, 1},     // below the minimum: the first
      {1, 10, 0, 40, 0, 1},    // no steps
      {-10, 1, 100, INT32_MAX, 100, 90},  // v - minimum overflows 32 bits
      {INT32_MAX, 1, 100, INT32_MIN, 0, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target));
    Slider slider;
    slider.SetMinimum(c.minimum);
    slider.SetStep(c.step);
    slider.SetCount(c.count);
    slider.MoveToValue(c.target);
    EXPECT_EQ(slider.position, c.position);
    EXPECT_EQ(slider.GetValue(), c.value);
    EXPECT_EQ(std::string(slider.GetText()), std::to_string(c.value));
  }
}

// The minimum is left at its default of 1, so position 5 stands for 1 + 5 * 10 = 51. Lowering the
// count to 3 pulls the position down with it and refreshes the text to 1 + 3 * 10 = 31.
TEST(Slider, CountBelowThePositionMovesIt) {
  Slider slider;
  slider.SetStep(10);
  slider.SetCount(5);
  slider.MoveToValue(51);
  ASSERT_EQ(slider.position, 5);
  slider.SetCount(3);
  EXPECT_EQ(slider.position, 3);
  EXPECT_STREQ(slider.GetText(), "31");
  EXPECT_NE(slider.propertyMask & 0x800, 0u);
  slider.SetCount(-1);  // ignored
  EXPECT_EQ(slider.count, 3);
}

// With the default minimum and step of 1, the number 42 lies at position 41. A localised value is
// stored apart from the position: GetValue then answers 7 although position 41 still stands for
// 42.
TEST(Slider, TextAndValueSetters) {
  Slider slider;
  slider.SetText("42", false);  // read as a number and moved to
  EXPECT_EQ(slider.position, 41);
  EXPECT_EQ(slider.GetValue(), 42);
  slider.SetValue(7, true);  // a localised value is kept as given
  EXPECT_EQ(slider.GetValue(), 7);
  EXPECT_EQ(slider.position, 41);
}

TEST(Slider, CopiesMinimumCountAndToggleFromATemplate) {
  Slider source;
  source.SetMinimum(-20);
  source.SetCount(40);
  source.SetToggle(true);
  Slider copy;
  copy.CopyFrom(9, source);
  EXPECT_EQ(copy.minimum, -20);
  EXPECT_EQ(copy.count, 40);
  EXPECT_TRUE(copy.GetToggle());
}

// A slider 110 wide with a 10-wide thumb: a track of 100 over 10 steps.
struct SliderFixture {
  // Values start at 1 with a step of 1, so position p is reached through value p + 1. The thumb
  // needs its width and its place among the children before UpdateThumb, which derives the track
  // from both widths: 110 - 10 = 100.
  explicit SliderFixture(int32_t count = 10, int32_t position = 5) {
    slider = &widgets.Adopt(1, std::make_unique<Slider>());
    slider->SetType(kTypeSlider);
    slider->width = 110;
    slider->height = 20;
    thumb = &widgets.Make(2, kTypeImageButton);
    thumb->width = 10;
    thumb->height = 20;
    slider->AddChild(2);
    slider->SetCount(count);
    slider->MoveToValue(position + 1);
    slider->UpdateThumb();
  }
  // Owns both widgets; the two pointers below stay valid as long as the fixture does.
  OwnedWidgets widgets;
  Slider* slider = nullptr;
  WidgetBase* thumb = nullptr;
};

// The thumb's x is position * track / count, here 5 * 100 / 10 = 50. UpdateThumb returns true when
// it moves the thumb and false when the thumb is already in place, so callers can tell whether
// anything changed.
TEST(Slider, ThumbFollowsThePosition) {
  SliderFixture f;
  EXPECT_EQ(f.thumb->x, 50);
  EXPECT_NE(f.thumb->propertyMask & 0x2000, 0u);
  EXPECT_FALSE(f.slider->UpdateThumb());  // already there

  SliderFixture none(0, 0);  // no steps: the middle of the track
  EXPECT_EQ(none.thumb->x, 50);

  SliderFixture huge(1 << 30, 0);  // position x track overflows 32 bits
  // The target is beyond the last position, so the slider stops at 1 << 30. Times a track of 100
  // that is about 1.07e11, which needs a 64-bit product to come out at 100.
  huge.slider->MoveToValue(INT32_MAX);
  EXPECT_TRUE(huge.slider->UpdateThumb());
  EXPECT_EQ(huge.thumb->x, 100);
}

// The thumb starts at 50 to 60. A press at 20 leaves it at 10 to 20 and one at 80 at 70 to 80, so
// its right edge meets the pointer in both. A press on the thumb changes no position, and one past
// the track ends at the last.
TEST(Slider, PressesStepTowardThePointer) {
  struct Case {
    const char* name;
    int32_t x;
    int32_t position;
  };
  const Case cases[] = {
      {"before the thumb", 20, 1},
      {"on the thumb", 55, 5},
      {"after the thumb", 80, 7},
      {"past the track", 200, 10},
      {"at the start", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliderFixture f;
    f.slider->PointerDown(c.x, 5);
    EXPECT_EQ(f.slider->position, c.position);
    // PointerDown moves the thumb itself, without a separate UpdateThumb; with a track of 100 over
    // 10 steps, each position is worth 10 pixels.
    EXPECT_EQ(f.thumb->x, c.position * 10);
    EXPECT_NE(f.slider->sliderState & Slider::kHeld, 0u);
    EXPECT_NE(f.thumb->flags & 0x0400, 0u);
    f.slider->PointerUp(c.x, 5);
    EXPECT_EQ(f.slider->sliderState & Slider::kHeld, 0u);
    // -1 stands for no press in progress.
    EXPECT_EQ(f.slider->pressPos, -1);
  }
}

TEST(Slider, DegenerateTracksEndCleanly) {
  SliderFixture none(0, 0);
  none.slider->PointerDown(90, 0);  // no steps: nothing to divide by
  EXPECT_EQ(none.slider->position, 0);

  SliderFixture wide(10, 5);
  wide.thumb->width = 200;  // a thumb wider than the slider: no track
  EXPECT_FALSE(wide.slider->UpdateThumb());
  // Nothing is expected of the position here; the press has to return although the track would be
  // 110 - 200 = -90 long.
  wide.slider->PointerDown(5, 0);

  Slider alone;  // no thumb at all
  EXPECT_FALSE(alone.UpdateThumb());
  alone.PointerDown(5, 5);
  EXPECT_EQ(alone.position, 0);
}

// The split lies at length * value / maximum, cut to whole pixels: 100 * 50 / 99 is 50.5, so 50.
// Values outside the range count as its ends, -5 as empty and 150 as full. Reversed bars fill from
// the right, so an empty one has its zero-wide filled part at 100.
TEST(Progress, SplitsTheAreaAtTheValue) {
  struct Case {
    const char* name;
    int32_t value, maximum;
    bool reversed;
    ScreenRect filled, rest;
  };
  const Case cases[] = {
      {"half", 50, 99, false, {0, 0, 50, 10}, {50, 0, 100, 10}},
      {"half reversed", 50, 99, true, {50, 0, 100, 10}, {0, 0, 50, 10}},
      {"empty", 0, 99, false, {0, 0, 0, 10}, {0, 0, 100, 10}},
      {"empty reversed", -5, 99, true, {100, 0, 100, 10}, {0, 0, 100, 10}},
      {"full", 99, 99, false, {0, 0, 100, 10}, {100, 0, 100, 10}},
      {"full reversed", 150, 99, true, {0, 0, 100, 10}, {0, 0, 0, 10}},
      {"length x value past 32 bits", 1 << 30, INT32_MAX, false, {0, 0, 50, 10}, {50, 0, 100, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgressParts p = SplitProgress({0, 0, 100, 10}, c.value, c.maximum, c.reversed, false);
    EXPECT_EQ(p.filled.left, c.filled.left);
    EXPECT_EQ(p.filled.right, c.filled.right);
    EXPECT_EQ(p.rest.left, c.rest.left);
    EXPECT_EQ(p.rest.right, c.rest.right);
    EXPECT_EQ(p.filled.top, 0);
    EXPECT_EQ(p.filled.bottom, 10);
  }
  // The last argument makes the bar vertical: the height is split, with the filled part on top.
  const ProgressParts down = SplitProgress({0, 0, 10, 100}, 50, 99, false, true);
  EXPECT_EQ(down.filled.bottom, 50);
  EXPECT_EQ(down.rest.top, 50);
}

// The bar keeps its default limit of 99, so 50 fills half of the 100 pixels, from x = 10 to 60. At
// 0 and at 99 one of the two parts has no width and is left out, which is why one rectangle is
// expected there instead of two.
TEST(Progress, DrawsTheFilledPartAndTheRest) {
  Progress bar;
  bar.SetColor(0xFF00FF00);
  bar.SetColor2(0xFF808080);
  const ScreenRect area{10, 20, 110, 30};
  const ScreenRect clip{0, 0, 200, 200};
  struct Case {
    int32_t value;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {50,
       {"FillRect 10,20,60,30 fill=FF00FF00 width=0 border=00000000 clip=0,0,200,200 edges=TBLR",
        "FillRect 60,20,110,30 fill=FF808080 width=0 border=00000000 clip=0,0,200,200 edges=TBLR"}},
      {0, {"FillRect 10,20,110,30 fill=FF808080 width=0 border=00000000 clip=0,0,200,200 edges=TBLR"}},
      {99, {"FillRect 10,20,110,30 fill=FF00FF00 width=0 border=00000000 clip=0,0,200,200 edges=TBLR"}},
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    bar.SetValue(c.value, false);
    bar.Draw(painter, area, clip);
    EXPECT_EQ(painter.Lines("FillRect"), c.lines) << c.value;
  }
  bar.SetLimit(0);  // refused
  EXPECT_EQ(bar.GetLimit(), 99);
  bar.SetToggle(true);
  EXPECT_TRUE(bar.GetToggle());
}

// Every 60 positions one channel climbs or falls by 255 while the other two hold. Position 30 is
// halfway up for green, 127; at 359, one position short of red again, blue still has about 255 /
// 60 = 4.
TEST(Hue, ColourOfThePosition) {
  struct Case {
    int32_t position;
    int32_t r, g, b;
  };
  const Case cases[] = {
      {0, 255, 0, 0}, {30, 255, 127, 0}, {60, 255, 255, 0}, {90, 128, 255, 0},
      {180, 0, 255, 255}, {300, 255, 0, 255}, {359, 255, 0, 4},
  };
  for (const Case& c : cases) {
    Hue hue;
    hue.MoveToValue(c.position + 1);
    ASSERT_EQ(hue.position, c.position);
    EXPECT_EQ(hue.red, c.r) << c.position;
    EXPECT_EQ(hue.green, c.g) << c.position;
    EXPECT_EQ(hue.blue, c.b) << c.position;
  }
}

std::vector<std::string> TableOf(const ColorPicker& picker) {
  std::vector<std::string> out;
  for (const ColourEntry& e : picker.table) {
    out.push_back(std::to_string(e.red) + "," + std::to_string(e.green) + "," + std::to_string(e.blue));
  }
  return out;
}

// SetSize builds the table, one entry per pixel of width. Hue shares the width among six sections:
// 13 / 6 gives two entries each, and the one left over repeats the twelfth; a width of 5 gives
// sections of no entries, so everything stays red. Brightness entry i is 255 * i / width, so at
// width 4 the last is 191 and full white is not reached.
TEST(ColorPickers, TablesAtSeveralWidths) {
  struct Case {
    const char* name;
    std::unique_ptr<ColorPicker> picker;
    int32_t width;
    std::vector<std::string> table;
  };
  // The brightness has to be set before SetSize computes the table. At 50 the first entry is 255 *
  // 50 / 100 = 127, and entry i lies 127 * i / 4 below it: 127, 96, 64, 32.
  auto saturation = std::make_unique<Saturation>();
  saturation->brightness = 50;
  Case cases[] = {
      {"hue of 12",
       std::make_unique<Hue>(),
       12,
       {"255,0,0", "255,127,0", "255,127,0", "128,127,0", "128,127,0", "128,127,127", "128,255,127", "128,128,127",
        "0,128,127", "127,128,127", "127,128,255", "127,128,128"}},
      {"hue of 13 repeats its last entry",
       std::make_unique<Hue>(),
       13,
       {"255,0,0", "255,127,0", "255,127,0", "128,127,0", "128,127,0", "128,127,127", "128,255,127", "128,128,127",
        "0,128,127", "127,128,127", "127,128,255", "127,128,128", "127,128,128"}},
      {"hue shorter than six", std::make_unique<Hue>(), 5, {"255,0,0", "255,0,0", "255,0,0", "255,0,0", "255,0,0"}},
      {"saturation at half brightness", std::move(saturation), 4, {"127,127,127", "96,96,96", "64,64,64", "32,32,32"}},
      {"brightness", std::make_unique<Brightness>(), 4, {"0,0,0", "63,63,63", "127,127,127", "191,191,191"}},
      {"no width", std::make_unique<Brightness>(), 0, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.picker->SetSize(PackSize(c.width, 10), true);
    EXPECT_EQ(c.picker->entries, c.width);
    EXPECT_EQ(TableOf(*c.picker), c.table);
  }
}

// The area is 20 wide but the table has 4 entries, so drawing stops at x = 16, well before the
// right inset at 28. Each entry is one pixel wide and is not stretched to the area.
TEST(ColorPickers, DrawOneLinePerEntryInsideTheThumbInsets) {
  OwnedWidgets widgets;
  auto& picker = widgets.Adopt(1, std::make_unique<Brightness>());
  WidgetBase& thumb = widgets.Make(2, kTypeImageButton);
  thumb.width = 8;
  thumb.height = 4;
  picker.AddChild(2);
  picker.SetSize(PackSize(4, 10), true);
  RecordingPainter painter;
  picker.Draw(painter, {10, 0, 30, 10}, {0, 0, 100, 100});
  // From 10 + 8/4 while below 30 - 2 and entries remain; rows inset by 4/4.
  const std::vector<std::string> expected = {
      "FillRect 12,1,13,9 fill=FF000000 width=0 border=00000000 clip=0,0,100,100 edges=TBLR",
      "FillRect 13,1,14,9 fill=FF3F3F3F width=0 border=00000000 clip=0,0,100,100 edges=TBLR",
      "FillRect 14,1,15,9 fill=FF7F7F7F width=0 border=00000000 clip=0,0,100,100 edges=TBLR",
      "FillRect 15,1,16,9 fill=FFBFBFBF width=0 border=00000000 clip=0,0,100,100 edges=TBLR",
  };
  EXPECT_EQ(painter.Lines("FillRect"), expected);
}

// The width becomes 20 - 60 - 60 = -100. The entry count must stop at 0, since a negative count
// turned into a container size would ask for a huge table.
TEST(ColorPickers, MarginsWiderThanTheWidgetLeaveAnEmptyTable) {
  Hue hue;
  hue.marginLeft = 60;
  hue.marginRight = 60;
  hue.SetSize(PackSize(20, 10), true);
  EXPECT_LT(hue.width, 0);
  EXPECT_EQ(hue.entries, 0);
  EXPECT_TRUE(hue.table.empty());
  RecordingPainter painter;
  hue.Draw(painter, {0, 0, 20, 10}, {0, 0, 100, 100});
  EXPECT_TRUE(painter.Lines("FillRect").empty());
}

} // namespace
} // namespace ostrellib::ui::testing
