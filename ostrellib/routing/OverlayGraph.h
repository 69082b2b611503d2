// The routing graph that the route search walks: vertices are directed road
// segments, edges transitions between them with one cost per profile;
// shortcut edges stand for a path through a middle vertex. The graph is
// stored per map as one bit-packed record per vertex in the map's routing
// data ("ROUT") and decoded on demand into one reusable vertex buffer.
// Segment pseudo-vertices (bit 30 of the vertex id) and graph vertices
// without edges for the active profile get their edges from the road map
// (BaseNeighbourFinder); vertices at a map border get edges into other maps
// (ForeignNeighbourFinder), from a crossing list that the graph fills from
// every map's "BORD" section whenever the map set has changed.
//
// Threads: a graph lives on one thread and takes no lock. It reads the
// routing data through streams of its own, so graphs on other threads may
// search the same maps at the same time. The current vertex buffer stays valid until the next GetVertex for
// another key or direction.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ostrellib/journey/VertexKey.h"
#include "ostrellib/routing/NeighbourFinder.h"
#include "ostrellib/routing/OverlayVertex.h"
#include "ostrellib/routing/VertexIndex.h"

class MapSet;

namespace ostrellib::files {
class ArchiveReadBuffer;
}

namespace ostrellib::routing {

// Decodes the record at byte offset `vertexId` of the routing data into the
// buffer; every edge's target map becomes `mapTag`. False when the stream
// has no archive or the record runs past the data.
bool ReadVertexFromMap(OverlayVertex& vertex, ostrellib::files::ArchiveReadBuffer* stream, uint32_t vertexId,
                       uint32_t mapTag);

// One entry of the turn penalty table.
struct TurnRecord {
  uint16_t a = 0;
  uint32_t b = 0;
  uint16_t c = 0;
  uint16_t t = 0;
};

// Where an edge lies: a vertex buffer and the position counted over its
// edges and then its back edges.
struct EdgePosition {
  const OverlayVertex* vertex = nullptr;
  size_t position = 0;
  const OverlayEdge& Edge() const { return vertex->EdgeAt(position); }
};

// An edge as one search direction walks it: its end vertex (by its number
// in the graph's vertex index) and its cost for that direction, penalties
// included (kClosedCost where it cannot be used).
struct SearchArc {
  uint32_t headIndex;
  uint32_t cost;
};

// The slots of one search, per direction by vertex number: where the
// direction's record for the number lies (kNoEntry: none), and copies of
// that record's g and priority (0xFFFFFFFF without a record), each in an
// array of its own. The search's inner loops read the copies alone: the
// stall check a neighbour's g, relaxing the end vertex's priority and the
// other direction's g, so a vertex whose record the loop need not change
// costs one read of four bytes. A search puts back the slots it used, so a
// table outlives its search: the graph lends it to the next one, which
// never clears an array as long as the graph's vertex numbers.
struct SearchSlotTable {
  static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
  struct Side {
    std::vector<uint32_t> g;
    std::vector<uint32_t> priority;
    std::vector<uint32_t> entry;
  };
  Side sides[2];
};

// A vertex as the search expands it: its level and the arcs of its edges
// and back edges, valid until the next Expand or GetVertex. The arcs of
// search direction d (0 forward, 1 backward) are [begin[d], end[d]) with
// their costs for d, cheapest first; an edge open to both directions has an
// arc in each part.
struct Expansion {
  uint32_t level = 0;
  const SearchArc* arcs = nullptr;
  size_t count = 0;
  size_t begin[2] = {0, 0};
  size_t end[2] = {0, 0};
};

class OverlayGraph {
public:
  static constexpr uint32_t kSearchForward = 0;
  static constexpr uint32_t kSearchBackward = 1;

  OverlayGraph();
  ~OverlayGraph();
  OverlayGraph(const OverlayGraph&) = delete;
  OverlayGraph& operator=(const OverlayGraph&) = delete;

