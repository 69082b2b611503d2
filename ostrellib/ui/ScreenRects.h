// The rectangle helpers of the engine's frame and map drawing.
#pragma once

#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::ui {

// Strict overlap of two screen rectangles: b.left < a.right, b.top <
// a.bottom, a.left < b.right and a.top < b.bottom.
bool RectOverlaps(const ScreenRect& a, const ScreenRect& b);
// a becomes the intersection: the larger left and top, the smaller right and bottom.
void RectIntersectInPlace(ScreenRect& a, const ScreenRect& b);

}  // namespace ostrellib::ui
