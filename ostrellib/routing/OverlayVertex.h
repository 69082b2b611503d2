// The decoded form of one routing graph vertex and its edges. A vertex is a
// directed road segment; an edge is a transition to another vertex (or, for
// a shortcut, a path through a middle vertex) with one cost per profile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrellib::routing {

constexpr uint32_t kClosedCost = 0xFFFFFFFFu;

struct OverlayEdge {
  static constexpr uint16_t kForward = 1;
  static constexpr uint16_t kBackward = 2;
  static constexpr int16_t kSingleVia = -1;

  OverlayEdge() { costs.fill(kClosedCost); }

  uint32_t target = 0;
  std::array<uint32_t, 8> costs;
  uint16_t directions = 0;
  // kSingleVia: `viaIds` holds the one middle vertex id of a shortcut;
  // 0..127: the road segment ids of the via list.
  int16_t viaCount = 0;
  std::vector<uint32_t> viaIds;
  uint32_t targetMap = 0;
  // 0 for edges read from the data; for a back edge the forward edge's
  // position in its source vertex (low 16 bits) and that vertex's level.
  uint32_t turnIndex = 0;

  uint32_t MiddleVertex() const { return viaIds.empty() ? 0 : viaIds[0]; }
};

struct OverlayVertex {
  uint8_t level = 0;
  // Bit value 2: the digitised end of the vertex's segment lies on a map
  // border; bit value 1: its digitised start.
  uint8_t foreignMask = 0;
  uint32_t id = 0;
  std::vector<OverlayEdge> edges;
  std::vector<uint32_t> incomingIds;
  std::vector<OverlayEdge> backEdges;

  size_t EdgeCount() const { return edges.size() + backEdges.size(); }
  // The edge at a position counted over the edges and then the back edges.
  const OverlayEdge& EdgeAt(size_t position) const {
    return position < edges.size() ? edges[position] : backEdges[position - edges.size()];
  }
  void Clear() {
    level = 0;
    foreignMask = 0;
    id = 0;
    edges.clear();
    incomingIds.clear();
    backEdges.clear();
  }
};

} // namespace ostrellib::routing
