// Small road networks for the route calculator's tests: junctions and the
// segments between them, written as roads whose attributes carry the cost
// fields, the graph vertex ids and the connection lists at both ends; and
// hand-assembled routing data ("ROUT") of vertex records.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/journey/RouteEvent.h"
#include "ostrellib/position/tests/RoadMapFixture.h"

namespace route_fixture {

using map_writer::Bytes;
using road_fixture::MapPoint;

inline constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

struct SegmentSpec {
  uint32_t from = 0;  // junction index at the digitised start
  uint32_t to = 0;    // at the digitised end
  uint32_t length = 1000;
  uint32_t speed = 50;
  bool open0 = true;  // open in the digitised direction
  bool open1 = true;
  uint32_t vertex0 = kNoVertex;  // graph vertex of the digitised direction (attribute word 2)
  uint32_t vertex1 = kNoVertex;  // of the other direction (word 3)
  bool connected = true;         // false: no connection lists (an isolated road)
};

// Attribute word 0 of every fixture road: class 4, kind 0, bit W, the open
// bits and the speed. Profile 0 costs a road length × 36 / (speed × 10).
uint32_t Word0(const SegmentSpec& segment);

// One road per segment (ids 1, 2, ... in order), connected at shared
// junctions: every other segment at a junction is a connection, its
// direction bit set when the junction is that segment's digitised end.
std::vector<road_fixture::Road> BuildRoads(const std::vector<MapPoint>& junctions,
                                           const std::vector<SegmentSpec>& segments);

// A vertex record of the routing data.
struct EdgeSpec {
  uint32_t target = 0;         // index of the target vertex
  uint16_t directions = 1;     // bit 0 forward, bit 1 backward
  uint32_t cost = 0;           // for every profile
  int32_t middle = -1;         // index of a shortcut's middle vertex
  std::vector<uint32_t> via;   // road segment ids (direction in bit 31)
};
struct VertexSpec {
  uint32_t storedId = 0;       // segment id | direction << 31
  uint8_t level = 0;
  uint8_t foreignMask = 0;
  std::vector<uint32_t> incoming;  // vertex indices
  std::vector<EdgeSpec> edges;
};
// The records, least significant bit first in little-endian words, each
// starting on a word; the first word unused. `offsets` receives each
// vertex's byte offset (its vertex id).
Bytes EncodeRouting(const std::vector<VertexSpec>& vertices, std::vector<uint32_t>* offsets);

// Catches the route events of a notifier: the thread they arrived on, and
// the routes, which it takes.
class RouteEventSink : public ostrellib::core::ListenerBase {
public:
  explicit RouteEventSink(ostrellib::core::Notifier& notifier);
  void OnRouteEvent(ostrellib::journey::RouteEvent* event);
  struct Received {
    uint32_t kind;
    std::unique_ptr<ostrellib::journey::Route> route;
    std::thread::id thread;
  };
  std::vector<Received> Events();
  size_t Count();

private:
  std::mutex lock_;
  std::vector<Received> events_;
};

} // namespace route_fixture
