/*
 * Draws a ruler whose ticks stand for round ground distances. DrawScaleBar measures the view in
 * metres, looks up a step for that distance, converts the step to pixels and walks the bar one
 * step at a time. Ruler does the painting for both orientations, while the two loops supply the
 * positions. Distances and positions are 64-bit until they reach the painter.
 */
#include "ostrellib/ui/ScaleBar.h"

#include <cmath>
#include <cstdlib>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Translator.h"
#include "ostrellib/geomath/GeoDistance.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/WidgetBase.h"

namespace ostrellib::ui {
namespace {

// Rows must stay in ascending order, as the first match wins. The two bounds can differ: 1400
// metres gives a step of 100 across but 250 down, because 1400 is not below the vertical bound of
// 1400.
struct StepRow {
  uint32_t step;
  uint32_t horizontalBelow;
  uint32_t verticalBelow;
};
// The first row whose bound exceeds the distance applies; past the last, 500 km.
constexpr StepRow kSteps[] = {
    {10, 150, 150},           {25, 300, 300},           {50, 650, 600},           {100, 1500, 1400},
    {250, 3250, 2900},        {500, 7500, 5500},        {1000, 11500, 11000},     {2000, 30000, 30000},
    {5000, 75000, 60000},     {10000, 155000, 150000},  {25000, 325000, 300000},  {50000, 600000, 600000},
    {100000, 1500000, 1500000}, {250000, 3000000, 3000000},
};
constexpr uint32_t kLastStep = 500000;

// Label offsets by font height; heights without a row take the nearest one's.
struct HorizontalOffsets {
  // The horizontal dy is subtracted, lifting the label above the bar, while the vertical offsets
  // are added and so are negative.
  int32_t fontHeight, numberDx, dy, unitDx, kilometreUnitDx;
};
constexpr HorizontalOffsets kHorizontalOffsets[] = {{16, -1, 14, -9, -15}, {30, -1, 22, -17, -28}};
struct VerticalOffsets {
  int32_t fontHeight, numberDy, unitDy;
};
constexpr VerticalOffsets kVerticalOffsets[] = {{16, -3, -12}, {30, -6, -21}, {60, -10, -42}};

// On a tie the earlier row stays: a font height of 23 is 7 away from both 16 and 30 and takes the
// row for 16.
template <typename Row, size_t N>
const Row& Nearest(const Row (&rows)[N], int32_t fontHeight) {
  const Row* best = &rows[0];
  for (const Row& row : rows) {
    if (std::llabs(int64_t{row.fontHeight} - fontHeight) < std::llabs(int64_t{best->fontHeight} - fontHeight)) {
      best = &row;
    }
  }
  return *best;
}

// Truncated metres between the map points under two screen points.
int64_t MeasureMetres(graphic::Painter& painter, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  GeoPoint a;
  GeoPoint b;
  painter.ScreenToMap(a, x0, y0);
  painter.ScreenToMap(b, x1, y1);
  const double metres = GreatCircleDistance(a, b);
  // Written as a negation so that NaN is caught too. A distance that does not fit 32 bits becomes
  // 0, for which the caller draws nothing.
  if (!(metres >= 0) || metres >= 4294967296.0) return 0;
  return static_cast<int64_t>(metres);
}

// Draws the ticks, segments and labels of one bar; the axis-specific parts
// are the callbacks.
class Ruler {
public:
  // Holds references to the painter and the clip, so it must not outlive them.
  Ruler(graphic::Painter& painter, const ScreenRect& clip, uint32_t font, uint32_t step, uint32_t tickColour,
        uint32_t oddColour)
      : painter_(painter), clip_(clip), font_(font), step_(step), tick_(tickColour), odd_(oddColour) {}

  void Box(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool odd) {
    painter_.FillRect(Clamp(x0), Clamp(y0), Clamp(x1), Clamp(y1), odd ? odd_ : tick_, 0, 0, clip_, true, true, true,
                      true);
  }
  void Number(int64_t x, int64_t y, int64_t tick) {
    const int64_t value = tick * step_;
    Astring label;
    // Steps from 1000 up are whole kilometres, so the division loses nothing: tick 3 of step 2000
    // reads 6.
    label.AppendInt(static_cast<int>(step_ >= 1000 ? value / 1000 : value));
    Label(x, y, label);
  }
  void Unit(int64_t x, int64_t y) {
    Label(x, y, Astring(UnitTextOf(step_ < 1000 ? UnitText::kMetres : UnitText::kKilometres)));
  }

private:
  // Positions far outside the screen are pinned to the 32-bit range instead of wrapping round to a
  // visible place.
  static int32_t Clamp(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }
  void Label(int64_t x, int64_t y, Astring text) {
    const char16_t* units = text.WStr();
    if (units == nullptr) return;
    int32_t length = 0;
    while (units[length] != 0) ++length;
    painter_.DrawText(Clamp(x), Clamp(y), units, length, font_, 64, clip_);
  }

