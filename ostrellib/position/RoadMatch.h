// Finding the roads near a point and projecting the point onto their shape
// segments: the snapping steps of a location.
//
// Distances are decimetres (ApproxDistance), radii metres; a search radius r
// covers a square of 4r map units each side of the point (one unit is about
// a quarter of a metre).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/geomath/GeoPoint.h"

namespace ostrellib::position {

using RoadList = std::vector<std::unique_ptr<ARelement>>;

// The projection of a point onto one shape segment A-B of a road.
struct MatchRecord {
  uint32_t distance = 0;         // to the road: perpendicular, or to the nearer end when clamped
  uint32_t rankingDistance = 0;  // what the records are ordered by; starts as the distance
  uint32_t mapId = 0;
  uint32_t segmentId = 0;
  uint32_t perpendicular = 0;
  int32_t along = 0;             // from A towards B, clamped to [0, |AB|]
  uint32_t toA = 0;
  uint32_t toB = 0;
  uint32_t length = 0;           // |AB|
  uint32_t segmentIndex = 0;     // A-B is the segment from point index to index + 1
  int32_t bearing = 0;           // of A->B, whole degrees
  int32_t angle = 0;             // between A->point and A->B, whole degrees
  GeoPoint a;
  GeoPoint b;
  bool clamped = false;          // the projection fell outside A-B
  uint32_t element = 0;          // index of the road in the list ranked
};

// Projects P onto A-B; fills the geometric fields of the record.
void MatchSegment(const GeoPoint& p, const GeoPoint& a, const GeoPoint& b, MatchRecord& out);

// Appends a copy of every road (class 10, second kind byte with a zero low
// nibble) whose bounds strictly overlap the square of radius r around P, in
// every map of the map set that has an area tree.
void CollectRoads(const GeoPoint& p, uint32_t radius, RoadList& out);
// The same through the caller's reader (a reader is large: one serves a
// caller's every pass).
void CollectRoads(const GeoPoint& p, uint32_t radius, RoadList& out, ElementReader& reader);

// Matches P against every shape segment of every road's first shape part and
// keeps the records no farther than `maximum`, sorted by ranking distance
// (stable: equal distances keep the roads' order). False for the point (0, 0)
// or an empty list.
bool RankRoads(const GeoPoint& p, std::vector<MatchRecord>& out, uint32_t maximum, const RoadList& roads);

// Decimetres along the element's first shape part from its first point to
// the record's projected point.
uint32_t PositionAlong(const ARelement& road, const MatchRecord& match);

} // namespace ostrellib::position
