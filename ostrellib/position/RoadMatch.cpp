/*
 * Gathers the roads near a point and measures the point against their shapes. CollectRoads walks
 * the area trees of the maps with a square as a coarse filter and copies the roads it meets.
 * RankRoads then projects the point onto their segments through MatchSegment, drops what is too
 * far and sorts the rest. PositionAlong turns a chosen record into a distance from the road's
 * first point, and needs the same road the record was made from.
 */
#include "ostrellib/position/RoadMatch.h"

#include <algorithm>
#include <cstdlib>

#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/TreeCursor.h"
#include "ostrellib/geomath/FixedTrig.h"
#include "ostrellib/geomath/GeoDistance.h"
#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/ShapePart.h"

namespace ostrellib::position {

namespace {

constexpr uint32_t kRoadClass = 10;

// Whole degrees (0..360) of the vector from A to X, its east-west component
// shortened by the cosine of A's latitude.
int32_t BearingDegrees(const GeoPoint& a, const GeoPoint& x) {
  const int64_t lonDelta = static_cast<int64_t>(x.lon) - a.lon;
  const int64_t dx = (lonDelta * static_cast<int64_t>(LatitudeScale(a))) >> 24;
  const int64_t dy = static_cast<int64_t>(x.Lat()) - a.Lat();
  return AngleOfVector(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) >> 8;
}

GeoRect SearchSquare(const GeoPoint& p, uint32_t radius) {
  // Four map units per metre: radius 50 reaches 200 units each way. The sums are made in 64 bits
  // and clamped, so a large radius cannot wrap round to the other side.
  const int64_t half = 4 * static_cast<int64_t>(radius);
  const int64_t lat = p.Lat();
  GeoRect square;
  square.lon0 = static_cast<int32_t>(std::clamp<int64_t>(p.lon - half, INT32_MIN, INT32_MAX));
  square.lon1 = static_cast<int32_t>(std::clamp<int64_t>(p.lon + half, INT32_MIN, INT32_MAX));
  square.lat0 = static_cast<uint32_t>(std::max<int64_t>(lat - half, 0)) & kGeoLatitudeMask;
  square.lat1 = static_cast<uint32_t>(std::min<int64_t>(lat + half, kGeoLatitudeMask));
  return square;
}

bool IsCollectedRoad(const RawElement& element, const GeoRect& square) {
  return !element.malformed && element.Class() == kRoadClass && ((element.kind >> 8) & 0x0F) == 0 &&
         element.bounds.OverlapsStrict(square);
}

void CollectFromMap(MapArchive* map, const GeoRect& square, RoadList& out, ElementReader& reader) {
  TreeCursor cursor(map);
  do {
    reader.SelectMap(cursor.Current());
    while (reader.HasMore()) {
      const RawElement& element = reader.GetElement();
      if (IsCollectedRoad(element, square)) {
        out.push_back(std::make_unique<ARelement>(reader));
      }
      reader.Advance();
    }
    // Passing over a child leaves out its whole subtree, so the search relies on each node's
    // rectangle enclosing the roads below it.
    for (const TreeCursor::Node* child = cursor.ChildrenBegin(); child != cursor.ChildrenEnd(); ++child) {
      if ((child->flag0 != 0 || child->flag1 != 0) && child->rect.OverlapsStrict(square)) {
        cursor.Pending().push_back(*child);
      }
    }
  } while (cursor.Back());
}

} // namespace

void MatchSegment(const GeoPoint& p, const GeoPoint& a, const GeoPoint& b, MatchRecord& out) {
  const int32_t toA = ApproxDistance(p, a);
  const int32_t toB = ApproxDistance(p, b);
  const int32_t length = ApproxDistance(a, b);
  out.toA = static_cast<uint32_t>(toA);
  out.toB = static_cast<uint32_t>(toB);
  out.length = static_cast<uint32_t>(length);
  out.a = a;
  out.b = b;

  const int32_t towardsPoint = BearingDegrees(a, p);
  out.bearing = BearingDegrees(a, b);
  // Not folded to 180: bearings of 350 and 10 give 340, which has the cosine of 20 and only the
  // sign of its sine reversed; the absolute value taken for perpendicular removes that sign.
  out.angle = std::abs(towardsPoint - out.bearing);

  // cos and sin x 2^24 brought to 2^9, so that the products stay well inside
  // 64 bits whatever the distance.
  const int64_t along = ((static_cast<int64_t>(CosDegrees(out.angle) >> 15) * toA) >> 9);
  // With toA 1,000 and an angle of 60 degrees, along is about 256 * 1,000 >> 9 = 500 and across
  // about 443 * 1,000 >> 9 = 865.
  const int64_t across = ((static_cast<int64_t>(SinDegrees(out.angle) >> 15) * toA) >> 9);
  out.perpendicular = static_cast<uint32_t>(std::min<int64_t>(across < 0 ? -across : across, INT32_MAX));
  out.clamped = false;
  // If A-B is only 400 long, an along of 500 is cut to 400 and the distance becomes the smaller of
  // toA and toB.
  if (along < 0) {
    out.along = 0;
    out.clamped = true;
  } else if (along > length) {
    out.along = length;
    out.clamped = true;
  } else {
    out.along = static_cast<int32_t>(along);
  }
  out.distance = out.clamped ? static_cast<uint32_t>(toA < toB ? toA : toB) : out.perpendicular;
  out.rankingDistance = out.distance;
}

void CollectRoads(const GeoPoint& p, uint32_t radius, RoadList& out) {
  ElementReader reader;
  CollectRoads(p, radius, out, reader);
}

void CollectRoads(const GeoPoint& p, uint32_t radius, RoadList& out, ElementReader& reader) {
  const MapSet* maps = GetMapSet();
  if (maps == nullptr) {
    return;
  }
  const GeoRect square = SearchSquare(p, radius);
  for (uint32_t tag = 0; tag < maps->Size(); ++tag) {
    MapArchive* map = maps->Get(tag);
    if (map != nullptr && map->Parameters().treeFlag == 1) {
      CollectFromMap(map, square, out, reader);
    }
  }
}

// Appends to out and sorts the whole of it, so callers pass an empty list. True only says that
// there was something to compare: out stays empty when every segment lies beyond maximum.
bool RankRoads(const GeoPoint& p, std::vector<MatchRecord>& out, uint32_t maximum, const RoadList& roads) {
  if ((p.lon == 0 && p.Lat() == 0) || roads.empty()) {
    return false;
  }
  for (uint32_t index = 0; index < roads.size(); ++index) {
    const ARelement& road = *roads[index];
    const ShapePart* part = road.Shape();
    if (part == nullptr) {
      continue;
    }
    const GeoPoint* points = part->Points();
    // Written as i + 1 because PointCount() - 1 would wrap for a part without points.
    for (uint32_t i = 0; i + 1 < part->PointCount(); ++i) {
      MatchRecord record;
      MatchSegment(p, points[i], points[i + 1], record);
      if (record.distance > maximum) {
        continue;
      }
      record.mapId = (road.kind >> 16) & 0xFF;
      record.segmentId = road.id;
      record.segmentIndex = i;
      record.element = index;
      out.push_back(record);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const MatchRecord& x, const MatchRecord& y) {
    return x.rankingDistance < y.rankingDistance;
  });
  return true;
}

uint32_t PositionAlong(const ARelement& road, const MatchRecord& match) {
  uint64_t position = static_cast<uint64_t>(std::max(match.along, 0));
  const ShapePart* part = road.Shape();
  if (part != nullptr) {
    const GeoPoint* points = part->Points();
    // The cap keeps points[i + 1] inside the part. For a record on segment 2 with along 40, after
    // segments of 100 and 250 dm, the result is 40 + 100 + 250 = 390.
    const uint32_t end = std::min(match.segmentIndex, part->PointCount() > 0 ? part->PointCount() - 1 : 0);
    for (uint32_t i = 0; i < end; ++i) {
      position += static_cast<uint32_t>(ApproxDistance(points[i], points[i + 1]));
    }
  }
  return static_cast<uint32_t>(std::min<uint64_t>(position, UINT32_MAX));
}

} // namespace ostrellib::position
