// Laying a screen of widgets out: the scale between the design screen and
// the real screen, the layout of a whole screen, and a widget's rectangle
// inside its parent's at drawing and hit-testing time. The recursive
// operations themselves are WidgetBase's Measure, Arrange, Place and SetSize
// (containers replace them and use the helpers of WidgetBase).
//
// Children and companions are ids resolved through the current widget
// lookup; one that does not resolve, is not shown or is hidden is skipped.
// Each pass (measuring, arranging, placing) visits a widget once, so records
// whose children or companions name an ancestor still end.
#pragma once

#include <cstdint>

namespace ostrellib::ui {

class WidgetBase;

struct Scale {
  float x = 1.0f;
  float y = 1.0f;
};

// The design size (width low 16 bits, height high 16 bits) is the landscape
// one when width > height, else the portrait one. A design size of 0 in an
// axis gives scale 1 there.
Scale ComputeScreenScale(uint32_t screenWidth, uint32_t screenHeight, uint32_t landscapeDesign,
                         uint32_t portraitDesign);
// The scale of the real screen (WidgetEnvironment.h) under the current lookup.
Scale ScreenScale();
// Measures, sizes and places a screen's tree; marks the root for redraw.
void LayoutScreen(WidgetBase& root, bool keepRootSize);

struct WidgetRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// The widget's rectangle inside its parent's (left, top, width, height).
WidgetRect ComputeRect(const WidgetBase& w, int32_t parentLeft, int32_t parentTop, int32_t parentWidth,
                       int32_t parentHeight);

// The widget of an id that layout and drawing take part in: resolved, shown
// and not hidden; null otherwise.
WidgetBase* ResolveLaidOut(uint32_t id);

// Marks one pass of a layout operation over a tree: the first visit of a
// widget in the outermost pass returns true, every later one false.
class LayoutVisit {
public:
  enum Pass { kMeasure = 0, kArrange = 1, kPlace = 2 };
  LayoutVisit(Pass pass, const WidgetBase* widget);
  ~LayoutVisit();
  LayoutVisit(const LayoutVisit&) = delete;
  LayoutVisit& operator=(const LayoutVisit&) = delete;
  bool First() const { return first_; }

private:
  Pass pass_;
  bool outermost_;
  bool first_;
};

} // namespace ostrellib::ui
