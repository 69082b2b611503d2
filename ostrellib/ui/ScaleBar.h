// The map's scale bar (widget type 26): a ruler of alternating segments with
// distance labels that fit the map view's current scale. It measures the
// view's width (or height, for a vertical bar) on the ground through the
// painter's projection and the great-circle distance, picks a round step for
// that distance and draws one tick per step.
//
// A bar whose view measures 0 metres, or whose step spans no pixel (a screen
// size of 0 before the engine has a frame), draws nothing.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>

#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::graphic {
class Painter;
}

namespace ostrellib::ui {

class WidgetBase;

// What the bar reads of the map engine: the real screen in pixels and the
// view rectangle in screen pixels.
struct ScaleBarView {
  uint32_t screenWidth = 0;
  uint32_t screenHeight = 0;
  ScreenRect view;
};

// The tick step in metres for a measured distance d in metres.
uint32_t HorizontalScaleStep(uint32_t d);
uint32_t VerticalScaleStep(int32_t d);

// Draws the bar of the widget (its colours and font) into the area.
void DrawScaleBar(const WidgetBase& widget, graphic::Painter& painter, const ScreenRect& area,
                  const ScreenRect& clip, const ScaleBarView& view);

} // namespace ostrellib::ui
