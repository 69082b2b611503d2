// An axis-aligned geographic rectangle of two GeoPoints, and the rectangle
// operations of the map data and the map drawing: extending, containment,
// Cohen-Sutherland outcodes and clipping, overlap and intersection.
//
// Wrap-aware tests take a reference rectangle (typically the visible area,
// whose lon1 may lie beyond kGeoFullTurn when it crosses the 180th meridian)
// and a tested object (a point, a part's bounds, another rectangle). When the
// direct comparison fails, the tested object is shifted east by one full turn
// and compared again. The shifts are formed in 64 bits, so damaged points far
// outside the unit range give defined answers. Latitudes are compared with
// their flag bits masked off, longitudes as signed values.
#pragma once

#include <cstdint>

#include "ostrellib/geomath/GeoPoint.h"

struct ShapePart;

struct GeoRect {
  // Outcode bits (GeoRect::OutCode); a point on an edge has no bit for it.
  static constexpr uint32_t kWest = 1;
  static constexpr uint32_t kNorth = 2;
  static constexpr uint32_t kEast = 4;
  static constexpr uint32_t kSouth = 8;

  int32_t lon0 = 0;   // south-west corner
  uint32_t lat0 = 0;
  int32_t lon1 = 0;   // north-east corner; beyond kGeoFullTurn when crossing the 180th meridian
  uint32_t lat1 = 0;

  GeoPoint SouthWest() const { return {lon0, lat0}; }
  GeoPoint NorthEast() const { return {lon1, lat1}; }
  int32_t Lat0() const { return static_cast<int32_t>(lat0 & kGeoLatitudeMask); }
  int32_t Lat1() const { return static_cast<int32_t>(lat1 & kGeoLatitudeMask); }

  // Empty when the north-east corner is (0, 0), whatever the south-west one.
  bool IsEmpty() const { return lon1 == 0 && Lat1() == 0; }

  // An empty rectangle becomes the degenerate rectangle of the point;
  // otherwise each bound moves out to the point independently (no wrap).
  // True when the rectangle changed.
  bool ExtendByPoint(const GeoPoint& point);
  // Extends by the north-east and then the south-west corner of every part's
  // bounds up to the chain's last part. False for a null chain.
  bool ExtendByShape(const ShapePart* chain);

  // Half-open: lon0 <= lon < lon1 (or through the wrap), lat0 <= lat < lat1.
  bool ContainsPoint(const GeoPoint& point) const;
  // Inclusive on all four edges. When the point passes only through the wrap
  // test, `lonOffset` (when given) has grown by one full turn: the shift that
  // places the point inside this rectangle. It grows whenever the shifted
  // test runs, so callers use it only when the result is true.
  bool ContainsPointInclusive(const GeoPoint& point, int32_t* lonOffset = nullptr) const;

  // The Cohen-Sutherland outcode of a point against this rectangle (no wrap).
  uint32_t OutCode(const GeoPoint& point) const;

  // Clips the segment a-b to this rectangle (no wrap). codeA and codeB are
  // the end points' outcodes, or -1 to compute them. True when some part of
  // the segment lies inside: the clipped ends (latitude flags cleared) are
  // written to outA and outB; otherwise both outputs become (0, 0).
  bool ClipSegment(const GeoPoint& a, const GeoPoint& b, GeoPoint& outA, GeoPoint& outB,
                   int32_t codeA = -1, int32_t codeB = -1) const;

  // Inclusive overlap of this tested rectangle with a reference rectangle.
  bool Intersects(const GeoRect& reference) const;

  // Overlap of this tested rectangle with a reference rectangle, open
  // (touching edges do not overlap) and closed; after the shift only the
  // reference's east edge is tested in longitude.
  bool OverlapsStrict(const GeoRect& reference) const;
  bool OverlapsInclusive(const GeoRect& reference) const;
  // Whether a tested rectangle lies inside this reference rectangle (edges
  // included), directly or shifted east by a full turn.
  bool ContainsRect(const GeoRect& tested) const;

  // The overlap of a tested rectangle with this reference rectangle, in the
  // tested rectangle's frame. False when they do not overlap; the output's
  // latitudes are written as soon as the latitude ranges overlap, its
  // longitudes only when the result is true.
  bool Intersection(const GeoRect& tested, GeoRect& out) const;

  friend bool operator==(const GeoRect&, const GeoRect&) = default;
};
static_assert(sizeof(GeoRect) == 16, "a rectangle is four 32-bit words in stored chains");