  // 0..7: the cost slot that EdgeCost reads; 8 and above: the overlay is not
  // used and the search runs on segment pseudo-vertices.
  uint32_t Profile() const { return profile_; }
  void SetProfile(uint32_t profile) { profile_ = profile; }

  // The vertex buffer for the key as seen by the search direction; null when
  // it cannot be read.
  OverlayVertex* GetVertex(uint32_t direction, const VertexKey& key);
  // The vertex as the search direction expands it; false when it cannot be
  // read. A graph vertex that needs neither the road map, nor crossings for
  // this direction, nor penalties is served from the flat arrays into which
  // this graph decodes each vertex record once per profile; any other vertex
  // goes through GetVertex and EdgeCost.
  bool Expand(uint32_t direction, const VertexKey& key, Expansion* out);
  // The same for the vertex with that number in the vertex index.
  bool Expand(uint32_t direction, uint32_t index, Expansion* out);

  // Hints for the search, which change nothing else: start moving into the
  // processor's cache where the decoded vertex with that number lies (as
  // the search queues it), and the decoded vertex itself (as it is about to
  // be expanded), when it is decoded.
  void PrefetchPlace(uint32_t index) const {
    if (index < flatAt_.size()) {
      __builtin_prefetch(flatAt_.data() + index);
    }
  }
  void PrefetchVertex(uint32_t index) const {
    if (index < flatAt_.size() && flatAt_[index] != 0 && flatAt_[index] <= flatArcs_.size()) {
      const SearchArc* header = flatArcs_.data() + (flatAt_[index] - 1);
      __builtin_prefetch(header);
      __builtin_prefetch(header + 8);
    }
  }

  // A slot table for a search on this graph, and back when the search ends.
  std::unique_ptr<SearchSlotTable> LendSlotTable();
  void TakeBackSlotTable(std::unique_ptr<SearchSlotTable> table);

  // Dense numbers for every key this graph has met (the search's records
  // and the flat vertices are kept by them).
  VertexIndex& Index() { return index_; }

  // The id stored in a graph vertex's record (its road segment, with the
  // direction in bit 31), from the flat vertices; false when it cannot be
  // read.
  bool StoredId(const VertexKey& key, uint32_t* id);

  // Forgets the current vertex (the next GetVertex decodes again).
  void ResetCurrentVertex();
  const VertexKey& CurrentKey() const { return currentKey_; }

  // Cost of the edge for the search direction with the penalties;
  // kClosedCost when the edge cannot be used.
  uint32_t EdgeCost(const EdgePosition& at, const VertexKey& expanded, uint32_t direction) const;

  bool ReadVertex(OverlayVertex& vertex, uint32_t mapId, uint32_t vertexId);
  bool CacheReadVertex(OverlayVertex** vertex, uint32_t mapId, uint32_t vertexId);
  bool _BuildBackEdges(OverlayVertex& vertex, const VertexKey& key);
  // The edges of the source vertex into the vertex of the key, reversed.
  bool _FindBackEdge(OverlayVertex& vertex, const VertexKey& key, uint32_t sourceId);
  // The same with the source's record from StoredVertex.
  bool StoredBackEdge(OverlayVertex& vertex, const VertexKey& key, uint32_t sourceId);

  // Whether GetVertex(direction, key) would hold the vertex's stored record
  // unchanged: a graph vertex with edges open to the profile, without
  // crossings for the direction, and no penalty tables in use.
  bool IsPlain(uint32_t direction, const VertexKey& key);
  // A graph vertex's record as stored in its map (its own edges only), kept
  // for later routes: unpacking reads the same upper vertices route after
  // route. Null (logged as ReadVertex does) when it cannot be read. Valid
  // until the map set or the profile changes; at most kStoredVertices are
  // kept (then all are dropped).
  const OverlayVertex* StoredVertex(const VertexKey& key);
  static constexpr size_t kStoredVertices = size_t{1} << 14;

