// A vertex of the routing graph: the map id and the vertex id. A graph
// vertex's id is the byte offset of its record in the map's routing data
// (below 2^30); bit 30 marks a segment pseudo-vertex, whose low 30 bits are
// a road segment id and whose bit 31 is the travel direction (set: against
// the segment's digitised direction).
#pragma once

#include <cstddef>
#include <cstdint>

struct VertexKey {
  static constexpr uint32_t kPseudoVertex = 0x40000000u;
  static constexpr uint32_t kDirectionBit = 0x80000000u;

  uint32_t mapId = 0;
  uint32_t vertexId = 0xFFFFFFFFu;

  // The key that stands for no vertex.
  static constexpr VertexKey None() { return VertexKey{0, 0xFFFFFFFFu}; }

  friend bool operator==(const VertexKey&, const VertexKey&) = default;
};

struct VertexKeyHash {
  size_t operator()(const VertexKey& key) const { return static_cast<uint32_t>(key.mapId + key.vertexId); }
};
