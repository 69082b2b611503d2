/*
 * Tests and intersects screen rectangles whose right and bottom edges lie outside them, so
 * rectangles that merely touch do not overlap.
 */
#include "ostrellib/ui/ScreenRects.h"

#include <algorithm>

namespace ostrellib::ui {

bool RectOverlaps(const ScreenRect& a, const ScreenRect& b) {
  return b.left < a.right && b.top < a.bottom && a.left < b.right && a.top < b.bottom;
}

void RectIntersectInPlace(ScreenRect& a, const ScreenRect& b) {
  // Disjoint inputs are not normalised: right can end up below left.
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
}

}  // namespace ostrellib::ui
