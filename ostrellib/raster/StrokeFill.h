// The pixels of a wide line: its segments' rectangles and the discs at its
// points, by their centres as FillConvex and FillDisc take them.
//
// On a map seen from afar a road's segments are a pixel or so long and its
// discs several pixels wide: the discs at a segment's two ends cover all of
// its rectangle but two slivers along its long sides (where the points lie
// farther than the radius from both ends). A segment at most half the
// radius long has its rectangle filled only within the slivers' boxes that
// hold a pixel centre, mostly none, instead of the ten or more rows of its
// whole height; a longer one's slivers are too wide to gain by it. The
// slivers are taken wider than they are by a margin far above the rounding
// of either fill, so every pixel of the rectangle left out is one that a
// disc fills too: the union of the runs is the same pixels as with every
// rectangle filled whole.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/raster/PolygonFill.h"

namespace ostrellib::raster {

// A segment of a line on the screen: its length and unit normal (a quarter
// turn clockwise from its direction); unset for a line's last point.
struct LineSegment {
  double length = 0;
  double normalX = 0;
  double normalY = 0;
};

// Calls span(y, x0, x1) for runs (which may overlap, and some of which are
// empty: x0 >= x1) whose union is the pixels inside the clip of the
// rectangles of half-width r > 0 of the segments from points[i] to
// points[i + 1] (those of non-zero length) and of the discs of radius r at
// every point.
template <typename Span>
void FillStrokePiece(const Vec2* points, const LineSegment* segments, size_t count, double r,
                     const ScreenRect& clip, Span&& span);
// The same with each disc handed to disc(centre), which adds the runs that
// FillDiscRows(centre, r, clip, span) would, and each rectangle filled
// whole to quad(corners), which adds those of FillConvex(corners, 4, clip,
// span).
template <typename Span, typename Disc, typename Quad>
void FillStrokePiece(const Vec2* points, const LineSegment* segments, size_t count, double r,
                     const ScreenRect& clip, Span&& span, Disc&& disc, Quad&& quad);

// The box of a line's points, and whether they are all finite.
struct PointBox {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
  bool empty = true;
  bool finite = true;
};
PointBox BoxOfPoints(const Vec2* points, size_t count);

// The part of the clip that every pixel of a line of half-width r > 0
// through the points of `box` lies in: the pixels whose centres lie within the
// radius of the points' box, and a margin far above any rounding. (Far
// out, or for a line wider than rounding allows that, the box is widened
// by a pixel more.) The whole clip when a point is not finite.
ScreenRect StrokeBounds(const PointBox& box, double r, const ScreenRect& clip);

namespace detail {

// Points farther out than this are filled whole: there the margin below
// would no longer be far above the rounding.
constexpr double kSliverReach = 1e6;
// How much wider than they are the slivers are taken, in pixels.
constexpr double kSliverMargin = 1e-4;
// Wider lines are filled whole (and the margin stays far above rounding).
constexpr double kMaxSliverRadius = 1e4;

inline bool WithinSliverReach(Vec2 p) {
  return std::abs(p.x) < kSliverReach && std::abs(p.y) < kSliverReach;
}

// Whether a pixel centre of the box lies in the sliver of the segment from
// a on the side `side` (1 or -1): from h to `outer` off its line and along
// it (with the margin). A sliver is thin: its box seldom holds a centre that
// the sliver holds too.
inline bool SliverHoldsACentre(const ScreenRect& box, Vec2 a, const LineSegment& segment, double side, double h,
                               double outer) {
  const double nx = segment.normalX * side;
  const double ny = segment.normalY * side;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (int32_t x = box.left; x < box.right; ++x) {
      const double px = x + 0.5 - a.x;
      const double py = y + 0.5 - a.y;
      const double off = px * nx + py * ny;
      const double along = px * segment.normalY - py * segment.normalX;
      if (off >= h && off <= outer && along >= -kSliverMargin && along <= segment.length + kSliverMargin) {
        return true;
      }
    }
  }
  return false;
}

// ceil(v), and the first integer above v (floor(v) + 1), for v well inside
// int32_t's range.
inline int32_t CeilOf(double v) {
  const int32_t t = static_cast<int32_t>(v);
  return t + (t < v ? 1 : 0);
}
inline int32_t AboveOf(double v) {
  const int32_t t = static_cast<int32_t>(v);
  return t + (t > v ? 0 : 1);
}

// The corners of the rectangle of half-width r of the segment a-b, as the
// line's rectangles are filled.
struct SegmentCorners {
  Vec2 points[4];
  SegmentCorners(Vec2 a, Vec2 b, const LineSegment& segment, double r) {
    const double nx = segment.normalX * r;
    const double ny = segment.normalY * r;
    points[0] = {a.x + nx, a.y + ny};
    points[1] = {b.x + nx, b.y + ny};
    points[2] = {b.x - nx, b.y - ny};
    points[3] = {a.x - nx, a.y - ny};
  }
};

// The rectangle of the segment a-b within the boxes of its two
// slivers (the points of the rectangle at least h from its centre line,
// where h is how far from the line the end discs still meet) that hold a
// pixel centre; the whole rectangle (to quad) when a box is too large to
// test its centres one by one. The points lie within kSliverReach, so the
// boxes' ends convert to int32_t as they are. Most boxes hold no row's
// centre, and are left before their columns are worked out.
template <typename Span, typename Quad>
void FillSegmentSlivers(Vec2 a, Vec2 b, const LineSegment& segment, double r, const ScreenRect& clip, Span& span,
                        Quad& quad) {
  constexpr int64_t kMostTested = 16;
  const double h = std::sqrt(r * r - segment.length * segment.length / 4) - kSliverMargin;
  const double outer = r + kSliverMargin;
  constexpr double kSides[2] = {1.0, -1.0};
  for (int k = 0; k < 2; ++k) {
    const double nx = segment.normalX * kSides[k];
    const double ny = segment.normalY * kSides[k];
    // The pixels whose centres lie in the box, held to the clip.
    ScreenRect box;
    box.top = CeilOf(std::min(a.y, b.y) + std::min(ny * h, ny * outer) - 0.5 - kSliverMargin);
    box.bottom = AboveOf(std::max(a.y, b.y) + std::max(ny * h, ny * outer) - 0.5 + kSliverMargin);
    if (box.top >= box.bottom) {
      continue;
    }
    box.left = CeilOf(std::min(a.x, b.x) + std::min(nx * h, nx * outer) - 0.5 - kSliverMargin);
    box.right = AboveOf(std::max(a.x, b.x) + std::max(nx * h, nx * outer) - 0.5 + kSliverMargin);
    box = {std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
           std::min(box.bottom, clip.bottom)};
    if (box.left >= box.right || box.top >= box.bottom) {
      continue;
    }
    if (int64_t{box.right - box.left} * (box.bottom - box.top) > kMostTested) {
      quad(SegmentCorners(a, b, segment, r).points);
      return;
    }
    if (SliverHoldsACentre(box, a, segment, kSides[k], h, outer)) {
      FillConvex(SegmentCorners(a, b, segment, r).points, 4, box, span);
    }
  }
}

} // namespace detail

