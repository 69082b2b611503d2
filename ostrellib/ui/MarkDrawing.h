// The last step of a map frame: the marks of the mark layer placed and
// drawn over the map. Marks are walked in the layer's level order, so a
// mark of a lower level is placed first and wins the place; a mark that
// does not fit the view or overlaps one placed before it is left out for
// the frame (its shown flag cleared), and a line label (a street name, a
// road shield) tries another place along its roads first. Labels of the
// farthest zoom layers are cut by level before any placement work. Marks
// of level 0 are drawn over the others without an overlap test; the
// selected mark, with its companion, and the cursor mark come last.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::graphic {
class Painter;
}

namespace ostrellib::ui {

class AmsBlok;
class MarkLayer;

// What the marks of one frame are placed and drawn in.
struct MarkFrame {
  graphic::Painter* painter = nullptr;
  MarkLayer* layer = nullptr;
  GeoRect visible;     // the visible map area, without margin
  ScreenRect screen;   // the view's rectangle on the screen
  ScreenRect clip;     // the frame's drawing clip
  int32_t zoomLayer = 0;
  // Answers whether a mark overlaps the marks placed before it; empty: the
  // layer (MarkLayer::Overlaps). A check can answer with another form of
  // the same rule and compare.
  std::function<bool(const AmsBlok*)> overlaps;
};

// Whether marks of a level are drawn at a zoom layer: numbered road labels
// (levels 82 to 90) and road names (92 to 101) only up to their layer.
bool LevelShownAtLayer(uint8_t level, int32_t zoomLayer);

// Places and draws the layer's marks; sets each mark's shown flag and
// screen point.
void DrawMapMarks(const MarkFrame& frame);

// Places a line label on the candidate point of its shown roads (inner
// vertices and segment midpoints inside the visible area) nearest to the
// centre of their bounds where the label fits the view and overlaps no mark
// placed before it. The winner becomes the label's position, screen point
// and placed entry; false (the label unchanged but for its screen point)
// when no candidate is acceptable or the centre lies outside the view.
bool PlaceLabelOnLine(const MarkFrame& frame, AmsBlok* label);

}  // namespace ostrellib::ui
