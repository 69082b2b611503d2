// Two things the map frame draws over the roads and beneath the marks: the
// arrow at the current position (the mark layer's position mark) and, when
// the tilted view shows rows above the horizon, the sky with drifting
// clouds.
//
// Threads: the engine's thread only.
#pragma once

#include <array>
#include <cstdint>

#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/graphic/ScreenRect.h"

class Image;

namespace ostrellib::graphic {
class Painter;
}

namespace ostrellib::ui {

class AmsBlok;

// The look of the position arrow in one position style.
struct PositionArrowLook {
  const Image* image = nullptr;  // drawn turned when present
  int32_t size = 0;              // style size (the painter scales it)
  uint16_t colour = 0;           // the drawn arrow's two halves (RGB565)
  uint16_t secondColour = 0;
};

// The position mark, when its position is in the visible area and its
// screen point in the screen rectangle: a square of the look's size about
// that point, turned by the mark's heading (a mark turning with the map:
// the map's heading minus the mark's), textured with the image, or, without
// one, an arrow of two triangles. False when nothing was drawn.
bool DrawPositionArrow(graphic::Painter* painter, const AmsBlok* mark, const GeoRect& visible,
                       const ScreenRect& screen, const ScreenRect& clip, int32_t mapHeading,
                       const PositionArrowLook& look);

// The heading a position mark is drawn with, 0..359.
int32_t PositionArrowHeading(const AmsBlok& mark, int32_t mapHeading);

struct SkyLook {
  uint16_t colour = 0;
  std::array<const Image*, 4> clouds{};  // all four, or no clouds
};

// Clouds move one pixel east every this many time units.
inline constexpr uint32_t kCloudPeriod = 45;

// The sky over the top `rows` rows of the view: those rows in the sky
// colour, then 15 rows fading into the map (weights 15 down to 1); the four
// clouds drift east across the sky with the time, each bobbing over four
// rows.
void DrawSkyRows(graphic::Painter* painter, const ScreenRect& view, int32_t rows, const ScreenRect& clip,
                 const SkyLook& look, uint32_t time);

}  // namespace ostrellib::ui
