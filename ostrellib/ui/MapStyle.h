// The map style: the fonts, icons, colours and widths that the map's marks
// and the map drawing use, and the zoom layers at which parts of the drawing
// switch on or off. Plain data that the engine fills (DefaultMapStyle gives
// a legible set); the values are opaque to the drawing and go to the painter
// as they stand: fonts are Painter font handles (0: absent), colours RGB565
// (0 as an outline colour: none), widths style widths that the painter
// scales (ScaleWidth), icons and images come from the image cache and stay
// the engine's.
#pragma once

#include <array>
#include <cstdint>

class Image;

namespace ostrellib::ui {

// A pen's colour and its outline (or a pair of main and second colour).
struct ColourPair {
  uint16_t colour = 0;
  uint16_t outline = 0;
};

// The zoom layers (0 nearest .. 15 farthest) at which parts of the map
// drawing change.
struct LayerThresholds {
  // Up to this layer roads and routes carry their references and the route
  // uses the first pen style of its pair; between it and layer 11 the route
  // is drawn beneath the roads.
  int32_t routeStyling = 3;
  int32_t guidanceLine = 5;  // the guidance line up to this layer
  int32_t arrows = 4;        // direction arrows and highlight lines up to this layer
  int32_t favourites = 6;    // every favourite's mark up to this layer, above it only the selected one
  int32_t oneWayArrows = 2;  // one-way arrows on roads up to this layer
};

struct MapStyle {
  static constexpr uint32_t kRoadClasses = 10;   // road classes 1..9 (0 unused)
  static constexpr uint32_t kCityClasses = 5;    // 0..4
  static constexpr uint32_t kRegionClasses = 6;  // 0..5
  static constexpr uint32_t kRoadWidths = 9;     // road index 0 (widest) .. 8
  static constexpr uint32_t kRoadSubClasses = 16;
  static constexpr uint32_t kLineSubClasses = 5;  // class 6 sub-classes 1..5
  static constexpr uint32_t kClass4SubClasses = 6;
  static constexpr uint32_t kRouteParts = 4;
  static constexpr uint32_t kTrafficPairs = 9;
  static constexpr uint32_t kPositionStyles = 4;
  static constexpr uint32_t kClouds = 4;

  // ---- Marks ----
  uint32_t trafficEventFont = 0;
  uint32_t trafficSignFont = 0;
  uint32_t houseNumberFont = 0;
  uint32_t elevationFont = 0;
  Image* lineLabelIcon = nullptr;
  std::array<uint32_t, kRoadClasses> streetFonts{};
  std::array<Image*, kRoadClasses> roadIcons{};
  std::array<uint32_t, kCityClasses> cityFonts{};
  std::array<uint32_t, kCityClasses> cityLayoutWords{};
  std::array<uint32_t, kRegionClasses> regionFonts{};
  std::array<uint32_t, kRegionClasses> regionLayoutWords{};

  // ---- Areas and lines ----
  uint16_t background = 0;
  uint16_t area1 = 0;           // classes 1 and 5
  uint16_t area2 = 0;
  uint16_t area3SubClass1 = 0;
  uint16_t area3Other = 0;
  std::array<uint16_t, kClass4SubClasses> area4{};  // by sub-class; above 5 the first
  std::array<ColourPair, kLineSubClasses> lines6{};  // class 6 by sub-class 1..5 (others the first)
  std::array<int32_t, kLineSubClasses> lines6Widths{};
  uint16_t building = 0;        // class 7, flat
  ColourPair buildingSides;     // extruded buildings: roof and walls
  uint8_t buildingShade = 0;
  ColourPair class8;
  int32_t class8Width = 0;
  ColourPair class9;            // main colour, second colour
  int32_t class9Width = 0;
  ColourPair class14;
  int32_t class14Width = 0;

  // ---- Roads ----
  // By road index r = 9 - sub-class (sub-classes 0 and 1 share index 8).
  std::array<int32_t, kRoadWidths> roadWidths{};
  std::array<ColourPair, kRoadSubClasses> roads{};  // fill and outline by sub-class
  uint16_t roadBit3 = 0;
  uint16_t roadBit5 = 0;
  uint16_t commonRoad = 0;      // roads whose entry doesn't choose its own colours
  ColourPair oneWayArrows;
  std::array<int32_t, kRoadClasses> trafficOffsets{};  // by sub-class 0..9
  std::array<ColourPair, kTrafficPairs> traffic{};

  // ---- Route, guidance and arrows ----
  std::array<ColourPair, kRouteParts> routes{};
  std::array<int32_t, kRouteParts> routeWidths{};
  std::array<ColourPair, 2> alternatives{};  // by bit 0 of the alternative's id
  ColourPair guidance;
  int32_t guidanceWidth = 0;
  ColourPair arrows;
  int32_t arrowWidth = 0;

  // ---- Position arrow and sky ----
  std::array<Image*, kPositionStyles> positionImages{};
  std::array<int32_t, kPositionStyles> positionSizes{};
  std::array<ColourPair, kPositionStyles> positionColours{};
  uint16_t sky = 0;
  std::array<Image*, kClouds> clouds{};

  LayerThresholds layers;
};

// A style that draws a legible map: the marks' fonts are the handles below,
// which the painter's font table must name.
MapStyle DefaultMapStyle();

// Font handles of the default style.
inline constexpr uint32_t kMapLabelFont = 0x4D4C4246;   // street, water and elevation labels
inline constexpr uint32_t kMapPlaceFont = 0x4D504C46;   // cities, regions, house numbers
inline constexpr uint32_t kMapTrafficFont = 0x4D545246;  // traffic events and signs

}  // namespace ostrellib::ui
