// What the map drawing keeps on the engine between and within frames: the
// pens set for the current run of entries (so that a road's width and pen
// are set only when the road sub-class changes, and the pens of line
// classes only at their first entry), the rectangles and offsets of the
// frame, the first extruded building, the route parts' rebuild points, and
// the work buffers of the traffic lookups and of the view shapes.
//
// Threads: the engine's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/ShapeBuilder.h"
#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/ui/AesBlok.h"

namespace ostrellib::ui {

struct MapDrawingState {
  static constexpr uint8_t kNoRoadSubClass = 255;
  static constexpr int32_t kNoSplit = -1;

  // ---- The frame ----
  uint32_t frameStart = 0;  // the engine's clock when the frame began
  ScreenRect clip;          // the view rectangle within the frame's clip
  GeoRect cullRect;         // the visible rectangle with a 40 % margin
  GeoRect visibleRect;      // without margin
  int32_t wrapOffset = 0;   // -162,000,000 when the view crosses longitude 180
  int32_t outlineWidth = 0;  // the painter-scaled largest line width, at least 48

  // ---- Pens of the current run of entries ----
  uint8_t roadSubClass = kNoRoadSubClass;
  int32_t roadWidth = 0;
  int32_t class6Index = -1;  // -1: no class-6 entry yet this frame
  int32_t class6Width = 0;
  uint8_t class8Pen = 0;
  int32_t class8Width = 0;
  int32_t class8Width2 = 0;
  uint8_t class9Pen = 0;
  int32_t class9Width = 0;
  uint8_t class14Pen = 0;
  int32_t class14Width = 0;

  // ---- Buildings ----
  AesBlok* firstBuilding = nullptr;  // the first class-7 entry drawn extruded this frame

  // ---- The route ----
  // By route kind: the point reached when the part's view shape was last
  // built from it (kNoSplit: built whole or not at all).
  std::array<int32_t, 4> routeSplit{kNoSplit, kNoSplit, kNoSplit, kNoSplit};

  // ---- Work buffers ----
  std::vector<uint32_t> events;      // traffic event values of the road being drawn
  std::vector<uint32_t> highlights;  // its traffic highlight values
  std::vector<GeoPoint> points;      // a copy of a few points (arrows, corners)
  ShapeBuilder work{AesBlok::kViewShapeGrowth};  // view shapes rebuilt while drawing

  // Forgets the pens at the start of a frame.
  void ResetPens() {
    roadSubClass = kNoRoadSubClass;
    class6Index = -1;
    class8Pen = class9Pen = class14Pen = 0;
    firstBuilding = nullptr;
  }
};

}  // namespace ostrellib::ui
