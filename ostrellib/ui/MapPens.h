// The map drawing's pen choices that need nothing but the style, the layer
// and the values being drawn: the road index of a road sub-class, the
// smallest width a road is drawn with, the largest line width of a style,
// the pen style numbers, and the colour pair of a traffic highlight.
#pragma once

#include <cstdint>

#include "ostrellib/ui/MapStyle.h"

namespace ostrellib::ui {

// Pen style numbers the painter is given.
inline constexpr uint16_t kRoadPenStyle = 8;
inline constexpr uint16_t kClass6PenStyle = 5;
inline constexpr uint16_t kClass8PenStyle = 8;
inline constexpr uint16_t kClass9PenStyle = 7;
inline constexpr uint16_t kClass14PenStyle = 6;
inline constexpr uint16_t kOverlayPenStyle = 1;  // raster overlays with flag bit 0
// The pen style of the element classes 0..11 (class 10, roads, uses 8).
inline constexpr uint16_t kClassPenStyles[12] = {0, 1, 2, 3, 4, 5, 5, 6, 8, 7, 8, 0};

// The route's and the raster overlays' pairs of pen styles: the second
// applies between the route-styling layer and layer 11.
struct PenStylePair {
  uint16_t near;
  uint16_t far;
  uint16_t At(int32_t layer, const LayerThresholds& layers) const {
    return layer > layers.routeStyling && layer < 11 ? far : near;
  }
};
inline constexpr PenStylePair kRoutePenStyles{85, 46};
inline constexpr PenStylePair kOverlayPenStyles{84, 45};

// Widths below this draw as hairlines (width 0) for the lines that have one.
inline constexpr int32_t kHairlineLimit = 12;
// The frame's outline width is at least this.
inline constexpr int32_t kMinOutlineWidth = 48;

// The road index of a road sub-class: 9 - sub-class, within 0..8 (sub-classes
// 0 and 1 share index 8; sub-classes 10 to 15, which map data may hold, take
// index 0 instead of reading before the style's tables).
uint32_t RoadIndex(uint32_t subClass);

// The smallest drawn width of road index r (0..8, larger values clamped) at
// the layer: min(t[r], 4 x the style's road width r), t = {a, a, 4, 4, 0, ...}
// with a = 8 up to layer 11 and 2 above.
uint32_t RoadMinimumWidth(const MapStyle& style, int32_t layer, uint32_t r);

// The width a road of index r is drawn with when its style width scales to
// `scaled`: a width too thin to draw (below 4) takes the road's minimum
// width instead, and from index 2 on one still below 4 is a hairline (0).
int32_t RoadDrawWidth(int32_t scaled, uint32_t minimum, uint32_t r);

// The largest of the style's road widths and its class-8 line width.
int32_t StyleMaxLineWidth(const MapStyle& style);

// The traffic colour pair (0..8) of a highlight of traffic class c (bits 5-7
// of its value) with event code `code`, by the process-wide colour scheme
// (1, or any other value) and the traffic index's code threshold; -1 for a
// class the scheme gives no pair (the colours set before stay).
int32_t TrafficColourPair(uint32_t scheme, uint32_t trafficClass, uint32_t code, uint32_t threshold);

}  // namespace ostrellib::ui
