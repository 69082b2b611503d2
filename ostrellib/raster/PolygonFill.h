// Filling outlines on the pixel grid: closed contours with sub-pixel
// corners, filled by the non-zero rule, a pixel belonging to the outline
// when its centre lies inside (each pixel once, however many contours cover
// it). Wide lines are filled as one outline of their segments' rectangles
// and the discs at their points (round joins and ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::raster {

struct Vec2 {
  double x = 0;
  double y = 0;
};

class Outline {
public:
  void Clear() { edges_.clear(); }
  bool Empty() const { return edges_.empty(); }
  // A closed contour (the last point joins the first). Contours are turned
  // to one orientation, so that overlapping ones unite. Contours with a
  // point that is not finite are dropped.
  void AddContour(const Vec2* points, size_t count);
  // The rectangle of the segment a-b widened by r on both sides.
  void AddSegment(Vec2 a, Vec2 b, double r);
  // A disc of radius r as a polygon fine enough for its size.
  void AddDisc(Vec2 centre, double r);
  // The segments and discs of a polyline of half-width r.
  void AddStroke(const Vec2* points, size_t count, double r);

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

} // namespace ostrellib::raster
