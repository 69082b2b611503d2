// The one scale model of the map view: how far the view reaches at a zoom
// layer and sub-level, and when and how much the view tilts. The view's
// visible rectangle, the camera, the row scales of the tilted view, the sky
// and the painter's projection all derive from it.
//
// scale = 64 x (15 - layer) + 8 x (7 - sub-level): larger means nearer
// (layer 0 sub-level 0 is 1,016, layer 15 sub-level 7 is 0). The painter
// gets 6 x 2^((1,016 - scale) / 64) map units per pixel, so layer 15 at
// sub-level 0 spans about the whole longitude range on 800 pixels. The view
// tilts when the scale exceeds the perspective base by 63 or more; its pitch
// grows with that excess from 20 to at most 60 degrees.
#pragma once

#include <cstdint>

namespace ostrellib::ui {

inline constexpr int32_t kMaxZoomLayer = 15;
inline constexpr int32_t kSubLevels = 8;
// The scale of the nearest view (layer 0, sub-level 0).
inline constexpr int32_t kNearestScale = 1016;
// The map units per pixel at the nearest scale.
inline constexpr uint32_t kNearestUnitsPerPixel = 6;
// The engine's perspective base: the view tilts at layer 0, sub-levels 0 to 6.
inline constexpr int32_t kDefaultPerspectiveBase = 900;
// How far the scale must exceed the perspective base for a tilted view.
inline constexpr int32_t kTiltThreshold = 63;
inline constexpr int32_t kMinPitch = 20;
inline constexpr int32_t kMaxPitch = 60;

// The scale of a layer (0..15) and sub-level (0..7).
int32_t ScaleOf(int32_t layer, int32_t subLevel);
// Map units per screen pixel at a scale: 6 x 2^((1,016 - scale) / 64),
// rounded, at least 1.
uint32_t UnitsPerPixel(int32_t scale);
// How far the scale exceeds the perspective base; the view is tilted from
// kTiltThreshold on.
int32_t TiltExcess(int32_t scale, int32_t perspectiveBase);
bool IsTilted(int32_t scale, int32_t perspectiveBase);
// The tilt in degrees: 0 for a flat view, else min(60, 20 + (excess - 63) x 3 / 4).
int32_t PitchDegrees(int32_t scale, int32_t perspectiveBase);

}  // namespace ostrellib::ui
