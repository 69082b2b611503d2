// Generated networks opened as maps in the process-wide map set, for the
// routing tests, fuzz replays and benchmarks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/journey/VertexKey.h"
#include "tests/maps/RoadNetwork.h"
#include "tests/maps/MapMemory.h"

namespace routing_test {

// Archives read through the process-wide memory and block cache.
using map_writer::InstallMapMemory;

// A network's maps, open and in a map set that is the process-wide one
// while this object lives.
class OpenNetwork {
public:
  OpenNetwork(road_network::Network network, const std::string& name, bool withOverlay,
              const road_network::OverlayOptions& options = {});
  ~OpenNetwork();
  OpenNetwork(const OpenNetwork&) = delete;
  OpenNetwork& operator=(const OpenNetwork&) = delete;

  bool IsOpen() const { return open_; }
  const road_network::Network& Network() const { return network_; }
  const road_network::WrittenMaps& Written() const { return written_; }
  // The search key of a directed segment: its graph vertex when the map has
  // routing data and `graph` is set, otherwise its segment pseudo-vertex.
  VertexKey Key(uint32_t directed, bool graph) const;

private:
  road_network::Network network_;
  road_network::WrittenMaps written_;
  std::vector<std::unique_ptr<MapArchive>> maps_;
  MapSet set_;
  bool open_ = false;
};

} // namespace routing_test
