/*
 * Builds a route segment from plain ids or from a routing vertex key and fetches its road element
 * on demand. The constructors just store the ids, without checking them. GetElement looks them up
 * in the map set and keeps the element in the segment, so later calls return it without reading.
 */
#include "ostrellib/journey/RouteSegment.h"

#include "ostrellib/address/ARelement.h"
#include "ostrellib/address/ElementReader.h"
#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logJourney, "Journey");

using ostrellib::debug::kError;

namespace ostrellib::journey {

RouteSegment::RouteSegment(uint32_t mapIdIn, uint32_t segmentIdIn, uint8_t directionIn)
    : mapId(mapIdIn), segmentId(segmentIdIn), direction(directionIn) {}

RouteSegment::RouteSegment(const VertexKey& key)
    : mapId(key.mapId),
      segmentId(key.vertexId & ~(VertexKey::kPseudoVertex | VertexKey::kDirectionBit)),
      direction((key.vertexId & VertexKey::kDirectionBit) != 0 ? 1 : 0) {}

const std::shared_ptr<ARelement>& RouteSegment::GetElement() {
  // A reference, so that assigning to it fills the segment's own slot.
  std::shared_ptr<ARelement>& handle = elements[1];
  if (handle == nullptr) {
    auto reader = std::make_unique<ElementReader>();
    if (FindElementInMapSet(mapId, segmentId, *reader)) {
      handle = std::make_shared<ARelement>(*reader);
    } else {
      LMV_LOG(g_logJourney, kError, "ElementReader::FindElement() failed!");
    }
  }
  return handle;
}

} // namespace ostrellib::journey
