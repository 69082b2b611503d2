// Small road maps for the location and route tests: roads given by their
// points (and, for routing, their attribute bytes) written with the tests'
// map writer into one map with an area tree, a segment index and optional
// routing data, opened and placed in a map set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "tests/maps/MapWriter.h"
#include "tests/maps/MapMemory.h"

namespace road_fixture {

using map_writer::Bytes;
using map_writer::MapPoint;

// Map units of a place at 45 degrees north, 10 degrees east.
inline constexpr int32_t kBaseLon = 190 * 450000;
inline constexpr uint32_t kBaseLat = 135 * 450000;

inline MapPoint At(int32_t east, int32_t north) {
  return MapPoint{kBaseLon + east, static_cast<uint32_t>(static_cast<int32_t>(kBaseLat) + north)};
}

struct Road {
  Road(std::vector<MapPoint> pointsIn, Bytes attributesIn = {}, uint8_t kind2In = 0, uint8_t kindIn = 0xA0)
      : points(std::move(pointsIn)), attributes(std::move(attributesIn)), kind2(kind2In), kind(kindIn) {}

  std::vector<MapPoint> points;
  Bytes attributes;  // the road attribute bytes (at least 8 are written)
  uint8_t kind2;     // the second kind byte
  uint8_t kind;      // class << 4 | sub-class
};

// Archives read through the process-wide memory and block cache.
using map_writer::InstallMapMemory;

// Roads get the ids 1, 2, ... in their order. Every road lies in the one
// child of the tree's root; `extra` sections (say "ROUT", "BORD") are added.
std::unique_ptr<MapArchive> WriteRoadMap(uint8_t tag, const std::vector<Road>& roads,
                                         const std::vector<std::pair<std::string, Bytes>>& extra = {});

// Sets the process-wide map set for the scope of a test.
class ScopedMapSet {
public:
  ScopedMapSet() { SetMapSet(&maps_); }
  ~ScopedMapSet() { SetMapSet(nullptr); }
  MapSet& Maps() { return maps_; }

private:
  MapSet maps_;
};

} // namespace road_fixture
