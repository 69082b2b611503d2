// Which pixels of a frame are already painted, a bit each, for drawing
// opaque paints last to first: a pixel takes the paint of the last shape
// that covers it, so once it is painted nothing drawn before may change it.
// A map seen from afar draws its roads many deep; drawn last to first, each
// pixel is written once, and a road whose whole box is covered already is
// not worked out at all.
//
// The bits are kept by columns of 64 pixels, a word per row, so that the
// same word of consecutive rows lies together: a line's narrow box is
// tested and marked four rows at a time where the processor has AVX2.
// Every bit is clear between uses: Clear clears the rows that were marked.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::raster {

class PixelCoverage {
public:
  // Four rows at a time where the processor allows it, unless told not to
  // (tests of the other way).
  explicit PixelCoverage(bool fourRows = FourRowsAvailable()) : fourRows_(fourRows) {}

  // Sizes the bits for a width x height frame; all are clear after.
  void Reset(int32_t width, int32_t height);

  // Whether the box (inside the frame) holds a pixel and every pixel of it
  // is painted.
  bool Covers(const ScreenRect& box) const;

  // Marks [x0, x1) of row y (inside the frame) painted, first calling
  // span(y, a, b) for each run of it that was not: the runs that the paint
  // still shows in.
  template <typename Span>
  void Take(int32_t y, int32_t x0, int32_t x1, Span& span) {
    if (x0 >= x1) {
      return;
    }
    Cleared(y, y + 1);
    // A run that ends at a word's end may go on in the next word.
    int32_t start = 0;
    int32_t end = 0;
    for (int32_t x = x0; x < x1;) {
      const int32_t bit = x & 63;
      const int32_t count = std::min(64 - bit, x1 - x);
      const uint64_t range = Ones(count) << bit;
      uint64_t& word = Word(y, x);
      uint64_t open = range & ~word;
      word |= range;
      const int32_t base = x - bit;
      while (open != 0) {
        const int gap = std::countr_zero(open);
        const int length = std::countr_one(open >> gap);
        const int32_t a = base + gap;
        if (a == end && start < end) {
          end = a + length;
        } else {
          if (start < end) {
            span(y, start, end);
          }
          start = a;
          end = a + length;
        }
        open &= ~(Ones(length) << gap);
      }
      x += count;
    }
    if (start < end) {
      span(y, start, end);
    }
  }

  // For rows [top, top + count) (inside the frame) and their 64 pixels
  // from x: each row's masks[i] (pixel x its lowest bit, none past the
  // frame's width) marked painted, and masks[i] left with the bits that
  // were not. masks holds three rows more, all 0, for taking rows four at
  // a time; the rows need not be given to Cleared.
  void TakeBits(int32_t top, size_t count, int32_t x, uint64_t* masks);

  // The 64 pixels of row y from x (inside the frame) as bits, pixel x the
  // lowest; those past the frame's width are clear.
  uint64_t Bits(int32_t y, int32_t x) const {
    const uint64_t* word = &Word(y, x);
    const int shift = x & 63;
    // The next column's part in two shifts, so that none is by 64.
    return (word[0] >> shift) | ((word[column_] << 1) << (63 - shift));
  }

  // Has Clear clear rows [top, bottom) as well.
  void Cleared(int32_t top, int32_t bottom) {
    if (top < bottom) {
      firstRow_ = std::min(firstRow_, static_cast<size_t>(top));
      lastRow_ = std::max(lastRow_, static_cast<size_t>(bottom - 1));
    }
  }

  // Clears every row that was marked.
  void Clear();

private:
  // The n lowest bits, 0 <= n <= 64.
  static uint64_t Ones(int32_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

  uint64_t& Word(int32_t y, int32_t x) {
    return bits_[static_cast<size_t>(x >> 6) * column_ + static_cast<size_t>(y)];
  }
  const uint64_t& Word(int32_t y, int32_t x) const {
    return bits_[static_cast<size_t>(x >> 6) * column_ + static_cast<size_t>(y)];
  }

  static bool FourRowsAvailable();

  // Column c's word of row y at c * column_ + y. One column more than the
  // frame's, and three rows, so that 64 bits from any pixel, and four rows
  // from any row, lie in the bits.
  std::vector<uint64_t> bits_;
  bool fourRows_;
  size_t columns_ = 0;
  size_t column_ = 0;  // a column's words
  size_t rows_ = 0;
  size_t firstRow_ = 0;  // the rows marked
  size_t lastRow_ = 0;
};

} // namespace ostrellib::raster
