// The road attributes of a road element as the routing code reads them, and
// the cost of travelling one road segment per routing profile.
//
// Attribute word 0 holds the kind (bits 2-4), class (5-8), open bits (13:
// direction 1, 14: direction 0), speed (15-22), bit Z (23), bit F (25, the
// default speed 115 instead of 30) and bit W (26); words 2 and 3 the graph
// vertex ids of the segment in its two directions (negative: none); word 5
// the length; word 6 the header of connection list A (the digitised end),
// followed by list A and then list B (the digitised start). Words past the
// attribute bytes read 0.
#pragma once

#include <cstdint>

class ARelement;

namespace ostrellib::routing {

class RoadAttributes {
public:
  RoadAttributes() = default;
  RoadAttributes(const uint8_t* bytes, uint32_t length) : bytes_(bytes), length_(bytes != nullptr ? length : 0) {}
  // The element's road attributes; empty (no road) without them.
  static RoadAttributes Of(const ARelement* element);

  bool IsRoad() const { return bytes_ != nullptr; }
  uint32_t WordCount() const { return length_ / 4; }
  // Word i, little-endian; 0 past the attribute bytes.
  uint32_t Word(uint32_t i) const;

  uint32_t Kind() const { return (Word(0) >> 2) & 7; }
  uint32_t Class() const { return (Word(0) >> 5) & 15; }
  uint32_t Speed() const { return (Word(0) >> 15) & 0xFF; }
  bool IsOpen(uint32_t direction) const { return ((Word(0) >> (direction == 0 ? 14 : 13)) & 1) != 0; }
  bool BitZ() const { return ((Word(0) >> 23) & 1) != 0; }
  uint32_t Length() const { return Word(5); }
  int32_t VertexId(uint32_t direction) const { return static_cast<int32_t>(Word(direction == 0 ? 2 : 3)); }

  // The word index of the header of list A (end 0) or list B (end 1).
  uint32_t ListHeaderIndex(uint32_t list) const;
  uint32_t ListHeader(uint32_t list) const { return Word(ListHeaderIndex(list)); }
  // Connections of the list, capped at the attribute end.
  uint32_t ListCount(uint32_t list) const;
  uint32_t Connection(uint32_t list, uint32_t i) const { return Word(ListHeaderIndex(list) + 1 + i); }
  bool ListFlagT(uint32_t list) const { return ((ListHeader(list) >> 17) & 1) != 0; }
  bool ListOnBorder(uint32_t list) const { return ((ListHeader(list) >> 18) & 1) != 0; }

private:
  const uint8_t* bytes_ = nullptr;
  uint32_t length_ = 0;
};

// The list holding the connections of a segment travelled in `direction` at
// its end `end` (0: where it is left, 1: where it is entered): list A (0)
// when the direction equals the end, otherwise list B (1).
inline uint32_t ListForEnd(uint32_t direction, uint32_t end) {
  return direction == end ? 0 : 1;
}

// The vertex id that stands for the road segment `segmentId` travelled in
// `direction` (0: digitised): its graph vertex (attribute word 2 or 3) when
// it has one and the profile uses the overlay (below 8), else its segment
// pseudo-vertex. Seeds, road-map edges and border crossings all name a
// directed segment by this one id, so that the two search directions meet
// on it.
uint32_t SegmentVertexId(const RoadAttributes& road, uint32_t segmentId, uint32_t direction, uint32_t profile);

// Cost of the segment travelled in `direction` (0: digitised) for the
// profile; kClosedCost for profiles of 12 or more.
uint32_t SegmentCost(const RoadAttributes& road, uint8_t direction, uint32_t profile);

} // namespace ostrellib::routing
