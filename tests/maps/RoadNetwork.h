// Generated road networks for the routing tests and benchmarks, written
// with the map writer: a seeded grid of road segments with faster arterials,
// one-way and closed directions, prohibited turns and Z changes, as one map
// or as two maps that share a border; an overlay writer that builds the
// routing data as a contraction hierarchy; and a reference Dijkstra over the
// same directed segments with the road costs of the neighbour finders.
//
// Nothing here calls the routing library: the costs, the connection lists,
// the vertex records and the border crossings are written from the formats,
// so that a fault in the library cannot hide in a shared helper.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/maps/MapWriter.h"

namespace road_network {

constexpr uint32_t kInfinity = 0xFFFFFFFFu;
constexpr uint32_t kPenalty = 0x1000000u;
constexpr int kProfiles = 8;
using Costs = std::array<uint32_t, kProfiles>;

struct Junction {
  int32_t x = 0;
  int32_t y = 0;
  bool border = false;
  std::vector<uint32_t> segments;  // global segment indices
};

// One road segment. Its directed segments are 2 × index + direction.
struct Segment {
  uint32_t map = 0;       // index into Network::maps
  uint32_t localId = 0;   // element id in its map (1..)
  uint32_t from = 0;      // junction at the digitised start
  uint32_t to = 0;        // junction at the digitised end
  uint32_t word0 = 0;     // kind, class, open bits, speed, Z, F, W
  uint32_t length = 0;    // decimetres
  std::array<bool, 2> flagT{};  // list A (digitised end), list B (digitised start)
};

struct NetworkOptions {
  uint32_t seed = 1;
  // About this many directed segments (the grid is sized to it).
  uint32_t directedSegments = 1024;
  bool twoMaps = false;
  // Where the second map places the border junctions, against the first.
  int32_t borderOffsetX = 4;
  int32_t borderOffsetY = -4;
  uint32_t oneWayPercent = 8;
  uint32_t closedPercent = 2;
  uint32_t prohibitedPercent = 4;
  uint32_t zPercent = 3;
};

struct MapInfo {
  uint8_t tag = 0;
  std::string code;                 // four bytes
  std::vector<uint32_t> segments;   // global indices by local id - 1
};

class Network {
public:
  static Network Generate(const NetworkOptions& options);

  uint32_t DirectedCount() const { return static_cast<uint32_t>(segments.size() * 2); }
  // The junctions where a directed segment starts and ends.
  uint32_t StartJunction(uint32_t directed) const;
  uint32_t EndJunction(uint32_t directed) const;
  bool IsOpen(uint32_t directed) const;
  // The turn from `from` (arriving at the junction) into `to` is prohibited.
  bool IsProhibited(uint32_t from, uint32_t to) const;
  // A junction's coordinates as the map holds them.
  std::pair<int32_t, int32_t> Place(uint32_t junction, uint32_t map) const;

  // The road cost of the directed segment for the profile.
  uint32_t SegmentCost(uint32_t directed, uint32_t profile) const;
  // The cost of the move from one directed segment into the next (the first
  // one's cost and the turn's extras; 30 across a border); kInfinity when
  // there is no such move.
  uint32_t MoveCost(uint32_t from, uint32_t to, uint32_t profile) const;
  // The directed segments that can follow one.
  std::vector<uint32_t> Successors(uint32_t directed) const;

  std::vector<Junction> junctions;
  std::vector<Segment> segments;
  std::vector<MapInfo> maps;
  // Sorted pairs (from << 32 | to) of prohibited turns.
  std::vector<uint64_t> prohibited;
  // The second map's border junctions lie this far from the first's.
  int32_t borderOffsetX = 0;
  int32_t borderOffsetY = 0;
};

// The routing data of one map as a contraction hierarchy over its directed
// segments: one order for every profile in `profileMask`, the segments at a
// border kept uncontracted on top (edges among them in both directions), a
// shortcut kept when any profile's witness search needs it. A penalised
// move, and a shortcut through one, is stored at kLargestStoredCost (the
// 24 bits of a stored cost): a pair that only a penalised path joins is
// found at a cost from kLargestStoredCost up to its own.
struct Overlay {
  map_writer::Bytes data;             // the "ROUT" section
  std::vector<uint32_t> vertexOffset;  // by local directed index 2 × (id − 1) + direction
  uint32_t shortcuts = 0;
  uint32_t edges = 0;
};

struct OverlayOptions {
  uint32_t profileMask = 0xFF;
  // Vertices a witness search settles when a vertex is contracted, and when
  // its priority is estimated (half the former at most; the estimate may
  // count a few shortcuts more).
  uint32_t witnessSettleLimit = 250;
  uint32_t estimateSettleLimit = 50;
  // Contraction stops when the cheapest remaining vertex has more in × out
  // neighbours than this: the rest stays as the uncontracted core.
  uint32_t denseProduct = 400;
  // Threads the priority estimates run on (the overlay is the same for any
  // number); 0: the machine's, for networks of 2^17 directed segments and
  // more, else one.
  uint32_t threads = 0;
};

Overlay BuildOverlay(const Network& network, uint32_t map, const OverlayOptions& options = {});

// Writes each map of the network (with its overlay when `withOverlay`) to a
// file under the run's temporary folder; the paths, by map index.
struct WrittenMaps {
  std::vector<std::string> paths;
  std::vector<Overlay> overlays;
};
WrittenMaps WriteMaps(const Network& network, const std::string& name, bool withOverlay,
                      const OverlayOptions& options = {});

// The largest cost the routing data stores: the overlay holds a penalised
// move (0x1000000 and more), or a shortcut through one, at this cost.
constexpr uint32_t kLargestStoredCost = 0xFFFFFFu;

// Plain Dijkstra over the directed segments with Network::MoveCost.
class ReferenceDijkstra {
public:
  ReferenceDijkstra(const Network& network, uint32_t profile);
  // The cheapest cost from the start of `source` to the start of `target`;
  // kInfinity when unreachable.
  uint32_t Distance(uint32_t source, uint32_t target);
  uint64_t SettledCount() const { return settled_; }

private:
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> arcs_;
  std::vector<uint32_t> distance_;
  std::vector<uint32_t> touched_;
  uint64_t settled_ = 0;
};

} // namespace road_network