  graphic::Painter& painter_;
  const ScreenRect& clip_;
  uint32_t font_;
  uint64_t step_;
  uint32_t tick_;
  uint32_t odd_;
};

// The steps needed to reach the length: the smallest n with n x spacing >= length.
int64_t TickCount(int64_t length, int64_t spacing) { return (length + spacing - 1) / spacing; }

} // namespace

uint32_t HorizontalScaleStep(uint32_t d) {
  for (const StepRow& row : kSteps) {
    if (d < row.horizontalBelow) return row.step;
  }
  return kLastStep;
}

uint32_t VerticalScaleStep(int32_t d) {
  for (const StepRow& row : kSteps) {
    if (int64_t{d} < int64_t{row.verticalBelow}) return row.step;
  }
  return kLastStep;
}

void DrawScaleBar(const WidgetBase& widget, graphic::Painter& painter, const ScreenRect& area,
                  const ScreenRect& clip, const ScaleBarView& view) {
  const uint32_t font = widget.GetFont();
  const int32_t fontHeight = painter.FontHeight(font);
  const int64_t left = area.left;
  const int64_t top = area.top;

  if (area.right > area.bottom) {
    const auto d = static_cast<uint32_t>(MeasureMetres(painter, view.view.left, 0, view.view.right, 0));
    if (d == 0) return;
    const uint32_t step = HorizontalScaleStep(d);
    // Pixels per step. A screen width of 800, 1400 metres and a step of 100 give 57 pixels; the
    // product is taken in 64 bits because it can exceed 32.
    const int64_t spacing = static_cast<int64_t>(uint64_t{view.screenWidth} * step / d);
    const int64_t length = int64_t{area.right} - area.left;
    // A spacing of 0 would divide by zero in TickCount and keep the loop below from advancing.
    if (spacing <= 0 || length <= 0) return;
    // Equals the number of passes of the loop. A bar of 200 pixels with a spacing of 57 has 4
    // ticks, at 0, 57, 114 and 171: the first three are numbered and the last carries the unit.
    const int64_t count = TickCount(length, spacing);
    const HorizontalOffsets& o = Nearest(kHorizontalOffsets, fontHeight);
    const int64_t unitDx = step >= 1000 ? o.kilometreUnitDx : o.unitDx;
    const int64_t y = int64_t{area.bottom} - 9;
    Ruler ruler(painter, clip, font, step, widget.GetStateColor2(), widget.GetStateColor());
    for (int64_t i = 0, x = 0; x < length; ++i, x += spacing) {
      if (i < count - 1) {
        // With more than six ticks only every other one is numbered, which leaves the labels room.
        if (count <= 6 || i % 2 == 0) ruler.Number(left + x + o.numberDx, y - o.dy, i);
        ruler.Box(left + x, y + 5, left + x + spacing, y + 9, false);
        // Painted over the segment just drawn and smaller than it, so odd segments show the second
        // colour inside a border of the tick colour.
        if (i % 2 == 1) ruler.Box(left + x + 1, y + 6, left + x + spacing, y + 8, true);
      } else {
        ruler.Unit(left + x + unitDx, y - o.dy);
      }
      ruler.Box(left + x, y, left + x + 1, y + 9, false);
    }
    return;
  }

  // A distance above INT32_MAX turns negative here; it picks the smallest step, the spacing comes
  // out as 0 or less, and nothing is drawn.
  const auto d = static_cast<int32_t>(static_cast<uint32_t>(MeasureMetres(painter, 0, view.view.top, 0, view.view.bottom)));
  if (d == 0) return;
  const uint32_t step = VerticalScaleStep(d);
  const int64_t spacing = int64_t{view.screenHeight} * step / d;
  const int64_t length = int64_t{area.bottom} - area.top;
  if (spacing <= 0 || length <= 0) return;
  const int64_t count = TickCount(length, spacing);
  const VerticalOffsets& o = Nearest(kVerticalOffsets, fontHeight);
  Ruler ruler(painter, clip, font, step, widget.GetStateColor2(), widget.GetStateColor());
  // Distances count downwards from the top edge, with the labels to the right of the bar; numbers
  // thin out from six ticks here, one sooner than across.
  for (int64_t i = 0, y = 0; y < length; ++i, y += spacing) {
    if (i < count - 1) {
      if (count <= 5 || i % 2 == 0) ruler.Number(left + 11, top + y + o.numberDy, i);
      // Reaches one pixel into the next segment, so the border closes below an odd segment's inner
      // strip.
      ruler.Box(left, top + y, left + 4, top + y + spacing + 1, false);
      if (i % 2 == 1) ruler.Box(left + 1, top + y + 1, left + 3, top + y + spacing, true);
    } else {
      ruler.Unit(left + 11, top + y + o.unitDy);
    }
    ruler.Box(left, top + y, left + 9, top + y + 1, false);
  }
}

} // namespace ostrellib::ui
