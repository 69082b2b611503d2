// One node of a map's area tree: a rectangle, the range of element records
// it covers in "GRAF", its two category sets and where its children are. A
// node is also the range description that an element reader walks.
#pragma once

#include <cstdint>

#include "ostrellib/address/NodeType.h"
#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/PoiCategories.h"

class MapArchive;

namespace ostrellib::address {

struct Node {
  // The type flags of an address tree node.
  using NodeType = ostrellib::address::NodeType;

  uint8_t flag1 = 0;  // the record's flag bit 1
  uint8_t flag0 = 0;  // the record's flag bit 0
  uint32_t fieldC = 0;
  uint32_t fieldA = 0;
  uint32_t fieldB = 0;
  uint32_t first = 0;  // the element range [first, end) in "GRAF"
  uint32_t end = 0;
  GeoRect rect;
  ostrellib::geomath::PoiCategories categories1;
  ostrellib::geomath::PoiCategories categories2;
  MapArchive* map = nullptr;  // not owned; null: no map, empty range
  uint32_t childCount = 0;
  uint32_t childTable = 0;  // offset of the children's records in "TREE"
  // Where this node's own record ends in "TREE" (0 for a node not read from
  // a tree): its child table must lie at or after it.
  uint32_t recordEnd = 0;
};

} // namespace ostrellib::address
