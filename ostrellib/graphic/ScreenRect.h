// A rectangle in screen pixels, and the overlap test of two boxes with
// margins that the mark layer uses to keep labels apart.
#pragma once

#include <cstdint>

struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Whether box a, widened by ha on the left and right and by va at the top and
// bottom, overlaps box b widened by hb and vb. Strict: touching edges do not
// overlap; negative margins shrink the boxes. The sums are formed in 64 bits,
// so boxes and margins near the ends of the 32-bit range compare correctly.
bool RectsOverlapWithMargins(const ScreenRect& a, int32_t ha, int32_t va, const ScreenRect& b, int32_t hb,
                             int32_t vb);
