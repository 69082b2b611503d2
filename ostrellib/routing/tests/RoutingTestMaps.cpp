/*
 * Writes a generated network to map files, opens them and publishes the set process-wide.
 * Construction does it all, with IsOpen turning false if an archive fails; Key then converts
 * segments to search keys.
 */
#include "ostrellib/routing/tests/RoutingTestMaps.h"

#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/system/AmemoryManager.h"

namespace routing_test {

OpenNetwork::OpenNetwork(road_network::Network network, const std::string& name, bool withOverlay,
                         const road_network::OverlayOptions& options)
    : network_(std::move(network)) {
  InstallMapMemory();
  written_ = road_network::WriteMaps(network_, name, withOverlay, options);
  open_ = true;
  for (uint32_t m = 0; m < written_.paths.size(); ++m) {
    auto map = std::make_unique<MapArchive>();
    if (!map->Open(written_.paths[m].c_str()) || !set_.Add(map.get())) {
      open_ = false;
    }
    maps_.push_back(std::move(map));
  }
  SetMapSet(&set_);
}

OpenNetwork::~OpenNetwork() {
  // The global pointer is cleared only while it still names this set, so a set installed later
  // stays in place.
  if (GetMapSet() == &set_) {
    SetMapSet(nullptr);
  }
}

// Directed 7 means segment 3, direction 1. With localId 5 the graph vertex is offsets[9], as local
// ids start at 1; the pseudo-vertex instead carries direction in bit 31.
VertexKey OpenNetwork::Key(uint32_t directed, bool graph) const {
  const road_network::Segment& s = network_.segments[directed / 2];
  const uint32_t tag = network_.maps[s.map].tag;
  const uint32_t direction = directed & 1;
  const auto& offsets = written_.overlays[s.map].vertexOffset;
  if (graph && !offsets.empty()) {
    return VertexKey{tag, offsets[2 * (s.localId - 1) + direction]};
  }
  return VertexKey{tag, s.localId | VertexKey::kPseudoVertex | (direction << 31)};
}

} // namespace routing_test
