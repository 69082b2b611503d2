// A geographic position in map units (1/450,000 degree) and the constants of
// the unit system that every geodata and map drawing component shares.
//
// Longitudes wrap at one full turn: 0 and kGeoFullTurn both denote the 180th
// meridian. The latitude word carries two flag bits on top of its 30-bit
// field; every comparison and every arithmetic use masks them off first.
#pragma once

#include <cstdint>

inline constexpr int32_t kGeoUnitsPerDegree = 450000;
// One full turn of longitude: wrap-aware tests shift the tested object east by this.
inline constexpr int32_t kGeoFullTurn = 162000000;
// The 30-bit latitude field of a latitude word; the top two bits are flags.
inline constexpr uint32_t kGeoLatitudeMask = 0x3FFFFFFF;
// Latitude fields of the poles and of the equator (0 is the south pole).
inline constexpr uint32_t kGeoNorthPole = 81000000;
inline constexpr uint32_t kGeoEquator = 40500000;

struct GeoPoint {
  int32_t lon = 0;   // (longitude in degrees + 180) x 450,000
  uint32_t lat = 0;  // low 30 bits: (latitude in degrees + 90) x 450,000; top 2 bits: flags

  // The latitude without its flag bits.
  int32_t Lat() const { return static_cast<int32_t>(lat & kGeoLatitudeMask); }

  // Brings a longitude beyond one full turn back into 0..kGeoFullTurn (a
  // negative one is left as it is), and a latitude beyond the north pole to
  // the pole, flags cleared.
  void Normalize();

  friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};
static_assert(sizeof(GeoPoint) == 8, "a point is two 32-bit words in stored chains");
