#include "ostrellib/geomath/GeoRect.h"

#include <algorithm>

#include "ostrellib/geomath/ShapePart.h"

namespace {

// A longitude shifted east by one full turn, in 64 bits: a damaged longitude
// near the top of the 32-bit range must not overflow.
int64_t ShiftedEast(int32_t lon) { return int64_t{lon} + kGeoFullTurn; }

int32_t MaskedLat(uint32_t lat) { return static_cast<int32_t>(lat & kGeoLatitudeMask); }

// Adds one full turn to a caller's longitude offset (wrapping like the
// 32-bit word it is, never overflowing a signed value).
void GrowOffset(int32_t* lonOffset) {
  if (lonOffset) {
    *lonOffset = static_cast<int32_t>(static_cast<uint32_t>(*lonOffset) + static_cast<uint32_t>(kGeoFullTurn));
  }
}

} // namespace

bool GeoRect::ExtendByPoint(const GeoPoint& point) {
  const int32_t lat = point.Lat();
  if (IsEmpty()) {
    *this = {point.lon, static_cast<uint32_t>(lat), point.lon, static_cast<uint32_t>(lat)};
    return true;
  }
  bool changed = false;
  if (point.lon < lon0) {
    lon0 = point.lon;
    changed = true;
  }
  if (lat < MaskedLat(lat0)) {
    lat0 = static_cast<uint32_t>(lat);
    changed = true;
  }
  if (point.lon > lon1) {
    lon1 = point.lon;
    changed = true;
  }
  if (lat > MaskedLat(lat1)) {
    lat1 = static_cast<uint32_t>(lat);
    changed = true;
  }
  return changed;
}

bool GeoRect::ExtendByShape(const ShapePart* chain) {
  if (!chain) {
    return false;
  }
  bool changed = false;
  for (const ShapePart* part = chain;; part = part->Next()) {
    // Both calls run: `changed` must not short-circuit the second extension.
    const bool byNorthEast = ExtendByPoint(part->bounds.NorthEast());
    const bool bySouthWest = ExtendByPoint(part->bounds.SouthWest());
    changed = changed || byNorthEast || bySouthWest;
    if (part->IsLast()) {
      return changed;
    }
  }
}

bool GeoRect::ContainsPoint(const GeoPoint& point) const {
  // With lon0 at most one full turn and a non-negative point longitude, the
  // shifted longitude is never below lon0: only the upper bound is tested.
  const bool lonPasses = (lon0 <= point.lon && point.lon < lon1) || ShiftedEast(point.lon) < lon1;
  const int32_t lat = point.Lat();
  return lonPasses && Lat0() <= lat && lat < Lat1();
}

bool GeoRect::ContainsPointInclusive(const GeoPoint& point, int32_t* lonOffset) const {
  const int32_t lat = point.Lat();
  if (lat < Lat0() || lat > Lat1()) {
    return false;
  }
  if (lon0 <= point.lon && point.lon <= lon1) {
    return true;
  }
  GrowOffset(lonOffset);
  const int64_t shifted = ShiftedEast(point.lon);
  return lon0 <= shifted && shifted <= lon1;
}

uint32_t GeoRect::OutCode(const GeoPoint& point) const {
  const int32_t lat = point.Lat();
  uint32_t code = 0;
  if (point.lon < lon0) {
    code |= kWest;
  }
  if (lat > Lat1()) {
    code |= kNorth;
  }
  if (point.lon > lon1) {
    code |= kEast;
  }
  if (lat < Lat0()) {
    code |= kSouth;
  }
  return code;
}

