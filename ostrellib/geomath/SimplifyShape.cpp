#include "ostrellib/geomath/SimplifyShape.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kKeptPointFlag = 0x80000000;  // a point never thinned out

// Whether a part is too small to show at this tolerance.
bool IsSmallPart(const ShapePart& part, int64_t tolerance, bool smallByMinExtent) {
  const int64_t width = int64_t{part.bounds.lon1} - part.bounds.lon0;
  const int64_t height = int64_t{part.bounds.Lat1()} - part.bounds.Lat0();
  const int64_t extent = smallByMinExtent ? std::min(width, height) : std::max(width, height);
  return extent <= tolerance;
}

// Whether p lies within the tolerance of q along both axes.
bool IsNear(const GeoPoint& p, const GeoPoint& q, int64_t tolerance) {
  const int64_t dlon = std::llabs(int64_t{p.lon} - q.lon);
  const int64_t dlat = std::llabs(int64_t{p.Lat()} - q.Lat());
  return std::max(dlon, dlat) <= tolerance;
}

// The empty chain: one last part without points and with zero bounds.
ShapeChainPtr EmptyShapeChain() {
  ShapeChainPtr chain = AllocateShapeChain(ShapePart::kHeaderSize);
  if (chain) {
    chain->kind = 1;
    chain->count = 0;
    chain->bounds = GeoRect{};
  }
  return chain;
}

} // namespace

ShapeChainPtr SimplifyShape(ShapeBuilder& work, const ShapePart* chain, int32_t tolerance, bool dropSmallParts,
                            bool smallByMinExtent) {
  if (!chain) {
    return nullptr;
  }
  bool changed = false;
  for (const ShapePart* part = chain;; part = part->Next()) {
    if (dropSmallParts && IsSmallPart(*part, tolerance, smallByMinExtent)) {
      changed = true;
    } else if (part->PointCount() == 0) {
      work.AddRectPart(part->bounds.SouthWest(), part->bounds.NorthEast());
    } else if (work.BeginPart()) {
      // Without its own header the points would land in the previous part.
      const GeoPoint* points = part->Points();
      for (uint32_t i = 0; i < part->PointCount(); ++i) {
        const GeoPoint& p = points[i];
        const GeoPoint* last = work.LastPoint();
        if (i == 0 || (p.lat & kKeptPointFlag) != 0 || !last) {
          work.AddPoint(p);
        } else if (IsNear(p, *last, tolerance)) {
          changed = true;
        } else {
          work.AddPoint(p);
        }
      }
    }
    if (part->kind <= 1) {
      break;
    }
  }
  if (!changed) {
    return nullptr;
  }
  if (work.Used() == 0) {
    return EmptyShapeChain();
  }
  return work.MakeCopy();
}
