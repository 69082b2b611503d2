/*
 * Picks pen widths and colour pairs by table and clamp, without keeping state. RoadIndex yields
 * the index that RoadMinimumWidth looks up, and that minimum in turn feeds RoadDrawWidth.
 */
#include "ostrellib/ui/MapPens.h"

#include <algorithm>

namespace ostrellib::ui {

uint32_t RoadIndex(uint32_t subClass) {
  // Signed arithmetic lets sub-class 15 give -6, which clamps to 0 instead of wrapping to a huge
  // index.
  const int32_t r = 9 - int32_t(subClass);
  return uint32_t(std::clamp(r, 0, int32_t(MapStyle::kRoadWidths) - 1));
}

uint32_t RoadMinimumWidth(const MapStyle& style, int32_t layer, uint32_t r) {
  r = std::min(r, MapStyle::kRoadWidths - 1);
  const uint32_t a = layer <= 11 ? 8 : 2;
  const uint32_t table[MapStyle::kRoadWidths] = {a, a, 4, 4, 0, 0, 0, 0, 0};
  // A negative style width counts as 0, and 64 bits keep the product with 4 from overflowing.
  const int64_t styleWidth = std::max<int64_t>(0, style.roadWidths[r]);
  return uint32_t(std::min<int64_t>(table[r], 4 * styleWidth));
}

int32_t RoadDrawWidth(int32_t scaled, uint32_t minimum, uint32_t r) {
  int32_t width = scaled;
  if (width < 4) width = int32_t(minimum);
  // Indices 0 and 1 are exempt, so their minimum of 2 above layer 11 survives.
  if (r > 1 && width < 4) width = 0;
  return width;
}

int32_t StyleMaxLineWidth(const MapStyle& style) {
  int32_t widest = style.class8Width;
  for (int32_t width : style.roadWidths) widest = std::max(widest, width);
  return widest;
}

int32_t TrafficColourPair(uint32_t scheme, uint32_t trafficClass, uint32_t code, uint32_t threshold) {
  const bool strong = code > threshold;
  if (scheme == 1) {
    switch (trafficClass) {
      case 0: return 3;
      case 1:
      case 2: return strong ? 2 : 1;
      case 3: return 0;
      default: return -1;
    }
  }
  switch (trafficClass) {
    case 0: return 4;
    case 1: return 5;
    case 2: return strong ? 6 : 7;
    case 3: return 7;
    case 4: return 8;
    default: return -1;
  }
}

}  // namespace ostrellib::ui
