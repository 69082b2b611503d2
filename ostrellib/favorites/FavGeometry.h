// The coordinates the favourites read and query by: a point in units of
// 1/450,000 degree (the top two bits of lat are flags that travel with it)
// and an axis-aligned rectangle of two such points. The geodata area's types
// take their place here once they exist; nothing else in this folder names
// where they come from.
#pragma once

#include <cstdint>

namespace ostrellib::favorites {

struct GeoPoint {
  int32_t lon = 0;
  uint32_t lat = 0;
};

struct GeoRect {
  int32_t lon0 = 0;
  uint32_t lat0 = 0;
  int32_t lon1 = 0;
  uint32_t lat1 = 0;
};

} // namespace ostrellib::favorites
