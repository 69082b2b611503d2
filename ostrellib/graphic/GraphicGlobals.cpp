/*
 * Keeps two process-wide objects, each built on first use, and computes two drawing values that
 * stay 0 until then.
 */
#include "ostrellib/graphic/GraphicGlobals.h"

GraphicGlobalMap& InitGraphicGlobalMap() {
  static GraphicGlobalMap map;
  return map;
}

MapViewDrawingValues& GetMapViewDrawingValues() {
  static MapViewDrawingValues values;
  return values;
}

void DeriveMapViewDrawingValues() {
  MapViewDrawingValues& values = GetMapViewDrawingValues();
  // The default base 86 gives 90 and 87.
  values.plusFour = static_cast<uint16_t>(values.base + 4);
  values.plusOne = static_cast<uint16_t>(values.base + 1);
}
