#include "ostrellib/raster/ShapeBits.h"

#include <algorithm>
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

// The same operations as SetUpConvex in the same order, each exactly
// rounded, on the four corners and the four edges from them at once: an
// edge's upper and lower corner, its slope and x at row 0, and whether it
// is level (then left out). A corner's row is FirstRowFrom's: ceil(y - 0.5)
// held to the rows is at most one off the first row whose centre lies at
// or below y (y - 0.5 rounds by far less than a row), and one step either
// way settles it on the exact test as FirstRowFrom's loops do.
__attribute__((target("avx2"))) bool SetUpQuad(const Vec2* corners, const ScreenRect& clip,
                                               detail::ConvexRows& out) {
  if (corners == nullptr || clip.left >= clip.right) {
    return false;
  }
  // (x0 y0 x1 y1) and (x2 y2 x3 y3) to (x0 x1 x2 x3) and (y0 y1 y2 y3).
  const __m256d first = _mm256_loadu_pd(&corners[0].x);
  const __m256d second = _mm256_loadu_pd(&corners[2].x);
  const __m256d ax = _mm256_permute4x64_pd(_mm256_unpacklo_pd(first, second), _MM_SHUFFLE(3, 1, 2, 0));
  const __m256d ay = _mm256_permute4x64_pd(_mm256_unpackhi_pd(first, second), _MM_SHUFFLE(3, 1, 2, 0));
  // v - v is 0 for a finite v, NaN otherwise.
  const __m256d zero = _mm256_setzero_pd();
  const __m256d finite = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(ax, ax), zero, _CMP_EQ_OQ),
                                       _mm256_cmp_pd(_mm256_sub_pd(ay, ay), zero, _CMP_EQ_OQ));
  if (_mm256_movemask_pd(finite) != 0xF) {
    return false;
  }
  // Each edge from corner i to corner j = i + 1 (the last to the first).
  const __m256d bx = _mm256_permute4x64_pd(ax, _MM_SHUFFLE(0, 3, 2, 1));
  const __m256d by = _mm256_permute4x64_pd(ay, _MM_SHUFFLE(0, 3, 2, 1));
  const __m256d down = _mm256_cmp_pd(ay, by, _CMP_LT_OQ);  // a above b: a is the upper corner
  const __m256d upperX = _mm256_blendv_pd(bx, ax, down);
  const __m256d upperY = _mm256_blendv_pd(by, ay, down);
  const __m256d lowerX = _mm256_blendv_pd(ax, bx, down);
  const __m256d lowerY = _mm256_blendv_pd(ay, by, down);
  const __m256d slope = _mm256_div_pd(_mm256_sub_pd(lowerX, upperX), _mm256_sub_pd(lowerY, upperY));
  const __m256d x = _mm256_sub_pd(upperX, _mm256_mul_pd(upperY, slope));
  const int level = _mm256_movemask_pd(_mm256_cmp_pd(ay, by, _CMP_EQ_OQ));
  const int above = _mm256_movemask_pd(down);
  alignas(32) double xs[4];
  alignas(32) double slopes[4];
  _mm256_store_pd(xs, x);
  _mm256_store_pd(slopes, slope);
  size_t n = 0;
  for (size_t i = 0; i < 4; ++i) {
    if ((level >> i & 1) == 0) {
      const size_t j = (i + 1) & 3;
      const bool a = (above >> i & 1) != 0;
      out.edges[n++] = {xs[i], slopes[i], a ? i : j, a ? j : i};
    }
  }
  out.edgeCount = n;
  // The corners' least and greatest y, as a tree of exact minima.
  const __m128d lowHalf = _mm256_castpd256_pd128(ay);
  const __m128d highHalf = _mm256_extractf128_pd(ay, 1);
  const __m128d least = _mm_min_pd(lowHalf, highHalf);
  const __m128d greatest = _mm_max_pd(lowHalf, highHalf);
  const double top = std::min(_mm_cvtsd_f64(least), _mm_cvtsd_f64(_mm_unpackhi_pd(least, least)));
  const double bottom = std::max(_mm_cvtsd_f64(greatest), _mm_cvtsd_f64(_mm_unpackhi_pd(greatest, greatest)));
  if (!detail::RowRange(top, bottom, clip, out.ys, out.ye)) {
    return false;
  }
  const __m256d lo = _mm256_set1_pd(out.ys);
  const __m256d hi = _mm256_set1_pd(out.ye);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d held = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(ay, half), lo), hi);
  const __m256d truncated = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(held));
  __m256d row = _mm256_add_pd(truncated, _mm256_and_pd(_mm256_cmp_pd(truncated, held, _CMP_LT_OQ), one));
  // A row up where the row above's centre is still at or below y; else one
  // down where this row's centre lies above y.
  const __m256d rowUp = _mm256_and_pd(_mm256_cmp_pd(row, lo, _CMP_GT_OQ),
                                      _mm256_cmp_pd(_mm256_add_pd(_mm256_sub_pd(row, one), half), ay, _CMP_GE_OQ));
  row = _mm256_sub_pd(row, _mm256_and_pd(rowUp, one));
  const __m256d rowDown = _mm256_and_pd(_mm256_cmp_pd(row, hi, _CMP_LT_OQ),
                                        _mm256_cmp_pd(_mm256_add_pd(row, half), ay, _CMP_LT_OQ));
  row = _mm256_add_pd(row, _mm256_and_pd(rowDown, one));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.cornerRows), _mm256_cvttpd_epi32(row));
  return true;
}

// FillConvex's rows: a row's x on each edge that crosses it (the edge's x
// plus the row centre times its slope), the least and the greatest taken
// in the edges' order as FillConvex takes them. With finite x everywhere a
// row without a run gives an empty one either way.
__attribute__((target("avx2"))) bool OrConvexBits(const Vec2* points, size_t count, const ScreenRect& clip,
                                                  int32_t left, int32_t top, uint64_t* masks) {
  detail::ConvexRows rows;
  if (!(count == 4 ? SetUpQuad(points, clip, rows) : detail::SetUpConvex(points, count, clip, rows))) {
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

bool SetUpQuad(const Vec2* corners, const ScreenRect& clip, detail::ConvexRows& out) {
  return detail::SetUpConvex(corners, 4, clip, out);
}

bool OrConvexBits(const Vec2*, size_t, const ScreenRect&, int32_t, int32_t, uint64_t*) { return false; }

#endif

} // namespace ostrellib::raster
