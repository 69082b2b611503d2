// Filling shapes on the pixel grid, a pixel belonging to a shape when its
// centre lies inside: outlines of closed contours with sub-pixel corners,
// filled by the non-zero rule (each pixel once, however many contours cover
// it), and the convex parts of wide lines (their segments' rectangles and
// the discs at their points), filled row by row without sorting.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <cstdint>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::raster {

struct Vec2 {
  double x = 0;
  double y = 0;
};

// Calls span(y, x0, x1) for each run of the pixels whose centres lie inside a
// convex polygon (either orientation, at most 16 corners), inside the clip.
template <typename Span>
void FillConvex(const Vec2* points, size_t count, const ScreenRect& clip, Span&& span);
// The same for a disc.
template <typename Span>
void FillDisc(Vec2 centre, double r, const ScreenRect& clip, Span&& span);
// FillDisc's runs, with a call for every row that the disc spans inside the
// clip, the rows without a pixel as empty runs (x0 >= x1): a caller that
// takes an empty run without a test (a row's bits) saves a branch on the
// end of a long computation, which the processor mostly cannot foresee.
template <typename Span>
void FillDiscRows(Vec2 centre, double r, const ScreenRect& clip, Span&& span);

class Outline {
public:
  void Clear() { edges_.clear(); }
  bool Empty() const { return edges_.empty(); }
  // A closed contour (the last point joins the first). Contours are turned
  // to one orientation, so that overlapping ones unite. Contours with a
  // point that is not finite are dropped.
  void AddContour(const Vec2* points, size_t count);

  // Calls span(y, x0, x1) for each run [x0, x1) of row y inside the outline
  // and the clip, rows top to bottom.
  void Fill(const ScreenRect& clip, const std::function<void(int32_t, int32_t, int32_t)>& span) const;

private:
  struct Edge {
    double x0, y0, y1, slope;
    int32_t direction;
  };
  std::vector<Edge> edges_;
  mutable std::vector<size_t> order_;
  mutable std::vector<std::pair<double, int32_t>> crossings_;
  mutable std::vector<size_t> active_;
};

namespace detail {

// ceil(v) held to [lo, hi] (lo <= hi), for any v that is not NaN. Without
// the processor's own rounding instruction std::ceil costs a long chain of
// conversions; truncation toward zero is ceil already for negative v and
// one short of it for a positive v that is not whole.
inline int32_t CeilWithin(double v, int32_t lo, int32_t hi) {
  if (!(v > lo)) {
    return lo;
  }
  if (v >= hi) {
    return hi;
  }
  const int32_t t = static_cast<int32_t>(v);
  return t + (t < v ? 1 : 0);
}

#if defined(__SSE2__)
// CeilWithin of both lanes of v, as the two low lanes of the result.
inline __m128i CeilWithin2(__m128d v, __m128d lo, __m128d hi) {
  const __m128d held = _mm_min_pd(_mm_max_pd(v, lo), hi);
  const __m128i truncated = _mm_cvttpd_epi32(held);
  const __m128d below = _mm_cmplt_pd(_mm_cvtepi32_pd(truncated), held);
  return _mm_sub_epi32(truncated, _mm_shuffle_epi32(_mm_castpd_si128(below), _MM_SHUFFLE(3, 3, 2, 0)));
}

inline int32_t Lane0(__m128i v) { return _mm_cvtsi128_si32(v); }
inline int32_t Lane1(__m128i v) { return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1))); }
#endif

// The run [ceil(from - 0.5), ceil(to - 0.5)) of pixel centres in [from, to),
// inside the clip's columns (both ends at once where the processor has two
// lanes).
template <typename Span>
inline void EmitRun(int32_t y, double from, double to, const ScreenRect& clip, Span& span) {
#if defined(__SSE2__)
  const __m128i ends = CeilWithin2(_mm_sub_pd(_mm_set_pd(to, from), _mm_set1_pd(0.5)), _mm_set1_pd(clip.left),
                                   _mm_set1_pd(clip.right));
  const int32_t x0 = Lane0(ends);
  const int32_t x1 = Lane1(ends);
#else
  const int32_t x0 = CeilWithin(from - 0.5, clip.left, clip.right);
  const int32_t x1 = CeilWithin(to - 0.5, clip.left, clip.right);
#endif
  if (x0 < x1) {
    span(y, x0, x1);
  }
}

// The rows [ys, ye) whose centres lie in [top, bottom), inside the clip.
inline bool RowRange(double top, double bottom, const ScreenRect& clip, int32_t& ys, int32_t& ye) {
  if (!(top < bottom) || clip.top >= clip.bottom) {
    return false;
  }
  // Held to the clip before converting: shapes may lie far beyond any frame.
  ys = CeilWithin(top - 0.5, clip.top, clip.bottom);
  ye = CeilWithin(bottom - 0.5, clip.top, clip.bottom);
  return ys < ye;
}