bool GeoRect::ClipSegment(const GeoPoint& a, const GeoPoint& b, GeoPoint& outA, GeoPoint& outB,
                          int32_t codeA, int32_t codeB) const {
  GeoPoint first{a.lon, a.lat & kGeoLatitudeMask};
  GeoPoint second{b.lon, b.lat & kGeoLatitudeMask};
  uint32_t firstCode = codeA == -1 ? OutCode(first) : static_cast<uint32_t>(codeA);
  uint32_t secondCode = codeB == -1 ? OutCode(second) : static_cast<uint32_t>(codeB);
  for (;;) {
    if ((firstCode | secondCode) == 0) {
      outA = first;
      outB = second;
      return true;
    }
    if ((firstCode & secondCode) != 0) {
      break;
    }
    const bool movesFirst = firstCode != 0;
    const uint32_t code = movesFirst ? firstCode : secondCode;
    // Differences and products in 64 bits: two 32-bit coordinates may lie a
    // whole 32-bit range apart, and their difference times a 30-bit latitude
    // difference still fits.
    const int64_t lonA = first.lon, latA = first.Lat();
    const int64_t lonB = second.lon, latB = second.Lat();
    int64_t lon = 0, lat = 0;
    if ((code & (kNorth | kSouth)) != 0) {
      const int64_t edge = (code & kNorth) != 0 ? Lat1() : Lat0();
      // Only outcodes handed in by the caller that do not describe the end
      // points can meet a zero divisor; such a segment is not clipped.
      if (latB == latA) {
        break;
      }
      lon = lonA + (lonB - lonA) * (edge - latA) / (latB - latA);
      lat = edge;
    } else {
      const int64_t edge = (code & kEast) != 0 ? lon1 : lon0;
      if (lonB == lonA) {
        break;
      }
      lat = latA + (latB - latA) * (edge - lonA) / (lonB - lonA);
      lon = edge;
    }
    const GeoPoint crossing{static_cast<int32_t>(lon), static_cast<uint32_t>(lat) & kGeoLatitudeMask};
    if (movesFirst) {
      first = crossing;
      firstCode = OutCode(first);
    } else {
      second = crossing;
      secondCode = OutCode(second);
    }
  }
  outA = GeoPoint{};
  outB = GeoPoint{};
  return false;
}

bool GeoRect::Intersects(const GeoRect& reference) const {
  if (Lat1() < reference.Lat0() || Lat0() > reference.Lat1()) {
    return false;
  }
  if (lon1 >= reference.lon0 && lon0 <= reference.lon1) {
    return true;
  }
  return ShiftedEast(lon1) >= reference.lon0 && ShiftedEast(lon0) <= reference.lon1;
}

bool GeoRect::OverlapsStrict(const GeoRect& reference) const {
  const bool lonPasses =
      (lon0 < reference.lon1 && lon1 > reference.lon0) || ShiftedEast(lon0) < reference.lon1;
  return lonPasses && Lat0() < reference.Lat1() && Lat1() > reference.Lat0();
}

bool GeoRect::OverlapsInclusive(const GeoRect& reference) const {
  const bool lonPasses =
      (lon0 <= reference.lon1 && lon1 >= reference.lon0) || ShiftedEast(lon0) <= reference.lon1;
  return lonPasses && Lat0() <= reference.Lat1() && Lat1() >= reference.Lat0();
}

bool GeoRect::ContainsRect(const GeoRect& tested) const {
  const bool lonPasses = (lon0 <= tested.lon0 && tested.lon1 <= lon1) || ShiftedEast(tested.lon1) <= lon1;
  return lonPasses && tested.Lat0() >= Lat0() && tested.Lat1() <= Lat1();
}

bool GeoRect::Intersection(const GeoRect& tested, GeoRect& out) const {
  if (Lat1() < tested.Lat0() || Lat0() > tested.Lat1()) {
    return false;
  }
  out.lat0 = static_cast<uint32_t>(std::max(Lat0(), tested.Lat0()));
  out.lat1 = static_cast<uint32_t>(std::min(Lat1(), tested.Lat1()));
  if (lon1 >= tested.lon0 && lon0 <= tested.lon1) {
    out.lon0 = std::max(lon0, tested.lon0);
    out.lon1 = std::min(lon1, tested.lon1);
    return true;
  }
  if (lon1 >= ShiftedEast(tested.lon0) && lon0 <= ShiftedEast(tested.lon1)) {
    // The overlap in the tested rectangle's frame: this rectangle shifted
    // west by a full turn. Both results fit 32 bits: the first is at least
    // tested.lon0, and here lon1 - kGeoFullTurn is at least tested.lon0 too.
    out.lon0 = static_cast<int32_t>(std::max(int64_t{lon0} - kGeoFullTurn, int64_t{tested.lon0}));
    out.lon1 = static_cast<int32_t>(std::min(int64_t{lon1} - kGeoFullTurn, int64_t{tested.lon1}));
    return true;
  }
  return false;
}

bool ShapePart::IntersectsRect(const GeoRect& reference, int32_t* lonOffset) const {
  if (bounds.Lat1() < reference.Lat0() || bounds.Lat0() > reference.Lat1()) {
    return false;
  }
  if (bounds.lon1 >= reference.lon0 && bounds.lon0 <= reference.lon1) {
    return true;
  }
  GrowOffset(lonOffset);
  return ShiftedEast(bounds.lon1) >= reference.lon0 && ShiftedEast(bounds.lon0) <= reference.lon1;
}
