#include "ostrellib/raster/DiscBits.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LMV_DISC_BITS_AVX2 1
#endif

namespace ostrellib::raster {

#if defined(LMV_DISC_BITS_AVX2)

namespace {

} // namespace

bool DiscBitsAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

// ceil(v) held to [lo, hi], per lane as 64 bits: truncated, plus one where
// that fell below.
__attribute__((target("avx2"))) inline __m256i CeilWithin4(__m256d v, __m256d lo, __m256d hi) {
  const __m256d held = _mm256_min_pd(_mm256_max_pd(v, lo), hi);
  const __m128i truncated = _mm256_cvttpd_epi32(held);
  const __m256d below = _mm256_cmp_pd(_mm256_cvtepi32_pd(truncated), held, _CMP_LT_OQ);
  return _mm256_sub_epi64(_mm256_cvtepi32_epi64(truncated), _mm256_castpd_si256(below));
}

// The same operations as FillDiscRows in the same order, each exactly
// rounded, so the same runs: dy from the row's centre, dx the root of
// r^2 - dy^2 held at 0 and up, the ends ceil(cx -+ dx - 0.5) held to the
// clip's columns. Four rows a lane each; a row's bits are those from x0
// up but not from x1 up, and a vector shift by 64 gives 0.
__attribute__((target("avx2"))) void OrDiscBits(Vec2 centre, double r, const ScreenRect& clip, int32_t left,
                                                int32_t top, uint64_t* masks) {
  if (!(r > 0) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || clip.left >= clip.right) {
    return;
  }
  int32_t ys = 0;
  int32_t ye = 0;
  if (!detail::RowRange(centre.y - r, centre.y + r, clip, ys, ye)) {
    return;
  }
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d cx = _mm256_set1_pd(centre.x);
  const __m256d cy = _mm256_set1_pd(centre.y);
  const __m256d rr = _mm256_set1_pd(r * r);
  const __m256d lo = _mm256_set1_pd(clip.left);
  const __m256d hi = _mm256_set1_pd(clip.right);
  const __m256i origin = _mm256_set1_epi64x(left);
  const __m256i ones = _mm256_set1_epi64x(-1);
  const __m256i lanes = _mm256_set_epi64x(3, 2, 1, 0);
  for (int32_t y = ys; y < ye; y += 4) {
    const __m256d row = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_set_epi32(y + 3, y + 2, y + 1, y)), half);
    const __m256d dy = _mm256_sub_pd(row, cy);
    const __m256d dx = _mm256_sqrt_pd(_mm256_max_pd(_mm256_sub_pd(rr, _mm256_mul_pd(dy, dy)), _mm256_setzero_pd()));
    const __m256i x0 = _mm256_sub_epi64(CeilWithin4(_mm256_sub_pd(_mm256_sub_pd(cx, dx), half), lo, hi), origin);
    const __m256i x1 = _mm256_sub_epi64(CeilWithin4(_mm256_sub_pd(_mm256_add_pd(cx, dx), half), lo, hi), origin);
    __m256i bits = _mm256_andnot_si256(_mm256_sllv_epi64(ones, x1), _mm256_sllv_epi64(ones, x0));
    // Rows from ye on take nothing.
    const __m256i inside = _mm256_cmpgt_epi64(_mm256_set1_epi64x(ye - y), lanes);
    bits = _mm256_and_si256(bits, inside);
    __m256i* target = reinterpret_cast<__m256i*>(masks + (y - top));
    _mm256_storeu_si256(target, _mm256_or_si256(_mm256_loadu_si256(target), bits));
  }
}

#else

bool DiscBitsAvailable() { return false; }

void OrDiscBits(Vec2, double, const ScreenRect&, int32_t, int32_t, uint64_t*) {}

#endif

} // namespace ostrellib::raster
