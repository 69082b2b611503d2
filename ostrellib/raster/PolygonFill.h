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

// The run [ceil(from - 0.5), ceil(to - 0.5)) of pixel centres in [from, to),
// inside the clip's columns.
template <typename Span>
void EmitRun(int32_t y, double from, double to, const ScreenRect& clip, Span& span) {
  const double x0 = std::clamp(std::ceil(from - 0.5), static_cast<double>(clip.left), static_cast<double>(clip.right));
  const double x1 = std::clamp(std::ceil(to - 0.5), static_cast<double>(clip.left), static_cast<double>(clip.right));
  if (x0 < x1) {
    span(y, static_cast<int32_t>(x0), static_cast<int32_t>(x1));
  }
}

// The rows [ys, ye) whose centres lie in [top, bottom), inside the clip.
inline bool RowRange(double top, double bottom, const ScreenRect& clip, int32_t& ys, int32_t& ye) {
  if (!(top < bottom) || clip.top >= clip.bottom) {
    return false;
  }
  // Clamped before converting: shapes may lie far beyond any frame.
  ys = static_cast<int32_t>(std::clamp<double>(std::ceil(top - 0.5), clip.top, clip.bottom));
  ye = static_cast<int32_t>(std::clamp<double>(std::ceil(bottom - 0.5), clip.top, clip.bottom));
  return ys < ye;
}

} // namespace detail

template <typename Span>
void FillConvex(const Vec2* points, size_t count, const ScreenRect& clip, Span&& span) {
  constexpr size_t kMaxCorners = 16;
  if (points == nullptr || count < 3 || count > kMaxCorners || clip.left >= clip.right) {
    return;
  }
  // Each edge as its rows [top, bottom) and x along them, formed once.
  struct Edge {
    double top, bottom, x, slope;
  };
  Edge edges[kMaxCorners];
  size_t n = 0;
  double top = points[0].y;
  double bottom = points[0].y;
  for (size_t i = 0; i < count; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[i + 1 < count ? i + 1 : 0];
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) {
      return;
    }
    top = std::min(top, a.y);
    bottom = std::max(bottom, a.y);
    if (a.y != b.y) {
      const Vec2& upper = a.y < b.y ? a : b;
      const Vec2& lower = a.y < b.y ? b : a;
      const double slope = (lower.x - upper.x) / (lower.y - upper.y);
      edges[n++] = {upper.y, lower.y, upper.x - upper.y * slope, slope};
    }
  }
  int32_t ys = 0;
  int32_t ye = 0;
  if (!detail::RowRange(top, bottom, clip, ys, ye)) {
    return;
  }
  for (int32_t y = ys; y < ye; ++y) {
    const double centre = y + 0.5;
    double from = std::numeric_limits<double>::infinity();
    double to = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n; ++i) {
      if (edges[i].top <= centre && centre < edges[i].bottom) {
        const double x = edges[i].x + centre * edges[i].slope;
        from = std::min(from, x);
        to = std::max(to, x);
      }
    }
    if (from < to) {
      detail::EmitRun(y, from, to, clip, span);
    }
  }
}

template <typename Span>
void FillDisc(Vec2 centre, double r, const ScreenRect& clip, Span&& span) {
  if (!(r > 0) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || clip.left >= clip.right) {
    return;
  }
  int32_t ys = 0;
  int32_t ye = 0;
  if (!detail::RowRange(centre.y - r, centre.y + r, clip, ys, ye)) {
    return;
  }
  for (int32_t y = ys; y < ye; ++y) {
    const double dy = y + 0.5 - centre.y;
    const double dx = std::sqrt(std::max(0.0, r * r - dy * dy));
    detail::EmitRun(y, centre.x - dx, centre.x + dx, clip, span);
  }
}

} // namespace ostrellib::raster
