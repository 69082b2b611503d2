// The default map style: a light day palette, roads from wide orange
// motorways to thin white lanes with grey edges, water in blue, woods and
// parks in green. Widths are the painter's line units (a quarter pixel on
// the raster painter).
#include "ostrellib/ui/MapStyle.h"

namespace ostrellib::ui {
namespace {

constexpr uint16_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  // Keeps the top 5, 6 and 5 bits of red, green and blue. Rgb(0xF2, 0xEF, 0xE6) gives 30, 59 and
  // 28, packed as 0xF77C. A component above 255 would spill into the neighbouring field.
  return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

}  // namespace

// Fields not assigned here keep the defaults of MapStyle: the label icon, road icons, position
// images and clouds stay null, and the layer thresholds keep their initial values.
MapStyle DefaultMapStyle() {
  MapStyle style;
  // Starts at 1 because road class 0 is unused; its font stays 0, which means absent.
  for (uint32_t c = 1; c < MapStyle::kRoadClasses; ++c) style.streetFonts[c] = kMapLabelFont;
  style.trafficEventFont = kMapTrafficFont;
  style.trafficSignFont = kMapTrafficFont;
  style.houseNumberFont = kMapPlaceFont;
  style.elevationFont = kMapLabelFont;
  style.cityFonts.fill(kMapPlaceFont);
  style.cityLayoutWords.fill(120);  // break city names at 120 pixels
  style.regionFonts.fill(kMapPlaceFont);
  style.regionLayoutWords.fill(160);

  style.background = Rgb(0xF2, 0xEF, 0xE6);
  style.area1 = Rgb(0xE4, 0xE0, 0xD4);            // land use
  style.area2 = Rgb(0xC8, 0xE6, 0xB4);            // parks
  style.area3SubClass1 = Rgb(0xA8, 0xCC, 0xF0);   // sea
  style.area3Other = Rgb(0xB4, 0xD4, 0xF4);       // lakes
  style.area4 = {Rgb(0xAC, 0xD8, 0x98), Rgb(0x9C, 0xCC, 0x88), Rgb(0xE8, 0xD8, 0xD0),
                 Rgb(0xF0, 0xE8, 0xB0), Rgb(0xDC, 0xDC, 0xDC), Rgb(0xD0, 0xE8, 0xC0)};
  // Sub-class n takes entry n - 1, here and in the widths below. Only the first entry has an
  // outline, since 0 means none.
  style.lines6 = {ColourPair{Rgb(0x70, 0xA8, 0xE0), Rgb(0x50, 0x88, 0xC8)},  // rivers
                  ColourPair{Rgb(0x88, 0xB8, 0xE8), 0},
                  ColourPair{Rgb(0x90, 0x90, 0x90), 0},                     // borders
                  ColourPair{Rgb(0xB0, 0x90, 0xB0), 0},
                  ColourPair{Rgb(0xA0, 0xA0, 0xA0), 0}};
  style.lines6Widths = {16, 8, 8, 8, 4};
  style.building = Rgb(0xD8, 0xD0, 0xC8);
  style.buildingSides = ColourPair{Rgb(0xE0, 0xD8, 0xD0), Rgb(0xB0, 0xA8, 0xA0)};
  style.buildingShade = 10;
  style.class8 = ColourPair{Rgb(0x80, 0x80, 0x80), 0};  // railways, without a bed
  style.class8Width = 12;
  // Here the second value is a second line colour, not an outline as in class 8 above.
  style.class9 = ColourPair{Rgb(0x60, 0x60, 0x60), Rgb(0xC0, 0xC0, 0xC0)};  // ferries and paths
  style.class9Width = 8;
  style.class14 = ColourPair{Rgb(0x60, 0x98, 0xD0), Rgb(0xA0, 0x80, 0x60)};  // water and contour lines
  style.class14Width = 6;

  // Index 0 (sub-class 9, motorways) down to index 8 (sub-classes 0 and 1).
  style.roadWidths = {40, 36, 32, 28, 24, 20, 16, 14, 12};
  const ColourPair white{Rgb(0xFF, 0xFF, 0xFF), Rgb(0xA8, 0xA0, 0x98)};
  // Must run before the assignments below, which replace sub-classes 5 to 9. Sub-classes 0 to 4
  // and 10 to 15 stay white. Colours are indexed by sub-class but widths by road index, so
  // sub-class 9 pairs roads[9] with roadWidths[0].
  style.roads.fill(white);
  style.roads[9] = ColourPair{Rgb(0xF0, 0x90, 0x40), Rgb(0xC0, 0x60, 0x20)};
  style.roads[8] = ColourPair{Rgb(0xF8, 0xB0, 0x58), Rgb(0xC8, 0x78, 0x30)};
  style.roads[7] = ColourPair{Rgb(0xF8, 0xD0, 0x70), Rgb(0xC0, 0x98, 0x40)};
  style.roads[6] = ColourPair{Rgb(0xFC, 0xE8, 0x98), Rgb(0xC0, 0xA8, 0x60)};
  style.roads[5] = ColourPair{Rgb(0xFF, 0xF8, 0xC0), Rgb(0xB8, 0xA8, 0x80)};
  style.roadBit3 = Rgb(0xC0, 0xB0, 0xA0);   // tunnels
  style.roadBit5 = Rgb(0xD8, 0xC8, 0xB8);   // roads under construction
  style.commonRoad = Rgb(0xE8, 0xE8, 0xE8);
  style.oneWayArrows = ColourPair{Rgb(0x60, 0x60, 0x80), Rgb(0xFF, 0xFF, 0xFF)};
  // Indexed by sub-class, so it runs opposite to roadWidths: the last entry, 10, belongs to
  // sub-class 9, the widest road.
  style.trafficOffsets = {4, 4, 4, 4, 5, 5, 6, 6, 8, 10};
  // The positions are the numbers TrafficColourPair returns: scheme 1 uses 0 to 3 and any other
  // scheme 4 to 8. Reordering the entries would change what a highlight means. Pairs 3 and 4 match
  // because both schemes use them for traffic class 0.
  style.traffic = {ColourPair{Rgb(0x80, 0x00, 0x00), Rgb(0x40, 0x00, 0x00)},   // 0: closed
                   ColourPair{Rgb(0xF8, 0xC0, 0x00), Rgb(0x80, 0x60, 0x00)},   // 1: slow
                   ColourPair{Rgb(0xE8, 0x20, 0x10), Rgb(0x70, 0x10, 0x08)},   // 2: queue
                   ColourPair{Rgb(0x30, 0xB0, 0x40), Rgb(0x10, 0x58, 0x20)},   // 3: free
                   ColourPair{Rgb(0x30, 0xB0, 0x40), Rgb(0x10, 0x58, 0x20)},
                   ColourPair{Rgb(0xF8, 0xE0, 0x00), Rgb(0x80, 0x70, 0x00)},
                   ColourPair{Rgb(0xE8, 0x20, 0x10), Rgb(0x70, 0x10, 0x08)},
                   ColourPair{Rgb(0xF8, 0x80, 0x00), Rgb(0x80, 0x40, 0x00)},
                   ColourPair{Rgb(0x60, 0x00, 0x60), Rgb(0x30, 0x00, 0x30)}};

  style.routes = {ColourPair{Rgb(0x30, 0x60, 0xE0), Rgb(0x10, 0x30, 0x90)},
                  ColourPair{Rgb(0x50, 0x80, 0xF0), Rgb(0x20, 0x40, 0xA0)},
                  ColourPair{Rgb(0x80, 0x50, 0xD0), Rgb(0x40, 0x28, 0x80)},
                  ColourPair{Rgb(0x90, 0x90, 0xA0), Rgb(0x50, 0x50, 0x60)}};
  // After that shift, 6 becomes 24 line units, or 6 pixels on the raster painter.
  style.routeWidths = {6, 5, 5, 4};  // shifted left by 2 at most layers
  // Even ids take the first pair and odd ids the second, so alternatives with consecutive ids
  // differ in colour.
  style.alternatives = {ColourPair{Rgb(0x90, 0xA8, 0xE0), Rgb(0x50, 0x68, 0xA0)},
                        ColourPair{Rgb(0xA8, 0x98, 0xD8), Rgb(0x60, 0x50, 0x90)}};
  style.guidance = ColourPair{Rgb(0xE0, 0x30, 0xA0), Rgb(0x70, 0x10, 0x50)};
  style.guidanceWidth = 3;
  style.arrows = ColourPair{Rgb(0xFF, 0xFF, 0xFF), Rgb(0x20, 0x40, 0x90)};
  style.arrowWidth = 20;

  // With equal sizes and no images set, the four position styles differ only by the colours below.
  style.positionSizes.fill(24);
  style.positionColours = {ColourPair{Rgb(0xE0, 0x30, 0x30), Rgb(0x90, 0x10, 0x10)},
                           ColourPair{Rgb(0x30, 0x60, 0xE0), Rgb(0x10, 0x30, 0x90)},
                           ColourPair{Rgb(0x30, 0xA0, 0x30), Rgb(0x10, 0x60, 0x10)},
                           ColourPair{Rgb(0x80, 0x80, 0x80), Rgb(0x40, 0x40, 0x40)}};
  style.sky = Rgb(0x90, 0xC0, 0xF0);
  return style;
}

}  // namespace ostrellib::ui
