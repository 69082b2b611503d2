/*
 * Decodes packed road attribute words and turns them into a cost per direction and profile. Reads
 * go through Word, which yields 0 outside the data, so short attributes need no checks elsewhere.
 * The cost is a scaled travel time with penalties added in higher bits.
 */
#include "ostrellib/routing/SegmentCost.h"

#include "ostrellib/address/ARelement.h"
#include "ostrellib/journey/VertexKey.h"
#include "ostrellib/routing/OverlayVertex.h"

namespace ostrellib::routing {

namespace {

// Factors are in 256ths, so 256 leaves the time unchanged. The kind factor is added to the class
// factor: class 7 with kind 3 gives 538, turning a time of 720 into 1513.
constexpr uint32_t kClassFactor[10] = {217, 217, 230, 243, 256, 256, 384, 512, 768, 1024};
constexpr uint32_t kKindFactor[8] = {0, 0, 0, 26, 13, 13, 26, 256};
// Both penalties lie above the 18 time bits that kCostTimeBits masks.
constexpr uint32_t kClosedPenalty = 0x1000000u;
constexpr uint32_t kConditionPenalty = 0x40000u;

} // namespace

RoadAttributes RoadAttributes::Of(const ARelement* element) {
  if (element == nullptr) {
    return {};
  }
  return RoadAttributes(element->GetRoadAttributes(), element->attributeLength);
}

uint32_t SegmentVertexId(const RoadAttributes& road, uint32_t segmentId, uint32_t direction, uint32_t profile) {
  const int32_t graphId = road.VertexId(direction);
  if (graphId >= 0 && profile < 8) {
    return static_cast<uint32_t>(graphId);
  }
  return (segmentId & 0x3FFFFFFFu) | VertexKey::kPseudoVertex | (direction != 0 ? VertexKey::kDirectionBit : 0);
}

uint32_t RoadAttributes::Word(uint32_t i) const {
  if (bytes_ == nullptr || i >= length_ / 4) {
    return 0;
  }
  const uint8_t* p = bytes_ + 4 * i;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// List B starts after list A's variable-sized data, whose sizes are in A's header. A header of
// 0x31 gives 7 + 3 + 0 + 2 = 12.
uint32_t RoadAttributes::ListHeaderIndex(uint32_t list) const {
  if (list == 0) {
    return 6;
  }
  const uint32_t h = Word(6);
  return 7 + ((h >> 4) & 0x7F) + ((h >> 19) & 0x3F) + 2 * (h & 0xF);
}

uint32_t RoadAttributes::ListCount(uint32_t list) const {
  const uint32_t header = ListHeaderIndex(list);
  const uint32_t count = (Word(header) >> 4) & 0x7F;
  const uint32_t words = WordCount();
  // Tested first so that the unsigned subtraction below cannot wrap.
  if (header + 1 >= words) {
    return 0;
  }
  return count < words - header - 1 ? count : words - header - 1;
}

uint32_t SegmentCost(const RoadAttributes& road, uint8_t direction, uint32_t profile) {
  if (profile >= 12) {
    return kClosedCost;
  }
  const uint32_t w = road.Word(0);
  const uint32_t kind = road.Kind();
  const uint32_t cls = road.Class();
  const uint32_t length = road.Length();
  const uint32_t fixedSpeedCost = length * 36 / 450;
  if (profile >= 8) {
    const uint32_t m = kind == 7 ? 5 : 6;
    return fixedSpeedCost * m / 6 + (((w >> 26) & 1) == 0 ? kClosedPenalty : 0);
  }
  uint32_t speed = road.Speed();
  // Also keeps the division below from dividing by zero.
  if (speed == 0) {
    speed = ((w >> 25) & 1) != 0 ? 115 : 30;
  }
  const uint32_t timedCost = length * 36 / (speed * 10);
  const uint32_t factor = (cls < 10 ? kClassFactor[cls] : 256) + kKindFactor[kind];
  uint32_t cost = ((profile < 4 ? timedCost : fixedSpeedCost) * factor) >> 8;
  if (!road.IsOpen(direction)) {
    cost += kClosedPenalty;
  }
  const bool flagT = road.ListFlagT(direction != 0 ? 1 : 0);
  bool conditionFails = false;
  // Profiles 0-3 use the road's speed and 4-7 a fixed one; within each group the remainder picks
  // the condition, so 1 and 5 share theirs.
  switch (profile % 4) {
    case 0: break;
    case 1: conditionFails = kind != 0; break;
    case 2: conditionFails = !flagT; break;
    case 3: conditionFails = kind != 0 && !flagT; break;
  }
  if (conditionFails) {
    cost += kConditionPenalty;
  }
  return cost;
}

} // namespace ostrellib::routing
