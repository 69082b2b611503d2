// Neighbour finders: edges of a vertex built from the road map itself, for
// segment pseudo-vertices and for graph vertices without edges for the
// active profile (BaseNeighbourFinder), and edges across map borders
// (ForeignNeighbourFinder). Both append to the vertex buffer that the
// overlay graph is filling; each edge's cost goes into the cost slot of the
// active profile (profile mod 8, the slot that OverlayGraph::EdgeCost reads).
//
// Threads: used by the overlay graph on its thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/address/ElementReader.h"
#include "ostrellib/journey/RouteSegment.h"
#include "ostrellib/routing/OverlayVertex.h"
#include "ostrellib/routing/SegmentCost.h"

namespace ostrellib::routing {

class OverlayGraph;

// Bits of a connection word.
constexpr uint32_t kConnectionSegmentMask = 0x07FFFFFFu;
constexpr uint32_t kConnectionPath = 1u << 27;
constexpr uint32_t kConnectionFar = 1u << 28;             // geomath::NEIGHBOUR_FAR
constexpr uint32_t kConnectionProhibitedFrom = 1u << 29;  // for backward edges
constexpr uint32_t kConnectionProhibitedTo = 1u << 30;    // geomath::NEIGHBOUR_PROHIBITED_TO
constexpr uint32_t kConnectionDirection = 1u << 31;

// Extra costs of the road map's edges.
constexpr uint32_t kPenaltyCost = 0x1000000u;
constexpr uint32_t kTurnAroundCost = 36000;
constexpr uint32_t kBorderCrossingCost = 30;

class NeighbourFinderBase {
public:
  explicit NeighbourFinderBase(const OverlayGraph& graph);
  virtual ~NeighbourFinderBase() = default;
  NeighbourFinderBase(const NeighbourFinderBase&) = delete;
  NeighbourFinderBase& operator=(const NeighbourFinderBase&) = delete;

  uint32_t Profile() const;
  // The vertex's road segment becomes the current one; false when it cannot
  // be read or is no road.
  bool _Init(uint32_t mapId, OverlayVertex& vertex);
  // Fills the edge's via list from the chain of path entries that leads to
  // the path id in the connection list (`list` of `road`).
  void _AddPath(OverlayEdge& edge, uint32_t pathId, const RoadAttributes& road, uint32_t list);

protected:
  // The element of the segment id in the finder's map (shape and references
  // not decoded); null when it cannot be found or is no road.
  std::shared_ptr<ARelement> ReadSegment(uint32_t segmentId);

  const OverlayGraph& graph_;
  OverlayVertex* vertex_ = nullptr;
  uint32_t mapId_ = 0;
  ostrellib::journey::RouteSegment current_{0, 0, 0};
  uint32_t currentCost_ = 0;
  ElementReader reader_;
};

class BaseNeighbourFinder : public NeighbourFinderBase {
public:
  using NeighbourFinderBase::NeighbourFinderBase;

  // Appends the segment's road edges (forward edges at the end where it is
  // left, backward edges at the end where it is entered) and sets the
  // vertex's foreign mask.
  void FillBaseSync(uint32_t mapId, OverlayVertex& vertex, uint32_t direction);
  // `zRule`: 0 penalises a move from a Z-clear segment into a Z-set one as
  // seen by forward edges, 1 the same move as seen by backward edges.
  void AddEndNeighbours(uint32_t end, uint32_t zRule);
  bool TryNeighbour(uint32_t connection, uint32_t end, uint32_t zRule);
  bool AddNeighbourEdge(uint32_t end, const ARelement& element, uint32_t extra, uint32_t directionFlag,
                        bool far);
};

// One border crossing of a map: where it lies, the map, and the vertices to
// go on with in the backward and the forward search.
struct BorderCrossing {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t mapIndex = 0;
  uint32_t backwardId = 0xFFFFFFFFu;
  uint32_t forwardId = 0xFFFFFFFFu;
};

// One "BORD" record.
struct BorderRecord {
  uint32_t key = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t further1 = 0xFFFFFFFFu;
  uint32_t further2 = 0xFFFFFFFFu;
  bool found = false;
};

class ForeignNeighbourFinder {
public:
  explicit ForeignNeighbourFinder(const OverlayGraph& graph) : graph_(graph) {}

  // Replaces the crossing list; it is sorted (and matched, with `match`) on
  // the next use.
  void SetCrossings(std::vector<BorderCrossing> crossings, bool match);
  const std::vector<BorderCrossing>& Crossings() const { return crossings_; }

  // The crossing record of the directed segment v in the map; a record with
  // `found` clear when there is none.
  BorderRecord _GetBorderCrossing(uint32_t mapId, uint32_t vertexId, uint32_t direction) const;
  void FillForeign(uint32_t mapId, OverlayVertex& vertex, uint32_t direction);

private:
  void Load();
  void MatchCrossings();

  const OverlayGraph& graph_;
  std::vector<BorderCrossing> crossings_;
  uint8_t loaded_ = 0;
  uint8_t match_ = 0;
};

// Every record of a map's "BORD" section, in order; empty when it has none.
std::vector<BorderRecord> ReadBorderSection(uint32_t mapId);

} // namespace ostrellib::routing
