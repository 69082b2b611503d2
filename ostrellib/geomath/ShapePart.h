// One part of a shape chain, the geometry of a map element: a header
// {kind, point count}, the part's bounds and its points, laid out back to back
// with the following parts in one buffer:
//
//   offset 0   u32       kind: the part of kind 1 is the chain's last part
//                        (chains that the builder writes hold the number of
//                        parts from this one to the end)
//   offset 4   u32       point count in the low 30 bits, two flag bits on top
//   offset 8   GeoRect   bounds
//   offset 24  GeoPoint  points, 8 bytes each
//
// The next part starts 8 x (count + 3) bytes after this one. A ShapePart is
// only ever looked at in place, inside such a buffer (aligned to 4 bytes).
#pragma once

#include <cstdint>

#include "ostrellib/geomath/GeoRect.h"

struct ShapePart {
  static constexpr uint32_t kCountMask = 0x3FFFFFFF;
  static constexpr uint32_t kHeaderSize = 24;

  uint32_t kind;
  uint32_t count;
  GeoRect bounds;

  uint32_t PointCount() const { return count & kCountMask; }
  bool IsLast() const { return kind == 1; }
  // Bytes from this part's start to the next part's.
  uint32_t SizeInBytes() const { return 8 * (PointCount() + 3); }

  const GeoPoint* Points() const {
    return reinterpret_cast<const GeoPoint*>(reinterpret_cast<const uint8_t*>(this) + kHeaderSize);
  }
  GeoPoint* Points() {
    return reinterpret_cast<GeoPoint*>(reinterpret_cast<uint8_t*>(this) + kHeaderSize);
  }
  const ShapePart* Next() const {
    return reinterpret_cast<const ShapePart*>(reinterpret_cast<const uint8_t*>(this) + SizeInBytes());
  }

  // Inclusive overlap of the part's bounds with a reference rectangle, with
  // the longitude wrap. When the shifted test runs, `lonOffset` (when given)
  // grows by one full turn whatever its outcome.
  bool IntersectsRect(const GeoRect& reference, int32_t* lonOffset = nullptr) const;
};
static_assert(sizeof(ShapePart) == ShapePart::kHeaderSize, "the part header is 24 bytes");
