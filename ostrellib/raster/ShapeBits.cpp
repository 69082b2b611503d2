#include "ostrellib/raster/ShapeBits.h"

#include <cmath>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LMV_SHAPE_BITS_AVX2 1
#endif

namespace ostrellib::raster {

#if defined(LMV_SHAPE_BITS_AVX2)

namespace {

// ceil(v) held to [lo, hi], per lane as 64 bits: truncated, plus one where
// that fell below.
__attribute__((target("avx2"))) inline __m256i CeilWithin4(__m256d v, __m256d lo, __m256d hi) {
  const __m256d held = _mm256_min_pd(_mm256_max_pd(v, lo), hi);
  const __m128i truncated = _mm256_cvttpd_epi32(held);
  const __m256d below = _mm256_cmp_pd(_mm256_cvtepi32_pd(truncated), held, _CMP_LT_OQ);
  return _mm256_sub_epi64(_mm256_cvtepi32_epi64(truncated), _mm256_castpd_si256(below));
}

// Four rows from y: the bits [x0, x1) of each (ceil(from - 0.5) and
// ceil(to - 0.5) held to the clip), those from x0 up but not from x1 up (a
// vector shift by 64 gives 0), ORed into their masks; rows from ye on take
// none.
__attribute__((target("avx2"))) inline void OrRows(int32_t y, int32_t ye, __m256d from, __m256d to, __m256d lo,
                                                   __m256d hi, int32_t left, int32_t top, uint64_t* masks) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256i origin = _mm256_set1_epi64x(left);
  const __m256i ones = _mm256_set1_epi64x(-1);
  const __m256i x0 = _mm256_sub_epi64(CeilWithin4(_mm256_sub_pd(from, half), lo, hi), origin);
  const __m256i x1 = _mm256_sub_epi64(CeilWithin4(_mm256_sub_pd(to, half), lo, hi), origin);
  const __m256i inside = _mm256_cmpgt_epi64(_mm256_set1_epi64x(ye - y), _mm256_set_epi64x(3, 2, 1, 0));
  const __m256i bits = _mm256_and_si256(_mm256_andnot_si256(_mm256_sllv_epi64(ones, x1), _mm256_sllv_epi64(ones, x0)),
                                        inside);
  __m256i* target = reinterpret_cast<__m256i*>(masks + (y - top));
  _mm256_storeu_si256(target, _mm256_or_si256(_mm256_loadu_si256(target), bits));
}

__attribute__((target("avx2"))) inline __m256d RowCentres(int32_t y) {
  return _mm256_add_pd(_mm256_cvtepi32_pd(_mm_set_epi32(y + 3, y + 2, y + 1, y)), _mm256_set1_pd(0.5));
}

} // namespace

bool ShapeBitsAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

// The same operations as FillDiscRows in the same order, each exactly
// rounded, so the same runs: dy from the row's centre, dx the root of
// r^2 - dy^2 held at 0 and up, the ends ceil(cx -+ dx - 0.5) held to the
// clip's columns. Four rows a lane each; a row's bits are those from x0
// up but not from x1 up, and a vector shift by 64 gives 0.
__attribute__((target("avx2"))) void OrDiscBits(Vec2 centre, double r, const ScreenRect& clip, int32_t left,
                                                int32_t top, uint64_t* masks) {
  int32_t ys = 0;
  int32_t ye = 0;
  if (!detail::DiscRowRange(centre, r, clip, ys, ye)) {
    return;
  }
  const __m256d cx = _mm256_set1_pd(centre.x);
  const __m256d cy = _mm256_set1_pd(centre.y);
  const __m256d rr = _mm256_set1_pd(r * r);
  const __m256d lo = _mm256_set1_pd(clip.left);
  const __m256d hi = _mm256_set1_pd(clip.right);
  for (int32_t y = ys; y < ye; y += 4) {
    const __m256d dy = _mm256_sub_pd(RowCentres(y), cy);
    const __m256d dx = _mm256_sqrt_pd(_mm256_max_pd(_mm256_sub_pd(rr, _mm256_mul_pd(dy, dy)), _mm256_setzero_pd()));
    OrRows(y, ye, _mm256_sub_pd(cx, dx), _mm256_add_pd(cx, dx), lo, hi, left, top, masks);
  }
}

// FillConvex's rows: a row's x on each edge that crosses it (the edge's x
// plus the row centre times its slope), the least and the greatest taken
// in the edges' order as FillConvex takes them. With finite x everywhere a
// row without a run gives an empty one either way.
__attribute__((target("avx2"))) bool OrConvexBits(const Vec2* points, size_t count, const ScreenRect& clip,
                                                  int32_t left, int32_t top, uint64_t* masks) {
  detail::ConvexRows rows;
  if (!detail::SetUpConvex(points, count, clip, rows)) {
    return true;
  }
  for (size_t i = 0; i < rows.edgeCount; ++i) {
    if (!std::isfinite(rows.edges[i].x) || !std::isfinite(rows.edges[i].slope)) {
      return false;
    }
  }
  const __m256d lo = _mm256_set1_pd(clip.left);
  const __m256d hi = _mm256_set1_pd(clip.right);
  for (int32_t y = rows.ys; y < rows.ye; y += 4) {
    const __m256d centre = RowCentres(y);
    const __m128i row = _mm_set_epi32(y + 3, y + 2, y + 1, y);
    __m256d least = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    __m256d greatest = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    for (size_t i = 0; i < rows.edgeCount; ++i) {
      const detail::ConvexRows::Edge& edge = rows.edges[i];
      const __m256d x = _mm256_add_pd(_mm256_set1_pd(edge.x), _mm256_mul_pd(centre, _mm256_set1_pd(edge.slope)));
      // Crossed where the edge's upper corner's row <= y < its lower one's.
      const __m128i crossed =
          _mm_andnot_si128(_mm_cmpgt_epi32(_mm_set1_epi32(rows.cornerRows[edge.upper]), row),
                           _mm_cmpgt_epi32(_mm_set1_epi32(rows.cornerRows[edge.lower]), row));
      const __m256d lanes = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(crossed));
      least = _mm256_blendv_pd(least, _mm256_min_pd(x, least), lanes);
      greatest = _mm256_blendv_pd(greatest, _mm256_max_pd(x, greatest), lanes);
    }
    OrRows(y, rows.ye, least, greatest, lo, hi, left, top, masks);
  }
  return true;
}

#else

bool ShapeBitsAvailable() { return false; }

void OrDiscBits(Vec2, double, const ScreenRect&, int32_t, int32_t, uint64_t*) {}

bool OrConvexBits(const Vec2*, size_t, const ScreenRect&, int32_t, int32_t, uint64_t*) { return false; }

#endif

} // namespace ostrellib::raster
