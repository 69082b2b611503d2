// The scale bar: its step table, its ticks, segments and labels as the
// recording painter logs them, a distance measured through the raster
// painter's projection, views that measure nothing; and the length and
// weight texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ostrellib/core/Translator.h"
#include "ostrellib/geomath/GeoDistance.h"
#include "ostrellib/raster/RasterPainter.h"
#include "ostrellib/ui/ScaleBar.h"
#include "ostrellib/ui/UnitFormat.h"
#include "ostrellib/ui/WidgetBase.h"
#include "tests/display/RecordingPainter.h"

namespace ostrellib::ui::testing {
namespace {

using display_testing::RecordingPainter;

// Longitudes count up from 180 degrees west, which puts Greenwich half a turn in.
constexpr int32_t kGreenwich = 180 * kGeoUnitsPerDegree;

// A longitude east of Greenwich on the equator whose distance from it
// truncates to `metres`.
int32_t LongitudeAt(int64_t metres) {
  const GeoPoint origin{kGreenwich, kGeoEquator};
  // Along the equator the distance grows with the offset up to half a turn, so a quarter turn is a
  // valid upper bound for the binary search. For 0 metres the search ends at offset 0, Greenwich
  // itself.
  int32_t low = 0;
  int32_t high = kGeoFullTurn / 4;
  while (low < high) {  // the first offset that reaches the distance
    const int32_t mid = low + (high - low) / 2;
    if (GreatCircleDistance(origin, GeoPoint{kGreenwich + mid, kGeoEquator}) < static_cast<double>(metres)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  const int32_t lon = kGreenwich + low;
  // A map unit is about a quarter metre here, so the first offset to reach the distance overshoots
  // by less than a metre and truncates back to it. The check guards every test that builds on this
  // helper.
  EXPECT_EQ(static_cast<int64_t>(GreatCircleDistance(origin, GeoPoint{lon, kGeoEquator})), metres);
  return lon;
}

// A recording painter whose two projected points lie `metres` apart.
RecordingPainter PainterMeasuring(int64_t metres, int32_t fontHeight = 16) {
  RecordingPainter painter;
  // The scripted values are handed out in call order: the first projected point is Greenwich and
  // the second lies east of it. Vertical bars use the same pair, since only the distance between
  // the points matters.
  painter.Script("ScreenToMap.lon", {kGreenwich, LongitudeAt(metres)});
  painter.Script("ScreenToMap.lat", {kGeoEquator, kGeoEquator});
  painter.SetDefault("FontHeight", fontHeight);
  return painter;
}

std::vector<std::string> Drawn(const RecordingPainter& painter) {
  std::vector<std::string> out;
  // Log order is kept, so comparing the result also checks which shape is painted over which.
  // rfind with position 0 matches only at the start of the line.
  for (const std::string& line : painter.Log()) {
    if (line.rfind("FillRect", 0) == 0 || line.rfind("DrawText", 0) == 0) out.push_back(line);
  }
  return out;
}

// A scale-bar widget with its font and colours.
struct BarWidget : WidgetBase {
  BarWidget() {
    SetType(kTypeScaleBar);
    SetFont(0xFF837700);
    SetColor(0xFF00FF00);   // inner boxes of odd segments
    SetColor2(0xFF000000);  // ticks and segment boxes
  }
};

// Pairs such as 149 and 150 sit on either side of a threshold. The two tables differ in places:
// 600 gives 50 horizontally but 100 vertically, and 11499 gives 1000 against 2000.
TEST(ScaleBar, StepTableBounds) {
  struct Case {
    int64_t d;
    uint32_t horizontal;
    uint32_t vertical;
  };
  const Case cases[] = {
      {0, 10, 10},           {149, 10, 10},         {150, 25, 25},          {599, 50, 50},
      {600, 50, 100},        {649, 50, 100},        {650, 100, 100},        {11499, 1000, 2000},
      {2999999, 250000, 250000}, {3000000, 500000, 500000}, {4000000000, 500000, 10},  // a vertical d past 2^31 is negative
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HorizontalScaleStep(static_cast<uint32_t>(c.d)), c.horizontal) << c.d;
    // The double cast wraps the value on purpose: 4000000000 becomes -294967296, which falls into
    // the smallest vertical step, 10.
    EXPECT_EQ(VerticalScaleStep(static_cast<int32_t>(static_cast<uint32_t>(c.d))), c.vertical) << c.d;
  }
}

// A step of 100 over 1000 metres on a 480 pixel screen gives a spacing of 480 * 100 / 1000 = 48.
// The bar spans x 10 to 210, so ticks stand at 10, 58, 106, 154 and 202, and the last one carries
// the unit instead of a number. Each tick follows its segment's boxes and so lies on top of them.
TEST(ScaleBar, TicksSegmentsAndLabelsInMetres) {
  RecordingPainter painter = PainterMeasuring(1000);
  const BarWidget bar;
  DrawScaleBar(bar, painter, {10, 50, 210, 70}, {0, 0, 480, 272}, {480, 272, {0, 0, 480, 272}});
  const std::string tail = " width=0 border=00000000 clip=0,0,480,272 edges=TBLR";
  const std::string text = "font=FF837700 flags=40 clip=0,0,480,272";
  const std::vector<std::string> expected = {
      "DrawText 9,47 \"0\" " + text,
      "FillRect 10,66,58,70 fill=FF000000" + tail,
      "FillRect 10,61,11,70 fill=FF000000" + tail,
      "DrawText 57,47 \"100\" " + text,
      "FillRect 58,66,106,70 fill=FF000000" + tail,
      "FillRect 59,67,106,69 fill=FF00FF00" + tail,
      "FillRect 58,61,59,70 fill=FF000000" + tail,
      "DrawText 105,47 \"200\" " + text,
      "FillRect 106,66,154,70 fill=FF000000" + tail,
      "FillRect 106,61,107,70 fill=FF000000" + tail,
      "DrawText 153,47 \"300\" " + text,
      "FillRect 154,66,202,70 fill=FF000000" + tail,
      "FillRect 155,67,202,69 fill=FF00FF00" + tail,
      "FillRect 154,61,155,70 fill=FF000000" + tail,
      "DrawText 193,47 \"m\" " + text,
      "FillRect 202,61,203,70 fill=FF000000" + tail,
  };
  EXPECT_EQ(Drawn(painter), expected);
  EXPECT_EQ(painter.Lines("ScreenToMap"), (std::vector<std::string>{"ScreenToMap 0,0", "ScreenToMap 480,0"}));
}

// Spacing is 480 * 2000 / 20000 = 48, with the last tick at 192. The labels show the step divided
// by 1000, and the first starts at -1, outside the bar's area, without being clamped.
TEST(ScaleBar, KilometreStepsLabelInKilometres) {
  RecordingPainter painter = PainterMeasuring(20000, 30);  // step 2000, spacing 48
  const BarWidget bar;
  DrawScaleBar(bar, painter, {0, 0, 200, 40}, {0, 0, 480, 272}, {480, 272, {0, 0, 480, 272}});
  const std::vector<std::string> labels = painter.Lines("DrawText");
  const std::string text = " font=FF837700 flags=40 clip=0,0,480,272";
  EXPECT_EQ(labels, (std::vector<std::string>{"DrawText -1,9 \"0\"" + text, "DrawText 47,9 \"2\"" + text,
                                              "DrawText 95,9 \"4\"" + text, "DrawText 143,9 \"6\"" + text,
                                              "DrawText 164,9 \"km\"" + text}));
}

// The taller area makes the bar vertical: the second projected point moves down the screen's
// height instead of across its width. Ticks stand at y 10, 58, 106, 154 and 202, so the first
// label lands at 10 - 10 = 0 and the unit at 202 - 42 = 160.
TEST(ScaleBar, VerticalBarsAndFontHeightsWithoutOffsets) {
  RecordingPainter painter = PainterMeasuring(1000, 58);  // nearest listed height: 60
  const BarWidget bar;
  DrawScaleBar(bar, painter, {5, 10, 25, 210}, {0, 0, 480, 480}, {272, 480, {0, 0, 272, 480}});
  EXPECT_EQ(painter.Lines("ScreenToMap"), (std::vector<std::string>{"ScreenToMap 0,0", "ScreenToMap 0,480"}));
  const std::string text = " font=FF837700 flags=40 clip=0,0,480,480";
  // Step 100 (1000 < 1400), spacing 48, five ticks; labels at y + (-10), the unit at y + (-42).
  EXPECT_EQ(painter.Lines("DrawText"), (std::vector<std::string>{"DrawText 16,0 \"0\"" + text,
                                                                 "DrawText 16,48 \"100\"" + text,
                                                                 "DrawText 16,96 \"200\"" + text,
                                                                 "DrawText 16,144 \"300\"" + text,
                                                                 "DrawText 16,160 \"m\"" + text}));
  EXPECT_EQ(painter.Lines("FillRect 5,10,14,11").size(), 1u);  // the first tick
}

// Each case leaves the distance, the tick spacing or the bar's length at zero. For the narrow
// step, 1 * 500000 / 3000000 truncates to a spacing of 0, from which no row of ticks can be laid
// out.
TEST(ScaleBar, ViewsThatMeasureNothingDrawNothing) {
  struct Case {
    const char* name;
    int64_t metres;
    uint32_t screenWidth;
    ScreenRect area;
  };
  const Case cases[] = {
      {"both points on one map point", 0, 480, {0, 0, 200, 20}},
      {"no screen yet", 1000, 0, {0, 0, 200, 20}},
      {"a step narrower than a pixel", 3000000, 1, {0, 0, 200, 20}},
      {"a vertical bar without a screen", 1000, 0, {0, 0, 20, 200}},
      {"no length", 1000, 480, {30, 0, 30, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPainter painter;
    // For 0 metres the painter stays unscripted, so both projections give the same default point.
    if (c.metres > 0) painter = PainterMeasuring(c.metres);
    const BarWidget bar;
    // The one size serves as width and height, so a 0 leaves vertical bars without a screen as
    // well.
    DrawScaleBar(bar, painter, c.area, {0, 0, 480, 272}, {c.screenWidth, c.screenWidth, {0, 0, 480, 272}});
    EXPECT_TRUE(Drawn(painter).empty());
  }
}

TEST(ScaleBar, MeasuresThroughTheRasterPainterProjection) {
  std::vector<uint16_t> frame(480 * 100, 0);
  raster::RasterPainter painter(nullptr, {});
  ASSERT_TRUE(painter.Attach(frame.data(), nullptr, 480, 100, 0));
  graphic::PainterView view;
  view.centre = GeoPoint{kGreenwich, kGeoEquator};
  view.unitsPerPixel = 8;
  view.viewRect = {0, 0, 480, 100};
  painter.SetView(0, view, 0, {0, 0, 480, 100});

  GeoPoint a;
  GeoPoint b;
  // These are the same two corners a horizontal bar projects, so the step and spacing worked out
  // below match the ones the bar uses.
  painter.ScreenToMap(a, 0, 0);
  painter.ScreenToMap(b, 480, 0);
  const auto d = static_cast<uint32_t>(GreatCircleDistance(a, b));
  // 480 pixels of 8 units, about a quarter metre each near the equator.
  EXPECT_NEAR(d, 480 * 8 * 111319.49 / kGeoUnitsPerDegree, 10);
  const uint32_t step = HorizontalScaleStep(d);
  const uint32_t spacing = 480 * step / d;

  BarWidget bar;
  // The frame starts as zeros and the widget's usual black would also be stored as 0, so a red
  // that becomes 0xF800 in 16-bit pixels makes the ticks visible.
  bar.SetColor2(0xFFFF0000);
  DrawScaleBar(bar, painter, {10, 50, 210, 70}, {0, 0, 480, 100}, {480, 100, {0, 0, 480, 100}});
  int ticks = 0;
  for (uint32_t x = 0; x < 200; x += spacing, ++ticks) {
    // Ticks begin 9 rows above the area's bottom, 70 - 9 = 61. The segment boxes start only at row
    // 66, so row 61 shows ticks alone.
    EXPECT_EQ(frame[61 * 480 + 10 + x], 0xF800) << x;  // the tick, in the border colour
    EXPECT_EQ(frame[60 * 480 + 10 + x], 0) << x;       // nothing above it
  }
  // The division rounds up: with a spacing of 48, 247 / 48 gives 5 positions within 200 pixels.
  EXPECT_EQ(ticks, static_cast<int>((200 + spacing - 1) / spacing));
}

TEST(UnitFormat, LengthsAndWeights) {
  // The expected unit texts hold only while no translator is installed, so the test stops here if
  // another one left its own behind.
  ASSERT_EQ(GetTranslator(), nullptr);
  Astring out;
  struct Case {
    const char* name;
    // Held as an own copy because all cases format into the same buffer, and a plain pointer could
    // show a later case's text.
    std::string text;
    const char* expected;
  };
  // Lengths come in millimetres and weights in kilograms. 1803 mm is 70.98 inches and reads 5'10",
  // so inches are cut, not rounded; 1000 kg is 2204.6 pounds and does round, to 2205. The largest
  // weight would pass the 32-bit range in pounds and stays at 2147483647.
  const Case cases[] = {
      {"1.5 t", FormatWeight(out, false, 1500, 2).c_str(), "1.5t"},
      {"2 t", FormatWeight(out, false, 2000, 2).c_str(), "2t"},
      {"20 t keeps its zero", FormatWeight(out, false, 20000, 0).c_str(), "20t"},
      {"3.25 t at precision 3", FormatWeight(out, false, 3250, 3).c_str(), "3.25t"},
      {"pounds", FormatWeight(out, true, 1000, 2).c_str(), "2205lb"},
      {"5 feet 10 inches", FormatLength(out, true, 1803, 2, false).c_str(), "5'10\""},
      {"metres", FormatLength(out, false, 4250, 2, false).c_str(), "4.25m"},
      {"metres without unit", FormatLength(out, false, 4250, 1, true).c_str(), "4.2"},
      {"huge weight in pounds", FormatWeight(out, true, INT32_MAX, 0).c_str(), "2147483647lb"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
  EXPECT_EQ(RoundHalfUp(2.5), 3.0);
  // Halves go towards positive infinity, unlike std::round, which would give -3 here.
  EXPECT_EQ(RoundHalfUp(-2.5), -2.0);
  EXPECT_EQ(RoundHalfUp(2.4999), 2.0);
}

} // namespace
} // namespace ostrellib::ui::testing
