#include "ostrellib/graphic/PngUnfilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace png_rows {
namespace {

// The Paeth predictor of left a, above b and upper left c, without branches:
// |p - a| = |b - c|, |p - b| = |a - c|, |p - c| = |a + b - 2c| for
// p = a + b - c; ties go to a, then b.
inline int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int nearer = pb < pa ? b : a;
  return pc < std::min(pa, pb) ? c : nearer;
}

// The filters that look left, a pixel at a time with the pixel's size known
// to the compiler: the pixel on the left and the one above it stay in
// registers instead of being read back from the row just written. The pixel
// before the first is all zero, which gives the first pixel PNG's rule.
template <size_t kBpp>
void UnfilterSub(uint8_t* row, const uint8_t*, size_t n) {
  uint8_t left[kBpp] = {};
  for (size_t i = 0; i < n; i += kBpp) {
    for (size_t k = 0; k < kBpp; ++k) {
      left[k] = static_cast<uint8_t>(row[i + k] + left[k]);
      row[i + k] = left[k];
    }
  }
}

template <size_t kBpp>
void UnfilterAverage(uint8_t* row, const uint8_t* up, size_t n) {
  uint32_t left[kBpp] = {};
  for (size_t i = 0; i < n; i += kBpp) {
    for (size_t k = 0; k < kBpp; ++k) {
      left[k] = (row[i + k] + ((left[k] + up[i + k]) >> 1)) & 0xFF;
      row[i + k] = static_cast<uint8_t>(left[k]);
    }
  }
}

template <size_t kBpp>
void UnfilterPaeth(uint8_t* row, const uint8_t* up, size_t n) {
  int left[kBpp] = {};
  int upLeft[kBpp] = {};
  for (size_t i = 0; i < n; i += kBpp) {
    for (size_t k = 0; k < kBpp; ++k) {
      const int above = up[i + k];
      left[k] = (row[i + k] + Paeth(left[k], above, upLeft[k])) & 0xFF;
      upLeft[k] = above;
      row[i + k] = static_cast<uint8_t>(left[k]);
    }
  }
}

#if defined(__SSE2__)
// Three and four byte pixels: one pixel's bytes as 16-bit lanes of one
// register, so that its channels are predicted together. Three bytes are
// put together in a register, not through memory: a wide load of narrower
// stores just made would wait for them.
template <size_t kBpp>
__m128i LoadPixel(const uint8_t* p) {
  uint32_t bytes = 0;
  if constexpr (kBpp == 4) {
    std::memcpy(&bytes, p, 4);
  } else {
    bytes = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  }
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), _mm_setzero_si128());
}

template <size_t kBpp>
void StorePixel(uint8_t* p, __m128i lanes) {
  const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
  if constexpr (kBpp == 4) {
    std::memcpy(p, &bytes, 4);
  } else {
    p[0] = static_cast<uint8_t>(bytes);
    p[1] = static_cast<uint8_t>(bytes >> 8);
    p[2] = static_cast<uint8_t>(bytes >> 16);
  }
}

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

template <size_t kBpp>
void UnfilterAverageWide(uint8_t* row, const uint8_t* up, size_t n) {
  const __m128i byteMask = _mm_set1_epi16(0xFF);
  __m128i left = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += kBpp) {
    const __m128i prediction = _mm_srli_epi16(_mm_add_epi16(left, LoadPixel<kBpp>(up + i)), 1);
    left = _mm_and_si128(_mm_add_epi16(LoadPixel<kBpp>(row + i), prediction), byteMask);
    StorePixel<kBpp>(row + i, left);
  }
}

template <size_t kBpp>
void UnfilterPaethWide(uint8_t* row, const uint8_t* up, size_t n) {
  const __m128i byteMask = _mm_set1_epi16(0xFF);
  __m128i left = _mm_setzero_si128();
  __m128i upLeft = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += kBpp) {
    const __m128i above = LoadPixel<kBpp>(up + i);
    const __m128i towardsLeft = _mm_sub_epi16(above, upLeft);  // p - a
    const __m128i towardsAbove = _mm_sub_epi16(left, upLeft);  // p - b
    const __m128i pc = Abs16(_mm_add_epi16(towardsLeft, towardsAbove));
    const __m128i pa = Abs16(towardsLeft);
    const __m128i pb = Abs16(towardsAbove);
    const __m128i nearer = Select(_mm_cmplt_epi16(pb, pa), above, left);
    const __m128i prediction = Select(_mm_cmplt_epi16(pc, _mm_min_epi16(pa, pb)), upLeft, nearer);
    left = _mm_and_si128(_mm_add_epi16(LoadPixel<kBpp>(row + i), prediction), byteMask);
    upLeft = above;
    StorePixel<kBpp>(row + i, left);
  }
}

template <size_t kBpp>
void UnfilterSubWide(uint8_t* row, const uint8_t*, size_t n) {
  __m128i left = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += kBpp) {
    left = _mm_add_epi8(LoadPixel<kBpp>(row + i), left);
    StorePixel<kBpp>(row + i, left);
  }
}
#endif

// The filters that look left, by filter (Sub, Average, Paeth) and pixel size.
using LeftFilter = void (*)(uint8_t*, const uint8_t*, size_t);
#if defined(__SSE2__)
constexpr LeftFilter kLeftFilters[3][4] = {
    {UnfilterSub<1>, UnfilterSub<2>, UnfilterSubWide<3>, UnfilterSubWide<4>},
    {UnfilterAverage<1>, UnfilterAverage<2>, UnfilterAverageWide<3>, UnfilterAverageWide<4>},
    {UnfilterPaeth<1>, UnfilterPaeth<2>, UnfilterPaethWide<3>, UnfilterPaethWide<4>}};
#else
constexpr LeftFilter kLeftFilters[3][4] = {
    {UnfilterSub<1>, UnfilterSub<2>, UnfilterSub<3>, UnfilterSub<4>},
    {UnfilterAverage<1>, UnfilterAverage<2>, UnfilterAverage<3>, UnfilterAverage<4>},
    {UnfilterPaeth<1>, UnfilterPaeth<2>, UnfilterPaeth<3>, UnfilterPaeth<4>}};
#endif

}  // namespace

void UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* up, size_t n, size_t bpp) {
  switch (filter) {
    case kUp:
      for (size_t i = 0; i < n; ++i) {
        row[i] = static_cast<uint8_t>(row[i] + up[i]);
      }
      return;
    case kSub:
    case kAverage:
    case kPaeth:
      return kLeftFilters[filter == kSub ? 0 : filter - kUp][std::clamp<size_t>(bpp, 1, 4) - 1](row, up, n);
    default:
      return;
  }
}

}  // namespace png_rows
