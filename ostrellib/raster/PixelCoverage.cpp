/*
 * Keeps one bit per pixel to tell which pixels have been taken, so that a caller can skip a
 * covered box or get back just the pixels that are new. The bits lie in columns 64 pixels wide,
 * each holding its rows one after another, so four rows of a column load as one vector. Reset
 * sizes the store, TakeBits marks pixels, Covers asks about them and Clear wipes the rows from
 * firstRow_ to lastRow_. With fourRows_ set, the AVX2 paths give the same answers as the scalar
 * loops.
 */
#include "ostrellib/raster/PixelCoverage.h"

#include "ostrellib/raster/ShapeBits.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LMV_COVERAGE_AVX2 1
#endif

namespace ostrellib::raster {
namespace {

#if defined(LMV_COVERAGE_AVX2)

// A column's words of rows y to y + 3 and the next column's, as the 64
// pixels of each row from the pixel `shift` into the column.
__attribute__((target("avx2"))) inline __m256i Bits4(const uint64_t* column, size_t next, int32_t y, int shift) {
  const __m128i right = _mm_cvtsi32_si128(shift);
  const __m128i left = _mm_cvtsi32_si128(63 - shift);
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + y));
  const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + next + static_cast<size_t>(y)));
  // With shift 10, bits 10 to 63 of this column become 0 to 53 and bits 0 to 9 of the next become
  // 54 to 63. With shift 0 the next column adds nothing.
  return _mm256_or_si256(_mm256_srl_epi64(here, right), _mm256_sll_epi64(_mm256_slli_epi64(after, 1), left));
}

__attribute__((target("avx2"))) bool CoversBits4(const uint64_t* column, size_t next, int32_t top, int32_t bottom,
                                                 int shift, uint64_t all) {
  const __m256i wanted = _mm256_set1_epi64x(static_cast<int64_t>(all));
  for (int32_t y = top; y < bottom; y += 4) {
    // Rows from bottom on count as covered.
    const __m256i beyond = _mm256_cmpgt_epi64(_mm256_set_epi64x(3, 2, 1, 0), _mm256_set1_epi64x(bottom - y - 1));
    const __m256i have = _mm256_or_si256(_mm256_and_si256(Bits4(column, next, y, shift), wanted), beyond);
    // True when no wanted bit is missing in any of the four rows. The last step may read up to
    // three rows past bottom, which the spare rows from Reset allow.
    if (!_mm256_testc_si256(have, wanted)) {
      return false;
    }
  }
  return true;
}

__attribute__((target("avx2"))) void TakeBits4(uint64_t* column, size_t next, int32_t top, size_t count, int shift,
                                               uint64_t* masks) {
  const __m128i right = _mm_cvtsi32_si128(shift);
  const __m128i left = _mm_cvtsi32_si128(63 - shift);
  // Works in whole fours: a count of 5 reads and writes masks[0] to masks[7], so the masks past
  // count must exist, and be zero to leave their rows unmarked.
  for (size_t i = 0; i < count; i += 4) {
    const int32_t y = top + static_cast<int32_t>(i);
    __m256i* mask = reinterpret_cast<__m256i*>(masks + i);
    const __m256i bits = _mm256_loadu_si256(mask);
    // The new pixels are worked out before the column is updated; afterwards every bit would look
    // taken.
    _mm256_storeu_si256(mask, _mm256_andnot_si256(Bits4(column, next, y, shift), bits));
    __m256i* here = reinterpret_cast<__m256i*>(column + y);
    __m256i* after = reinterpret_cast<__m256i*>(column + next + static_cast<size_t>(y));
    _mm256_storeu_si256(here, _mm256_or_si256(_mm256_loadu_si256(here), _mm256_sll_epi64(bits, right)));
    _mm256_storeu_si256(after, _mm256_or_si256(_mm256_loadu_si256(after),
                                               _mm256_srl_epi64(_mm256_srli_epi64(bits, 1), left)));
  }
}

#endif

} // namespace

bool PixelCoverage::FourRowsAvailable() { return ShapeBitsAvailable(); }

void PixelCoverage::Reset(int32_t width, int32_t height) {
  // Rounded up, plus a spare column so that a word's right-hand neighbour exists: width 100 gives
  // 2 + 1 = 3.
  const size_t columns = static_cast<size_t>(std::max(width, 0) + 63) / 64 + 1;
  const size_t rows = static_cast<size_t>(std::max(height, 0));
  // An unchanged size keeps the bits already set; Clear is what empties them.
  if (columns != columns_ || rows != rows_) {
    columns_ = columns;
    rows_ = rows;
    column_ = rows + 3;
    bits_.assign(columns_ * column_, 0);
    // First past last means that no row needs clearing.
    firstRow_ = rows_;
    lastRow_ = 0;
  }
}

// The box isn't clipped here and must lie within the area; an empty box counts as not covered.
bool PixelCoverage::Covers(const ScreenRect& box) const {
  if (box.left >= box.right || box.top >= box.bottom) {
    return false;
  }
  if (box.right - box.left <= 64) {
    const uint64_t all = Ones(box.right - box.left);
#if defined(LMV_COVERAGE_AVX2)
    if (fourRows_) {
      return CoversBits4(&Word(0, box.left), column_, box.top, box.bottom, box.left & 63, all);
    }
#endif
    for (int32_t y = box.top; y < box.bottom; ++y) {
      if ((Bits(y, box.left) & all) != all) {
        return false;
      }
    }
    return true;
  }
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (int32_t x = box.left; x < box.right;) {
      const int32_t bit = x & 63;
      // Splits a row at word borders: columns 50 to 199 are tested as 14, 64, 64 and 8 pixels.
      const int32_t count = std::min(64 - bit, box.right - x);
      const uint64_t range = Ones(count) << bit;
      if ((Word(y, x) & range) != range) {
        return false;
      }
      x += count;
    }
  }
  return true;
}

void PixelCoverage::TakeBits(int32_t top, size_t count, int32_t x, uint64_t* masks) {
  const int shift = x & 63;
  uint64_t* column = &Word(0, x);
#if defined(LMV_COVERAGE_AVX2)
  if (fourRows_) {
    TakeBits4(column, column_, top, count, shift, masks);
    Cleared(top, top + static_cast<int32_t>(count));
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) {
    const int32_t y = top + static_cast<int32_t>(i);
    const uint64_t bits = masks[i];
    masks[i] = bits & ~Bits(y, x);
    column[y] |= bits << shift;
    // Shifted in two steps because a single shift by 64, needed when shift is 0, is undefined in
    // C++.
    column[column_ + static_cast<size_t>(y)] |= (bits >> 1) >> (63 - shift);
  }
  Cleared(top, top + static_cast<int32_t>(count));
}

void PixelCoverage::Clear() {
  // The second test matters for a store of no rows, where first and last are both 0.
  if (firstRow_ <= lastRow_ && lastRow_ < rows_) {
    for (size_t c = 0; c < columns_; ++c) {
      const auto start = bits_.begin() + static_cast<std::ptrdiff_t>(c * column_);
      std::fill(start + static_cast<std::ptrdiff_t>(firstRow_), start + static_cast<std::ptrdiff_t>(lastRow_ + 1), 0);
    }
  }
  firstRow_ = rows_;
  lastRow_ = 0;
}

} // namespace ostrellib::raster
