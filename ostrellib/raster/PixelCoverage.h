// Which pixels of a frame are already painted, a bit each, for drawing
// opaque paints last to first: a pixel takes the paint of the last shape
// that covers it, so once it is painted nothing drawn before may change it.
// A map seen from afar draws its roads many deep; drawn last to first, each
// pixel is written once, and a road whose whole box is covered already is
// not worked out at all.
//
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
  // Sizes the bits for a width x height frame; all are clear after.
  void Reset(int32_t width, int32_t height) {
    // A word more per row, so that 64 bits from any pixel lie in the row.
    const size_t stride = static_cast<size_t>(std::max(width, 0) + 63) / 64 + 1;
    const size_t rows = static_cast<size_t>(std::max(height, 0));
    if (stride != stride_ || rows != rows_) {
      stride_ = stride;
      rows_ = rows;
      bits_.assign(stride_ * rows_, 0);
      firstRow_ = rows_;
      lastRow_ = 0;
    }
  }

  // Whether the box (inside the frame) holds a pixel and every pixel of it
  // is painted.
  bool Covers(const ScreenRect& box) const {
    if (box.left >= box.right || box.top >= box.bottom) {
      return false;
    }
    if (box.right - box.left <= 64) {
      const uint64_t all = Ones(box.right - box.left);
      for (int32_t y = box.top; y < box.bottom; ++y) {
        if ((Bits(y, box.left) & all) != all) {
          return false;
        }
      }
      return true;
    }
    for (int32_t y = box.top; y < box.bottom; ++y) {
      const uint64_t* row = bits_.data() + static_cast<size_t>(y) * stride_;
      for (int32_t x = box.left; x < box.right;) {
        const int32_t bit = x & 63;
        const int32_t count = std::min(64 - bit, box.right - x);
        const uint64_t range = Ones(count) << bit;
        if ((row[x >> 6] & range) != range) {
          return false;
        }
        x += count;
      }
    }
    return true;
  }

  // Marks [x0, x1) of row y (inside the frame) painted, first calling
  // span(y, a, b) for each run of it that was not: the runs that the paint
  // still shows in.
  template <typename Span>
  void Take(int32_t y, int32_t x0, int32_t x1, Span& span) {
    if (x0 >= x1) {
      return;
    }
    const size_t r = static_cast<size_t>(y);
    firstRow_ = std::min(firstRow_, r);
    lastRow_ = std::max(lastRow_, r);
    uint64_t* row = bits_.data() + r * stride_;
    // A run that ends at a word's end may go on in the next word.
    int32_t start = 0;
    int32_t end = 0;
    for (int32_t x = x0; x < x1;) {
      const int32_t bit = x & 63;
      const int32_t count = std::min(64 - bit, x1 - x);
      const uint64_t range = Ones(count) << bit;
      uint64_t& word = row[x >> 6];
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

  // The 64 pixels of row y from x (inside the frame) as bits, pixel x the
  // lowest; those past the frame's width are clear.
  uint64_t Bits(int32_t y, int32_t x) const {
    const uint64_t* word = bits_.data() + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x >> 6);
    const int shift = x & 63;
    // The next word's part in two shifts, so that none is by 64.
    return (word[0] >> shift) | ((word[1] << 1) << (63 - shift));
  }

  // Marks painted the pixels of row y from x whose bits are set (pixel x
  // the lowest; none past the frame's width). Clear leaves these rows to
  // the caller's Cleared.
  void Mark(int32_t y, int32_t x, uint64_t bits) {
    uint64_t* word = bits_.data() + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x >> 6);
    const int shift = x & 63;
    word[0] |= bits << shift;
    word[1] |= (bits >> 1) >> (63 - shift);
  }

  // Has Clear clear rows [top, bottom) as well (those Mark marked).
  void Cleared(int32_t top, int32_t bottom) {
    if (top < bottom) {
      firstRow_ = std::min(firstRow_, static_cast<size_t>(top));
      lastRow_ = std::max(lastRow_, static_cast<size_t>(bottom - 1));
    }
  }

  // Clears every bit that Take set, and the rows given to Cleared.
  void Clear() {
    if (firstRow_ <= lastRow_ && lastRow_ < rows_) {
      std::fill(bits_.begin() + static_cast<std::ptrdiff_t>(firstRow_ * stride_),
                bits_.begin() + static_cast<std::ptrdiff_t>((lastRow_ + 1) * stride_), 0);
    }
    firstRow_ = rows_;
    lastRow_ = 0;
  }

private:
  // The n lowest bits, 0 <= n <= 64.
  static uint64_t Ones(int32_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

  std::vector<uint64_t> bits_;  // row y, pixel x: bit x % 64 of word y * stride_ + x / 64
  size_t stride_ = 0;
  size_t rows_ = 0;
  size_t firstRow_ = 0;  // the rows Take marked
  size_t lastRow_ = 0;
};

} // namespace ostrellib::raster
