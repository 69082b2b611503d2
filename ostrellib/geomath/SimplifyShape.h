// Thinning of a shape chain for a zoom level (generalisation).
#pragma once

#include <cstdint>

#include "ostrellib/geomath/ShapeBuilder.h"
#include "ostrellib/geomath/ShapeChain.h"

// Thins `chain` with tolerance `tolerance` (map units), writing the result
// into `work`, which the caller has rewound:
// - with `dropSmallParts`, a part whose extent (the smaller of its width and
//   height with `smallByMinExtent`, else the larger) is at most the
//   tolerance is left out;
// - within a part, a point no further than the tolerance in both longitude
//   and latitude from the last point kept is left out, unless its latitude
//   word has bit 31 set; the first point of a part is always kept.
// Returns null when nothing was left out (the caller keeps its chain), else a
// copy of the result; when every part was left out, the empty chain (one
// part, no points, zero bounds). Parts and points that `work` cannot take are
// missing from the result; a part whose header does not fit is left out whole.
ShapeChainPtr SimplifyShape(ShapeBuilder& work, const ShapePart* chain, int32_t tolerance, bool dropSmallParts,
                            bool smallByMinExtent);
