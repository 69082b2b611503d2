// Distances between GeoPoints and the cosine of a point's latitude.
//
// ApproxDistance is the fast integer distance (decimetres) used for every
// shape segment near a position and in the view clipping; it is accurate for
// short distances. GreatCircleDistance is the exact one (metres), in double
// precision, for the scale bar.
#pragma once

#include <cstdint>

#include "ostrellib/geomath/GeoPoint.h"

// cos(latitude) x 2^24, interpolated between whole degrees of the sine
// table: 16,777,216 at the equator, 0 at the poles. Latitudes beyond the
// north pole count as the pole; the flag bits are ignored.
uint32_t LatitudeScale(const GeoPoint& point);

// Decimetres between two points, through the longitude wrap; the east-west
// difference is shortened by the cosine of the latitude nearer a pole. The
// products are formed in 64 bits, so points far apart still get their
// distance; one beyond the 32-bit range gives INT32_MAX.
int32_t ApproxDistance(const GeoPoint& a, const GeoPoint& b);

// Metres along a great circle of the WGS-84 equatorial radius (haversine).
double GreatCircleDistance(const GeoPoint& a, const GeoPoint& b);
