// What a route's start and destination cost on their own segments: the
// whole segment, the part of it behind a position, and a destination's cost
// with or without a start on the same segment; and the vertex a segment is
// seeded at.
//
// Positions and lengths are in the same unit (decimetres); the low 18 bits
// of a cost are its time part, the bits above it penalties, which pass
// through the split unchanged.
#pragma once

#include <cstdint>

#include "ostrellib/journey/VertexKey.h"

class ARelement;

namespace ostrellib::routing {

// A destination ahead of the start on their shared segment is reached
// without leaving it; one behind it needs a way round, costed as a whole
// segment more and two turns.
constexpr uint32_t kBehindStartCost = 72000;
constexpr uint32_t kNoStartPosition = 0xFFFFFFFFu;
// The time part of a cost.
constexpr uint32_t kCostTimeBits = 0x3FFFF;

// SegmentCost of the element's road attributes in the direction; 0 for no
// element or an element without road attributes.
uint32_t FullCost(const ARelement* element, uint8_t direction, uint32_t profile);
// The cost of the part of the segment behind the position in the travel
// direction. A segment of length 0 has no parts: the whole cost.
uint32_t PartialCost(const ARelement* element, uint8_t direction, uint32_t position, uint32_t profile);
// The seeding cost of a destination at `target` travelled in `direction`,
// with the start position on the same segment or kNoStartPosition.
uint32_t TargetCost(const ARelement* element, uint32_t start, uint32_t target, uint8_t direction, uint32_t profile);

// The vertex of the road element travelled in the direction: its graph
// vertex when it has one and the profile uses the overlay, else its segment
// pseudo-vertex.
VertexKey SegmentKeyOf(const ARelement& element, uint8_t direction, uint32_t profile);

} // namespace ostrellib::routing
