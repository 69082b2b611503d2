/*
 * Allocates chains as raw bytes, null on failure, and frees them with the matching operator
 * delete; sizing sums the parts up to the one whose kind is 1.
 */
#include "ostrellib/geomath/ShapeChain.h"

#include <new>

void ShapeChainDeleter::operator()(ShapePart* chain) const { ::operator delete(chain); }

ShapeChainPtr AllocateShapeChain(uint32_t bytes) {
  return ShapeChainPtr(static_cast<ShapePart*>(::operator new(bytes, std::nothrow)));
}

uint32_t ShapeChainSize(const ShapePart* chain) {
  if (!chain) {
    return 0;
  }
  uint32_t size = 0;
  for (const ShapePart* part = chain;; part = part->Next()) {
    size += part->SizeInBytes();
    if (part->kind == 1) {
      return size;
    }
  }
}
