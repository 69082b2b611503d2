// The coordinates the favourites read and query by: the geodata area's point
// (units of 1/450,000 degree; the top two bits of lat are flags) and
// rectangle, under the favourites' namespace.
#pragma once

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/geomath/GeoRect.h"

namespace ostrellib::favorites {

using ::GeoPoint;
using ::GeoRect;

} // namespace ostrellib::favorites
