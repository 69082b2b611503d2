// A disc's pixels ORed into rows of 64 bits, four rows at a time where the
// processor has AVX2: the runs of FillDiscRows, to the bit, for a line of
// many small discs (a map seen from afar), whose row-by-row arithmetic
// costs most of its drawing.
#pragma once

#include <cstdint>

#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/raster/PolygonFill.h"

namespace ostrellib::raster {

// Whether OrDiscBits can be called here (AVX2 present).
bool DiscBitsAvailable();

// For each row y that FillDiscRows spans, ORs the bits x - left of its run
// into masks[y - top]. The clip lies in [left, left + 64) in its columns and
// from top down in its rows; masks holds its rows and three more (which
// stay as they are).
void OrDiscBits(Vec2 centre, double r, const ScreenRect& clip, int32_t left, int32_t top, uint64_t* masks);

} // namespace ostrellib::raster
