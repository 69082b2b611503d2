/*
 * Turns closed contours into sloped edges and scans them row by row into runs of covered pixels.
 * AddContour gathers the edges; Fill walks them from the top, keeping those that cross the current
 * row and summing their directions from left to right. Fill works in the outline's own mutable
 * arrays, so one Outline must not be filled by two threads at once.
 */
#include "ostrellib/raster/PolygonFill.h"

#include <algorithm>
#include <cmath>

namespace ostrellib::raster {

void Outline::AddContour(const Vec2* points, size_t count) {
  if (points == nullptr || count < 3) {
    return;
  }
  // Twice the signed area, whose sign tells which way the contour turns. The loop ends before an
  // edge is pushed, so a dropped contour leaves nothing behind.
  double area = 0;
  for (size_t i = 0; i < count; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[(i + 1) % count];
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) {
      return;
    }
    area += a.x * b.y - b.x * a.y;
  }
  const int32_t turn = area < 0 ? -1 : 1;
  for (size_t i = 0; i < count; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[(i + 1) % count];
    if (a.y == b.y) {
      continue;
    }
    const int32_t down = a.y < b.y ? 1 : -1;
    const Vec2& top = down > 0 ? a : b;
    const Vec2& bottom = down > 0 ? b : a;
    edges_.push_back({top.x, top.y, bottom.y, (bottom.x - top.x) / (bottom.y - top.y), down * turn});
  }
}

void Outline::Fill(const ScreenRect& clip, const std::function<void(int32_t, int32_t, int32_t)>& span) const {
  if (edges_.empty() || clip.left >= clip.right || clip.top >= clip.bottom) {
    return;
  }
  order_.resize(edges_.size());
  double minY = edges_[0].y0;
  double maxY = edges_[0].y1;
  for (size_t i = 0; i < edges_.size(); ++i) {
    order_[i] = i;
    minY = std::min(minY, edges_[i].y0);
    maxY = std::max(maxY, edges_[i].y1);
  }
  std::sort(order_.begin(), order_.end(), [this](size_t a, size_t b) { return edges_[a].y0 < edges_[b].y0; });
  // Rows whose centre y + 0.5 lies in [minY, maxY).
  int32_t ys = 0;
  int32_t ye = 0;
  if (!detail::RowRange(minY, maxY, clip, ys, ye)) {
    return;
  }
  active_.clear();
  size_t next = 0;
  const double left = clip.left;
  const double right = clip.right;
  for (int32_t y = ys; y < ye; ++y) {
    const double centre = y + 0.5;
    while (next < order_.size() && edges_[order_[next]].y0 <= centre) {
      active_.push_back(order_[next++]);
    }
    // An edge holds the centres from y0 up to but not including y1, so a corner lying on a centre
    // joins two edges of one side without counting twice.
    std::erase_if(active_, [&](size_t e) { return edges_[e].y1 <= centre; });
    crossings_.clear();
    for (const size_t e : active_) {
      const Edge& edge = edges_[e];
      if (edge.y0 <= centre) {
        crossings_.push_back({edge.x0 + (centre - edge.y0) * edge.slope, edge.direction});
      }
    }
    std::sort(crossings_.begin(), crossings_.end());
    int32_t winding = 0;
    double start = 0;
    for (const auto& [x, direction] : crossings_) {
      const int32_t before = winding;
      winding += direction;
      // Crossings at 1, 3, 5 and 8 with directions +1, +1, -1, -1 wind 1, 2, 1, 0 and give the one
      // run from 1 to 8.
      if (before == 0 && winding != 0) {
        start = x;
      } else if (before != 0 && winding == 0) {
        // Pixels whose centre x + 0.5 lies in [start, x), inside the clip.
        const double from = std::clamp(std::ceil(start - 0.5), left, right);
        const double to = std::clamp(std::ceil(x - 0.5), left, right);
        if (from < to) {
          span(y, static_cast<int32_t>(from), static_cast<int32_t>(to));
        }
      }
    }
  }
}

} // namespace ostrellib::raster
