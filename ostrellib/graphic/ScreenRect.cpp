/*
 * Boxes overlap when, on both axes, each widened box starts before the other one ends.
 */
#include "ostrellib/graphic/ScreenRect.h"

bool RectsOverlapWithMargins(const ScreenRect& a, int32_t ha, int32_t va, const ScreenRect& b, int32_t hb,
                             int32_t vb) {
  return int64_t{b.left} - hb < int64_t{a.right} + ha && int64_t{b.top} - vb < int64_t{a.bottom} + va &&
         int64_t{b.right} + hb > int64_t{a.left} - ha && int64_t{b.bottom} + vb > int64_t{a.top} - va;
}