inline PointBox BoxOfPoints(const Vec2* points, size_t count) {
  PointBox box;
  if (count == 0) {
    return box;
  }
  box.empty = false;
  box.minX = box.maxX = points[0].x;
  box.minY = box.maxY = points[0].y;
  for (size_t i = 0; i < count; ++i) {
    const Vec2 p = points[i];
    box.minX = std::min(box.minX, p.x);
    box.maxX = std::max(box.maxX, p.x);
    box.minY = std::min(box.minY, p.y);
    box.maxY = std::max(box.maxY, p.y);
    // Not finite (NaN or infinite) when a point is not: 0 * v is NaN then.
    box.finite = box.finite && p.x * 0 == 0 && p.y * 0 == 0;
  }
  return box;
}

inline ScreenRect StrokeBounds(const PointBox& box, double r, const ScreenRect& clip) {
  if (box.empty) {
    return {clip.left, clip.top, clip.left, clip.top};
  }
  if (!box.finite) {
    return clip;
  }
  if (r < detail::kMaxSliverRadius && detail::WithinSliverReach({box.minX, box.minY}) &&
      detail::WithinSliverReach({box.maxX, box.maxY})) {
    // Pixel x is in the line only where x + 0.5 lies within r of the box;
    // the ends lie well inside int32_t's range.
    const double reach = r + 0.5 + detail::kSliverMargin;
    const int32_t left = std::clamp(detail::CeilOf(box.minX - reach), clip.left, clip.right);
    const int32_t top = std::clamp(detail::CeilOf(box.minY - reach), clip.top, clip.bottom);
    return {left, top, std::clamp(detail::AboveOf(box.maxX + reach) - 1, left, clip.right),
            std::clamp(detail::AboveOf(box.maxY + reach) - 1, top, clip.bottom)};
  }
  // Held to the clip before converting: lines may lie far beyond any frame.
  auto within = [](double v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
  };
  const double reach = r + 1;
  const int32_t left = within(std::floor(box.minX - reach), clip.left, clip.right);
  const int32_t top = within(std::floor(box.minY - reach), clip.top, clip.bottom);
  return {left, top, within(std::ceil(box.maxX + reach), left, clip.right),
          within(std::ceil(box.maxY + reach), top, clip.bottom)};
}

template <typename Span>
void FillStrokePiece(const Vec2* points, const LineSegment* segments, size_t count, double r,
                     const ScreenRect& clip, Span&& span) {
  FillStrokePiece(
      points, segments, count, r, clip, span, [&](Vec2 centre) { FillDiscRows(centre, r, clip, span); },
      [&](const Vec2* corners) { FillConvex(corners, 4, clip, span); });
}

template <typename Span, typename Disc, typename Quad>
void FillStrokePiece(const Vec2* points, const LineSegment* segments, size_t count, double r,
                     const ScreenRect& clip, Span&& span, Disc&& disc, Quad&& quad) {
  // Slivers only where the ends' discs meet well inside the rectangle:
  // segments at most half the radius long.
  const bool slivers = r >= 0.25 && r < detail::kMaxSliverRadius;
  for (size_t i = 0; i < count; ++i) {
    const LineSegment& segment = segments[i];
    if (i + 1 < count && segment.length > 0) {
      const Vec2 a = points[i];
      const Vec2 b = points[i + 1];
      if (!slivers || 2 * segment.length > r || !detail::WithinSliverReach(a) || !detail::WithinSliverReach(b)) {
        quad(detail::SegmentCorners(a, b, segment, r).points);
      } else {
        detail::FillSegmentSlivers(a, b, segment, r, clip, span, quad);
      }
    }
    disc(points[i]);
  }
}

} // namespace ostrellib::raster