  // Penalty tables (nothing in the library fills them).
  std::unordered_map<VertexKey, uint32_t, VertexKeyHash> vertexPenalties;
  std::unordered_map<VertexKey, uint32_t, VertexKeyHash> segmentPenalties;
  std::unordered_map<VertexKey, std::unordered_map<uint16_t, TurnRecord>, VertexKeyHash> turnPenalties;
  // Back edges read their source vertices through the vertex cache.
  uint8_t cacheFlag = 0;

  ForeignNeighbourFinder& ForeignFinder() { return foreignFinder_; }
  // Reads every map's "BORD" section into the foreign finder's crossing list
  // when the map set changed since the last time, or the profile moved
  // between using the overlay and not (the crossings name graph vertices
  // where the overlay is used).
  void RefreshCrossings();

private:
  // This graph's own stream over the map's routing data; null without a map
  // or routing data. Graphs on different threads never share a stream.
  ostrellib::files::ArchiveReadBuffer* RoutingStream(uint32_t mapId);
  // Drops the streams and the flat vertices when the map set is another one
  // or has changed (a map taken out may be closed).
  void FollowMapSet();

  // A decoded vertex record with its edges' costs for one profile, kept in
  // flatArcs_ as a header cell followed by its arcs, so that expanding a
  // vertex reads one run of memory: first the arcs of the edges open to the
  // forward search, then those of the edges open to the backward search,
  // each direction walking its own part. Edges closed to the profile are
  // left out. The header cell holds the stored id in headIndex and in cost
  // the arc count (bits 0-12), level (13-14), foreign mask (15-16), the end
  // of the forward part (17-28) and whether any edge is open to the profile
  // (29).
  struct FlatVertex {
    uint32_t storedId = 0;
    uint8_t level = 0;
    uint8_t foreignMask = 0;
    bool open = false;
    const SearchArc* arcs = nullptr;
    uint32_t arcCount = 0;
    uint32_t forwardEnd = 0;
  };
  // Drops the flat and stored vertices when the map set or the profile
  // changed.
  void FollowFlat();
  // The flat vertex when the vertex with that number is a graph vertex that
  // the search may expand from it (the conditions of IsPlain); false
  // otherwise, with `*unreadable` set when its record cannot be read.
  bool PlainFlat(uint32_t direction, uint32_t index, FlatVertex* out, bool* unreadable);
  bool AppendBackEdges(OverlayVertex& vertex, const VertexKey& key, uint32_t sourceId,
                       const OverlayVertex& source);
  // Where the flat vertex of the graph vertex with that number lies (its
  // header cell's position plus one), decoded on first use; 0 when its
  // record cannot be read. After FollowFlat.
  uint32_t FlatCell(uint32_t index);
  FlatVertex FlatAt(uint32_t cell) const;

  OverlayVertex current_;
  VertexKey currentKey_ = VertexKey::None();
  uint32_t currentDirection_ = 0;
  uint32_t profile_ = 0;
  std::unordered_map<VertexKey, std::unique_ptr<OverlayVertex>, VertexKeyHash> cache_;
  ForeignNeighbourFinder foreignFinder_;
  BaseNeighbourFinder baseFinder_;
  bool crossingsRead_ = false;
  const MapSet* crossingsMapSet_ = nullptr;
  uint32_t crossingsChangeCount_ = 0;
  bool crossingsForOverlay_ = false;
  std::vector<std::unique_ptr<ostrellib::files::ArchiveReadBuffer>> streams_;
  VertexIndex index_;
  std::vector<std::unique_ptr<SearchSlotTable>> spareSlotTables_;
  // By vertex number: where its header cell lies in flatArcs_, plus one; 0
  // while not decoded.
  std::vector<uint32_t> flatAt_;
  std::vector<SearchArc> flatArcs_;
  std::vector<std::unique_ptr<OverlayVertex>> stored_;  // by vertex number
  size_t storedCount_ = 0;
  uint32_t flatProfile_ = 0;
  std::vector<SearchArc> scratchArcs_;
  OverlayVertex decoded_;
  const MapSet* streamsMapSet_ = nullptr;
  uint32_t streamsChangeCount_ = 0;
};

} // namespace ostrellib::routing
