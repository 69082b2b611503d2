// Shapes' pixels ORed into rows of 64 bits, four rows at a time where the
// processor has AVX2: the runs of FillDiscRows and FillConvex, to the bit,
// for a line of many small parts (a map seen from afar), whose row-by-row
// arithmetic costs most of its drawing.
//
// For each, the clip lies in [left, left + 64) in its columns and from top
// down in its rows, and masks holds the clip's rows and three more, into
// which nothing is ORed: masks[y - top] takes row y's bits x - left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/raster/PolygonFill.h"

namespace ostrellib::raster {

// Whether the functions below can be called here (AVX2 present).
bool ShapeBitsAvailable();

// The runs of FillDiscRows(centre, r, clip, ...).
void OrDiscBits(Vec2 centre, double r, const ScreenRect& clip, int32_t left, int32_t top, uint64_t* masks);

// The runs of FillConvex(points, count, clip, ...); false, and nothing
// ORed, for a polygon whose edges do not run at finite slopes, which
// FillConvex then fills.
bool OrConvexBits(const Vec2* points, size_t count, const ScreenRect& clip, int32_t left, int32_t top,
                  uint64_t* masks);

// detail::SetUpConvex of four corners (a line's segment), its corners and
// edges taken four at a time: the same result.
bool SetUpQuad(const Vec2* corners, const ScreenRect& clip, detail::ConvexRows& out);

} // namespace ostrellib::raster
