// One road segment on which a route may start or end: the segment, where the
// point's projection lies along it, and the extra cost of reaching the road
// from the point.
#pragma once

#include <cstdint>

namespace ostrellib::position {

struct SegmentCandidate {
  uint32_t mapId = 0;      // the map's place in the map set
  uint32_t segmentId = 0;  // the road element's id in that map
  // Decimetres along the element's first shape part, from its first point to
  // the projected point.
  uint32_t position = 0;
  uint8_t direction = 0;   // 0: the digitised direction
  uint8_t twoWay = 0;      // 1: both directions may be used
  // Decimetres from the point to the road, divided by 30.
  uint32_t extraCost = 0;
  uint8_t flag = 0;

  friend bool operator==(const SegmentCandidate&, const SegmentCandidate&) = default;
};

} // namespace ostrellib::position
