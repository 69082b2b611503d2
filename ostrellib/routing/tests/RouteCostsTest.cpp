// The costs of a route's start and destination on their own segments, and
// the vertex a segment is seeded at.
#include <gtest/gtest.h>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/routing/RouteCosts.h"

using namespace ostrellib::routing;

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A road element of map 3 with the attribute words given (word 5 the length).
ARelement Road(uint32_t id, std::vector<uint32_t> words) {
  ARelement element;
  element.kind = 0xA0 | (3u << 16);
  element.flags = 0x04;
  element.id = id;
  element.extra.assign(12, 0);
  for (uint32_t w : words) PutWord(element.extra, w);
  element.attributeLength = static_cast<uint16_t>(4 * words.size());
  element.extra.resize(element.extra.size() + 2, 0);
  return element;
}

// Class 4, kind 0, both directions open, bit W, speed 50: profile 0 costs
// length × 36 / 500.
constexpr uint32_t kWord0 = (4u << 5) | (1u << 13) | (1u << 14) | (50u << 15) | (1u << 26);
// Open only in the digitised direction.
constexpr uint32_t kOneWay = (4u << 5) | (1u << 14) | (50u << 15) | (1u << 26);

TEST(RouteCosts, WholeAndPartialSegments) {
  const ARelement road = Road(7, {kWord0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1000});
  const ARelement oneWay = Road(8, {kOneWay, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1000});
  const ARelement empty = Road(9, {kWord0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0});
  const ARelement longRoad = Road(10, {kWord0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 40000});
  ARelement notRoad = road;
  notRoad.flags = 0;

  EXPECT_EQ(FullCost(&road, 0, 0), 72u);
  EXPECT_EQ(FullCost(&road, 1, 0), 72u);
  EXPECT_EQ(FullCost(&oneWay, 1, 0), 72u + 0x1000000u);
  EXPECT_EQ(FullCost(nullptr, 0, 0), 0u);
  EXPECT_EQ(FullCost(&notRoad, 0, 0), 0u);

  const struct {
    const char* name;
    const ARelement* element;
    uint8_t direction;
    uint32_t position;
    uint32_t expected;
  } cases[] = {
      // Direction 0: the part from the digitised start to the position.
      {"digitised, 300 of 1000", &road, 0, 300, 72 - (72 * 700) / 1000},
      {"against, 300 of 1000", &road, 1, 300, 72 - (72 * 300) / 1000},
      {"at the start", &road, 0, 0, 0},
      {"beyond the end", &road, 0, 5000, 72},
      {"penalty bits pass through", &oneWay, 1, 250, 0x1000000u + 72 - (72 * 250) / 1000},
      // 40,000 halves twice to 10,000: the position with it.
      {"long segment", &longRoad, 0, 10000, 2880 - (2880 * 7500) / 10000},
      // A segment of length 0 has no parts: the whole cost, no division.
      {"length 0", &empty, 0, 0, 0},
      {"no element", nullptr, 0, 10, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PartialCost(c.element, c.direction, c.position, 0), c.expected) << c.name;
  }
}

TEST(RouteCosts, ZeroLengthSegmentWithACostIsTakenWhole) {
  // Bit F with no speed: 115; a length of 0 still has penalty bits.
  const ARelement closed = Road(4, {(4u << 5) | (1u << 13), 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0});
  EXPECT_EQ(PartialCost(&closed, 0, 500, 0), 0x1000000u);
  EXPECT_EQ(PartialCost(&closed, 1, 500, 0), 0u);
}

TEST(RouteCosts, DestinationWithAndWithoutAStartOnItsSegment) {
  const ARelement road = Road(7, {kWord0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1000});
  const uint32_t partial0 = PartialCost(&road, 0, 400, 0);
  const uint32_t partial1 = PartialCost(&road, 1, 400, 0);
  const struct {
    uint32_t start;
    uint8_t direction;
    uint32_t expected;
  } cases[] = {
      {kNoStartPosition, 0, partial0},
      {kNoStartPosition, 1, partial1},
      {100, 0, 0},                             // ahead
      {400, 0, 0},                             // at the start: ahead
      {700, 1, 0},                             // ahead against the digitisation
      {700, 0, partial0 + 72 + 72000},         // behind
      {100, 1, partial1 + 72 + 72000},         // behind against it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TargetCost(&road, c.start, 400, c.direction, 0), c.expected) << c.start << "/" << int(c.direction);
  }
  EXPECT_EQ(TargetCost(nullptr, 100, 400, 0, 0), 0u);
}

TEST(RouteCosts, SeedVertexIsTheGraphVertexWhenTheProfileUsesIt) {
  const ARelement graph = Road(5, {kWord0, 0, 0x120, 0x2000, 0, 1000});
  const ARelement none = Road(6, {kWord0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1000});
  EXPECT_EQ(SegmentKeyOf(graph, 0, 0), (VertexKey{3, 0x120}));
  EXPECT_EQ(SegmentKeyOf(graph, 1, 7), (VertexKey{3, 0x2000}));
  EXPECT_EQ(SegmentKeyOf(graph, 0, 9), (VertexKey{3, 0x40000005u}));
  EXPECT_EQ(SegmentKeyOf(graph, 1, 8), (VertexKey{3, 0xC0000005u}));
  EXPECT_EQ(SegmentKeyOf(none, 0, 0), (VertexKey{3, 0x40000006u}));
  EXPECT_EQ(SegmentKeyOf(none, 1, 0), (VertexKey{3, 0xC0000006u}));
}

} // namespace
