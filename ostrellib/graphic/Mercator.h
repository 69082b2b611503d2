// The Mercator projection of latitudes in map units (1/450,000 degree), both
// ways, through one table of Mercator ordinates so that table points convert
// exactly and without floating point at run time.
//
// The table holds the ordinate of every 65,536 units north of the equator up
// to 584 x 65,536 units (85.0512 degrees); it is generated once, on first
// use, in double precision, each value rounded down. Its ends are fixed:
// entry 0 is 0 and entry 584 is 81,000,180, the largest ordinate used.
#pragma once

#include <cstdint>

inline constexpr int kMercatorTableSize = 585;
// Latitude distance from the equator beyond which every latitude gets the last ordinate.
inline constexpr int32_t kMercatorLatitudeLimit = 38273024;  // 584 x 65,536

const int32_t* MercatorTable();

// The ordinate of a latitude word (flag bits ignored), negative south of the
// equator, limited to the table's last ordinate.
int32_t LatitudeToMercator(uint32_t latitude);
// The latitude field of an ordinate; ordinates beyond the table's last give
// the latitude of its last entry.
uint32_t MercatorToLatitude(int32_t ordinate);

// The ordinates of the south and north poles (latitude fields 0 and
// 81,000,000), computed once: the map drawing limits the visible latitude
// range with them.
struct MercatorPoles {
  int32_t south;
  int32_t north;
};
const MercatorPoles& MercatorPoleOrdinates();
