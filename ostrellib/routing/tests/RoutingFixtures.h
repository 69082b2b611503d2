// Small hand-made maps for the routing table tests and fuzz targets: road
// elements with their attribute words, vertex records and "BORD" records,
// written with the map writer into a map set.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "tests/maps/MapWriter.h"

namespace routing_test {

// Attribute word 0 of a road.
uint32_t RoadWord(uint32_t kind, uint32_t cls, bool open0, bool open1, uint32_t speed, bool z = false,
                  bool fast = false, bool w = true);

struct RoadSpec {
  uint32_t id = 1;
  uint32_t word0 = 0;
  uint32_t length = 4500;
  int32_t vertex0 = -1;
  int32_t vertex1 = -1;
  std::vector<uint32_t> listA;  // connections at the digitised end
  std::vector<uint32_t> listB;  // at the digitised start
  uint32_t headerA = 0;         // bits beside the count (T: 1 << 17, border: 1 << 18)
  uint32_t headerB = 0;
  std::optional<map_writer::Bytes> rawAttributes;  // instead of the words above
  bool noRoadAttributes = false;  // a class-10 element without them
};

map_writer::Bytes RoadAttributeBytes(const RoadSpec& road);

// One vertex record, least significant bit first.
struct EdgeSpec {
  uint32_t target = 0;
  uint32_t directions = 1;
  std::vector<std::pair<uint32_t, uint32_t>> groups;  // {profile mask, cost}
  std::optional<uint32_t> middle;
  std::vector<uint32_t> via;
};
struct VertexSpec {
  uint32_t id = 0;
  uint32_t level = 0;
  uint32_t foreignMask = 0;
  std::vector<uint32_t> incoming;
  std::vector<EdgeSpec> edges;
};
map_writer::Bytes EncodeVertex(const VertexSpec& vertex);

struct MapSpec {
  uint8_t tag = 1;
  std::string code = std::string("AAA\0", 4);
  std::vector<RoadSpec> roads;  // ids 1..n in order
  std::optional<map_writer::Bytes> routing;
  std::vector<map_writer::BorderRecord> borders;
  std::optional<map_writer::Bytes> rawBorders;  // a "BORD" section as it stands
};

// The maps, open and in a map set that is the process-wide one while this
// object lives.
class FixtureMaps {
public:
  explicit FixtureMaps(const std::vector<MapSpec>& specs, const std::string& name);
  ~FixtureMaps();
  bool IsOpen() const { return open_; }

private:
  std::vector<std::unique_ptr<MapArchive>> maps_;
  MapSet set_;
  bool open_ = true;
};

} // namespace routing_test
