// The projection of map points onto the screen for the raster painter:
// Mercator ordinates at the map units per pixel of the view, rotated by the
// heading about the centre of the view rectangle (the heading points up);
// with a pitch, a perspective of the ground plane seen from a camera behind
// and above the centre (at 1.5 view heights), whose horizon lies above the
// centre. The view's perspective base is the engine's own measure of its
// visible area and does not change the projection.
//
// Ground coordinates are pixels at the centre's scale: right and forward
// (towards the heading) of the centre.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/raster/PolygonFill.h"

namespace ostrellib::raster {

class MapProjection {
public:
  MapProjection() { SetView(graphic::PainterView{}); }

  void SetView(const graphic::PainterView& view);

  bool Tilted() const { return sinPitch_ != 0; }
  // The ground point of a map point whose longitude is moved by the offset.
  Vec2 ToGround(const GeoPoint& point, int32_t longitudeOffset) const;
  // Ground points nearer than this forward distance lie behind the camera's
  // near plane (none when not tilted).
  double NearForward() const;
  Vec2 GroundToScreen(Vec2 ground) const;
  Vec2 ToScreen(const GeoPoint& point, int32_t longitudeOffset) const {
    return GroundToScreen(ToGround(point, longitudeOffset));
  }
  // ToScreen of each of `count` points into out, for a view that is not
  // tilted: a line's points in one call.
  void ToScreenFlat(const GeoPoint* points, size_t count, int32_t longitudeOffset, Vec2* out) const;
  // The map point under a screen point; a point on or above the horizon
  // gives the farthest ground point just below it.
  GeoPoint ToMap(double x, double y) const;
  // The screen row of the horizon (below every row when not tilted).
  double HorizonY() const;

private:
  // ToGround with the Mercator table at hand.
  Vec2 ToGround(const GeoPoint& point, int32_t longitudeOffset, const int32_t* table) const;

  double centreX_ = 0;
  double centreY_ = 0;
  double centreLon_ = 0;
  double centreOrdinate_ = 0;
  double unitsPerPixel_ = 1;
  double sinHeading_ = 0;
  double cosHeading_ = 1;
  double sinPitch_ = 0;
  double cosPitch_ = 1;
  double distance_ = 1;  // camera distance in pixels
};

} // namespace ostrellib::raster
