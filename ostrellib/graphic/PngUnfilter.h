// PNG's row filters undone: a row's filtered bytes become its samples, given
// the previous row's samples (all zero above the first row) and the pixel's
// size in bytes (1 for the depths below 8 bits).
#pragma once

#include <cstddef>
#include <cstdint>

namespace png_rows {

enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Unfilters the n bytes of `row` in place by `filter` (kNone to kPaeth);
// `up` holds the previous row's n bytes, bpp is 1 to 4 and divides n.
void UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* up, size_t n, size_t bpp);

}  // namespace png_rows
