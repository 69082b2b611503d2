// Process-wide statics of the display engine that the library's start-up sets up.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The engine's global ordered map (nothing in the desktop program inserts into it).
using GraphicGlobalMap = std::map<std::string, void*>;

// Constructs the map empty (once; later calls return the same map). It is
// destroyed at process exit.
GraphicGlobalMap& InitGraphicGlobalMap();

// The map view's drawing values: a base and two values derived from it.
struct MapViewDrawingValues {
  static constexpr uint16_t kBase = 86;
  uint16_t base = kBase;
  uint16_t plusFour = 0;
  uint16_t plusOne = 0;
};
MapViewDrawingValues& GetMapViewDrawingValues();
// Derives the two values from the base: base + 4 and base + 1.
void DeriveMapViewDrawingValues();
