/*
 * Prices the partly travelled segments at the two ends of a route and names the vertex they are
 * seeded at. PartialCost scales the time part of FullCost by position, and TargetCost builds on
 * both.
 */
#include "ostrellib/routing/RouteCosts.h"

#include <algorithm>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/routing/SegmentCost.h"

namespace ostrellib::routing {

namespace {

constexpr uint32_t kLongestSplitLength = 16384;  // keeps (time part × position) within 32 bits

// Stops one below kClosedCost, so a large sum is not mistaken for a closed segment.
uint32_t CostSumSaturated(uint32_t a, uint32_t b) {
  const uint64_t sum = static_cast<uint64_t>(a) + b;
  return sum >= kClosedCost ? kClosedCost - 1 : static_cast<uint32_t>(sum);
}

} // namespace

uint32_t FullCost(const ARelement* element, uint8_t direction, uint32_t profile) {
  const RoadAttributes road = RoadAttributes::Of(element);
  if (!road.IsRoad()) {
    return 0;
  }
  return SegmentCost(road, direction, profile);
}

// With time 1000, length 200 and position 50, direction 0 gives 1000 - 1000 * 150 / 200 = 250 and
// direction 1 gives 750. Positions past the end count as the end.
uint32_t PartialCost(const ARelement* element, uint8_t direction, uint32_t position, uint32_t profile) {
  const uint32_t cost = FullCost(element, direction, profile);
  uint32_t length = RoadAttributes::Of(element).Length();
  uint32_t part = std::min(position, length);
  if (direction == 0) {
    part = length - part;
  }
  // Halving both keeps their ratio: 10000 of 40000 becomes 2500 of 10000.
  while (length >= kLongestSplitLength) {
    length >>= 1;
    part >>= 1;
  }
  if (length == 0) {
    return cost;
  }
  return cost - ((cost & kCostTimeBits) * part) / length;
}

uint32_t TargetCost(const ARelement* element, uint32_t start, uint32_t target, uint8_t direction, uint32_t profile) {
  if (element == nullptr) {
    return 0;
  }
  if (start == kNoStartPosition) {
    return PartialCost(element, direction, target, profile);
  }
  // Equal positions count as ahead in both directions.
  const bool ahead = direction == 0 ? target >= start : start >= target;
  if (ahead) {
    return 0;
  }
  return CostSumSaturated(CostSumSaturated(PartialCost(element, direction, target, profile),
                                   FullCost(element, direction, profile)),
                      kBehindStartCost);
}

VertexKey SegmentKeyOf(const ARelement& element, uint8_t direction, uint32_t profile) {
  const uint32_t mapId = (element.kind >> 16) & 0xFF;
  return VertexKey{mapId, SegmentVertexId(RoadAttributes::Of(&element), element.id, direction, profile)};
}

} // namespace ostrellib::routing
