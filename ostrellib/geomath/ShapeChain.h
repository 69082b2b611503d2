// Shape chains owned by their holder (the layout of a chain is ShapePart's),
// and their size.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/geomath/ShapePart.h"

struct ShapeChainDeleter {
  void operator()(ShapePart* chain) const;
};
// A chain in a block of its own, freed with its owner.
using ShapeChainPtr = std::unique_ptr<ShapePart, ShapeChainDeleter>;

// A block of `bytes` bytes for a chain, uninitialised; null when it cannot
// be allocated.
ShapeChainPtr AllocateShapeChain(uint32_t bytes);

// The bytes of a chain: 8 x (point count + 3) for each part, up to and with
// the part whose first word is 1. 0 for a null chain.
uint32_t ShapeChainSize(const ShapePart* chain);
