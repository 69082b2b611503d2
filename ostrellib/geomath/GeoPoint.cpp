/*
 * Longitude drops by whole turns, so exactly 162,000,000 stays as it is.
 */
#include "ostrellib/geomath/GeoPoint.h"

void GeoPoint::Normalize() {
  while (lon > kGeoFullTurn) {
    lon -= kGeoFullTurn;
  }
  if ((lat & kGeoLatitudeMask) > kGeoNorthPole) {
    lat = kGeoNorthPole;
  }
}