// The rows [ys, ye) of a disc inside the clip: false when it has none or
// cannot be filled.
inline bool DiscRowRange(Vec2 centre, double r, const ScreenRect& clip, int32_t& ys, int32_t& ye) {
  if (!(r > 0) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || clip.left >= clip.right) {
    return false;
  }
  return RowRange(centre.y - r, centre.y + r, clip, ys, ye);
}

// The first row of [lo, hi) whose centre y + 0.5 is at or below v (finite),
// hi when none is. v - 0.5 may round, so the row found from it is settled
// on the exact test.
inline int32_t FirstRowFrom(double v, int32_t lo, int32_t hi) {
  int32_t y = CeilWithin(v - 0.5, lo, hi);
  while (y > lo && (y - 1) + 0.5 >= v) {
    --y;
  }
  while (y < hi && y + 0.5 < v) {
    ++y;
  }
  return y;
}

constexpr size_t kMaxCorners = 16;

// A convex polygon made ready to fill: each edge that is not level as x
// along its rows, formed once, with its upper and lower corners; the rows
// [ys, ye) it spans inside the clip, and each corner's row.
struct ConvexRows {
  struct Edge {
    double x, slope;
    size_t upper, lower;
  };
  Edge edges[kMaxCorners];
  size_t edgeCount = 0;
  int32_t cornerRows[kMaxCorners];
  int32_t ys = 0;
  int32_t ye = 0;
};

// False when the polygon covers no row of the clip (or cannot be filled).
inline bool SetUpConvex(const Vec2* points, size_t count, const ScreenRect& clip, ConvexRows& out) {
  if (points == nullptr || count < 3 || count > kMaxCorners || clip.left >= clip.right) {
    return false;
  }
  size_t n = 0;
  double top = points[0].y;
  double bottom = points[0].y;
  for (size_t i = 0; i < count; ++i) {
    const size_t j = i + 1 < count ? i + 1 : 0;
    const Vec2& a = points[i];
    const Vec2& b = points[j];
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) {
      return false;
    }
    top = std::min(top, a.y);
    bottom = std::max(bottom, a.y);
    if (a.y != b.y) {
      const Vec2& upper = a.y < b.y ? a : b;
      const Vec2& lower = a.y < b.y ? b : a;
      const double slope = (lower.x - upper.x) / (lower.y - upper.y);
      out.edges[n++] = {upper.x - upper.y * slope, slope, a.y < b.y ? i : j, a.y < b.y ? j : i};
    }
  }
  out.edgeCount = n;
  if (!RowRange(top, bottom, clip, out.ys, out.ye)) {
    return false;
  }
  // An edge crosses the rows whose centre lies from its upper corner down
  // to above its lower one: from the first row at or below the one corner
  // to the first at or below the other.
  for (size_t i = 0; i < count; ++i) {
    out.cornerRows[i] = FirstRowFrom(points[i].y, out.ys, out.ye);
  }
  return true;
}

} // namespace detail

