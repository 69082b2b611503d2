// One segment of a route: a road segment of one map and the direction in
// which it is travelled. It reads its road element on demand and keeps it
// in a shared handle, so copies of a segment share the element.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ostrellib/journey/VertexKey.h"

class ARelement;

namespace ostrellib::journey {

class RouteSegment {
public:
  // Not travelled in the digitised direction.
  static constexpr uint8_t kAgainst = 1;

  RouteSegment(uint32_t mapId, uint32_t segmentId, uint8_t direction);
  // The key's map id; its vertex id without bits 30 and 31 (the pseudo-vertex
  // mark and the direction) as segment id; bit 31 as direction.
  explicit RouteSegment(const VertexKey& key);

  // The segment's road element, read through the map set's segment index on
  // first use; null (logged) when it cannot be found, and tried again next time.
  const std::shared_ptr<ARelement>& GetElement();

  uint32_t mapId;
  uint32_t segmentId;
  uint32_t unused = 1;
  uint8_t direction;
  // The second handle holds the road element once read; the others are spare.
  std::array<std::shared_ptr<ARelement>, 4> elements;
};

} // namespace ostrellib::journey