template <typename Span>
void FillConvex(const Vec2* points, size_t count, const ScreenRect& clip, Span&& span) {
  using detail::kMaxCorners;
  using Edge = detail::ConvexRows::Edge;
  detail::ConvexRows rows;
  if (!detail::SetUpConvex(points, count, clip, rows)) {
    return;
  }
  const auto& edges = rows.edges;
  const size_t n = rows.edgeCount;
  const int32_t* cornerRows = rows.cornerRows;
  const int32_t ys = rows.ys;
  const int32_t ye = rows.ye;
  // Between consecutive corners' rows the same edges cross every row, so
  // each band's rows run without testing edges.
  int32_t bounds[kMaxCorners + 1];
  std::copy(cornerRows, cornerRows + count, bounds);
  bounds[count] = ye;
  // A handful of values: sorted in place.
  for (size_t i = 1; i <= count; ++i) {
    const int32_t value = bounds[i];
    size_t j = i;
    for (; j > 0 && bounds[j - 1] > value; --j) {
      bounds[j] = bounds[j - 1];
    }
    bounds[j] = value;
  }
  size_t active[kMaxCorners];
  int32_t from = ys;
  for (size_t b = 0; b <= count; ++b) {
    const int32_t to = bounds[b];
    if (to <= from) {
      continue;
    }
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (cornerRows[edges[i].upper] <= from && from < cornerRows[edges[i].lower]) {
        active[k++] = i;
      }
    }
    if (k == 2) {
      // A convex outline's usual band: one edge on each side.
      const Edge& e0 = edges[active[0]];
      const Edge& e1 = edges[active[1]];
      int32_t y = from;
#if defined(__SSE2__)
      // Two rows at a time, each lane as the rows below.
      const __m128d x0s = _mm_set1_pd(e0.x);
      const __m128d slope0 = _mm_set1_pd(e0.slope);
      const __m128d x1s = _mm_set1_pd(e1.x);
      const __m128d slope1 = _mm_set1_pd(e1.slope);
      const __m128d half = _mm_set1_pd(0.5);
      const __m128d lo = _mm_set1_pd(clip.left);
      const __m128d hi = _mm_set1_pd(clip.right);
      for (; y + 1 < to; y += 2) {
        const __m128d centre = _mm_add_pd(_mm_cvtepi32_pd(_mm_set_epi32(0, 0, y + 1, y)), half);
        const __m128d x0 = _mm_add_pd(x0s, _mm_mul_pd(centre, slope0));
        const __m128d x1 = _mm_add_pd(x1s, _mm_mul_pd(centre, slope1));
        // _mm_min_pd(a, b) is a < b ? a : b, and so with these arguments the
        // std::min of the rows below, a NaN included; _mm_max_pd likewise.
        const __m128d left = _mm_min_pd(x1, _mm_min_pd(x0, _mm_set1_pd(std::numeric_limits<double>::infinity())));
        const __m128d right = _mm_max_pd(x1, _mm_max_pd(x0, _mm_set1_pd(-std::numeric_limits<double>::infinity())));
        // Where left >= right the run is empty as well.
        const __m128i starts = detail::CeilWithin2(_mm_sub_pd(left, half), lo, hi);
        const __m128i ends = detail::CeilWithin2(_mm_sub_pd(right, half), lo, hi);
        if (detail::Lane0(starts) < detail::Lane0(ends)) {
          span(y, detail::Lane0(starts), detail::Lane0(ends));
        }
        if (detail::Lane1(starts) < detail::Lane1(ends)) {
          span(y + 1, detail::Lane1(starts), detail::Lane1(ends));
        }
      }
#endif
      for (; y < to; ++y) {
        const double centre = y + 0.5;
        const double x0 = e0.x + centre * e0.slope;
        const double x1 = e1.x + centre * e1.slope;
        const double left = std::min(std::min(std::numeric_limits<double>::infinity(), x0), x1);
        const double right = std::max(std::max(-std::numeric_limits<double>::infinity(), x0), x1);
        if (left < right) {
          detail::EmitRun(y, left, right, clip, span);
        }
      }
    } else if (k != 0) {
      for (int32_t y = from; y < to; ++y) {
        const double centre = y + 0.5;
        double left = std::numeric_limits<double>::infinity();
        double right = -std::numeric_limits<double>::infinity();
        for (size_t j = 0; j < k; ++j) {
          const Edge& edge = edges[active[j]];
          const double x = edge.x + centre * edge.slope;
          left = std::min(left, x);
          right = std::max(right, x);
        }
        if (left < right) {
          detail::EmitRun(y, left, right, clip, span);
        }
      }
    }
    from = to;
  }
}

template <typename Span>
void FillDisc(Vec2 centre, double r, const ScreenRect& clip, Span&& span) {
  FillDiscRows(centre, r, clip, [&span](int32_t y, int32_t x0, int32_t x1) {
    if (x0 < x1) {
      span(y, x0, x1);
    }
  });
}

template <typename Span>
void FillDiscRows(Vec2 centre, double r, const ScreenRect& clip, Span&& span) {
  int32_t ys = 0;
  int32_t ye = 0;
  if (!detail::DiscRowRange(centre, r, clip, ys, ye)) {
    return;
  }
  int32_t y = ys;
#if defined(__SSE2__)
  // Two rows at a time, each lane as the rows below.
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d cx = _mm_set1_pd(centre.x);
  const __m128d cy = _mm_set1_pd(centre.y);
  const __m128d rr = _mm_set1_pd(r * r);
  const __m128d lo = _mm_set1_pd(clip.left);
  const __m128d hi = _mm_set1_pd(clip.right);
  for (; y + 1 < ye; y += 2) {
    const __m128d dy = _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_set_epi32(0, 0, y + 1, y)), half), cy);
    const __m128d dx = _mm_sqrt_pd(_mm_max_pd(_mm_sub_pd(rr, _mm_mul_pd(dy, dy)), _mm_setzero_pd()));
    const __m128i x0 = detail::CeilWithin2(_mm_sub_pd(_mm_sub_pd(cx, dx), half), lo, hi);
    const __m128i x1 = detail::CeilWithin2(_mm_sub_pd(_mm_add_pd(cx, dx), half), lo, hi);
    span(y, detail::Lane0(x0), detail::Lane0(x1));
    span(y + 1, detail::Lane1(x0), detail::Lane1(x1));
  }
#endif
  for (; y < ye; ++y) {
    const double dy = y + 0.5 - centre.y;
    const double dx = std::sqrt(std::max(0.0, r * r - dy * dy));
    span(y, detail::CeilWithin(centre.x - dx - 0.5, clip.left, clip.right),
         detail::CeilWithin(centre.x + dx - 0.5, clip.left, clip.right));
  }
}

} // namespace ostrellib::raster
