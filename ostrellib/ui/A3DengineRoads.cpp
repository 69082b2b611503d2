// One road of the map frame: its pen (set only when the road sub-class
// changes), its traffic sign marks, its one-way direction, its traffic
// events and highlights from the traffic index, and its line by the road
// bits; and the near-field test of the tilted view.
#include <algorithm>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/MapDrawing.h"
#include "ostrellib/ui/MapPens.h"
#include "ostrellib/ui/MarkCreator.h"
#include "ostrellib/ui/TrafficIndex.h"

namespace ostrellib::ui {
namespace {

constexpr int32_t kTrafficLayers = 10;      // traffic is looked up up to this layer
constexpr int32_t kTrafficOutlineWidth = 100;
constexpr int32_t kSideHighlightWidth = 16;
constexpr uint8_t kRoadOneWay = 0x03;       // derived road bits
constexpr uint8_t kRoadBit2 = 0x04;
constexpr uint8_t kRoadBit3 = 0x08;
constexpr uint8_t kRoadBit5 = 0x20;
constexpr uint32_t kHighlightType3 = 3;
constexpr uint32_t kHighlightType4 = 4;

// The map's side flag: which side of a road its traffic drives on.
bool MapSideFlag(uint32_t kind) {
  // Bits 16 to 23 of the kind select the map; a map that isn't found counts as flag not set.
  const MapArchive* map = MapFromMapSet((kind >> 16) & 0xFF);
  return map != nullptr && map->Properties().IsSideFlagSet();
}

}  // namespace

// Colours are set for each line drawn, but pen style and width are kept in drawing_ from road to
// road. Code that changes the pen style between roads must therefore also change roadSubClass, or
// the next road of the same sub-class is drawn with the wrong pen.
void A3Dengine::DrawRoad(AesBlok* entry, const GeoRect& view, int32_t longitudeOffset, const ScreenRect& clip) {
  graphic::Painter& painter = *painter_;
  MapDrawingState& drawing = drawing_;
  const MapStyle& style = style_;
  const ARelement& element = entry->element;
  const int32_t layer = view_.layer;
  const uint32_t s = element.SubClass();
  const uint32_t r = RoadIndex(s);
  const ColourPair& own = style.roads[s];
  const bool ownColours = (entry->displayFlags & 1) != 0;
  uint32_t referenceCount = 0;
  const uint32_t* references = ReferencesAt(*this, element, referenceCount);

  // The traffic of the road, looked up once for all its parts.
  std::vector<uint32_t>& events = drawing.events;
  // These vectors are shared by all roads to reuse their memory. They must be cleared even above
  // the traffic layers, where no lookup refills them, or the previous road's traffic would be
  // drawn here.
  std::vector<uint32_t>& highlights = drawing.highlights;
  events.clear();
  highlights.clear();
  bool sideFlag = false;
  const TrafficIndex* traffic = CurrentTrafficIndex();
  if (traffic != nullptr && layer <= kTrafficLayers) {
    const uint8_t tag = uint8_t(element.kind >> 16);
    // The second index is asked only when the first finds nothing, for events here and for
    // highlights below.
    if (!traffic->FindB(tag, element.id, events)) traffic->FindC(tag, element.id, events);
    if (!traffic->FindA(tag, element.id, true, highlights)) traffic->FindD(tag, element.id, highlights);
    // The map is looked up only for roads with traffic, since the flag is used for nothing else.
    if (!events.empty() || !highlights.empty()) sideFlag = MapSideFlag(element.kind);
  }

  ForEachVisiblePart(*entry, view, longitudeOffset, [&](const ShapePart& part, int32_t offset) {
    const GeoPoint* points = part.Points();
    const uint32_t count = part.PointCount();
    if (s != drawing.roadSubClass) {
      drawing.roadWidth = RoadDrawWidth(painter.ScaleWidth(style.roadWidths[r]), MinRoadWidth(r), r);
      painter.SetPenStyle(kRoadPenStyle);
      drawing.roadSubClass = uint8_t(s);
    }
    const int32_t width = drawing.roadWidth;
    // Done inside the part loop, so a road with no visible part gets no sign marks; the test keeps
    // marks from being created again on later frames.
    if (element.signKind != ARelement::kNoSign && !entry->HasTrafficSignMark()) {
      markCreator_->CreateLineSignMarks(*entry);
    }

    // 3 stands unless the road has a one-way bit and the layer still shows arrows: road bits 0x06
    // give direction 2, while 0x04 leaves 3.
    uint32_t direction = 3;
    if (layer <= style.layers.oneWayArrows && (element.roadBits & kRoadOneWay) != 0) {
      direction = element.roadBits & kRoadOneWay;
      painter.SetArrowColors(style.oneWayArrows.colour, style.oneWayArrows.outline);
    }

    // The sub-class is checked first because it indexes the offsets table. An offset of 0 places
    // no event marks; a style offset of 6 becomes 24.
    const int32_t eventOffset = s < MapStyle::kRoadClasses ? 4 * style.trafficOffsets[s] : 0;
    for (uint32_t v : events) {
      if (eventOffset != 0) {
        PlaceTrafficMarks(points, count, uint8_t(TrafficValue::Side(v)), eventOffset, *entry,
                          TrafficValue::EventCode(v), uint8_t(sideFlag));
      }
    }
    // Highlights of direction 0 cover the whole road and take the place of
    // its own line; those of direction 1 run beside it.
    bool roadCovered = false;
    for (uint32_t v : highlights) {
      if (TrafficValue::Direction(v) != 0) continue;
      painter.SetPenColors(style.traffic[1].colour, layer == kTrafficLayers && width != 0 ? own.outline : uint16_t(0));
      painter.DrawOutlinedPolyline(points, count, offset, width, kTrafficOutlineWidth, 2, 7, references,
                                   referenceCount, 9, direction, clip);
      roadCovered = true;
    }
    // The side highlights come in a second pass so that they lie over a whole-road highlight, and
    // before the return below so that a covered road still gets them.
    const uint32_t scheme = TrafficColourScheme();
    for (uint32_t v : highlights) {
      const uint32_t type = TrafficValue::Type(v);
      if (TrafficValue::Direction(v) == 0 || (type != kHighlightType3 && type != kHighlightType4)) continue;
      const int32_t pair = TrafficColourPair(scheme, TrafficValue::Class(v), v >> 9, traffic->CodeThreshold());
      if (pair >= 0) painter.SetTrafficColors(style.traffic[size_t(pair)].colour, style.traffic[size_t(pair)].outline);
      // The minimum of 16 keeps the side line apart from a road whose own width is 0.
      painter.DrawSidePolyline(points, count, offset, TrafficValue::Side(v), std::max(width, kSideHighlightWidth),
                               references, referenceCount, 9, clip, sideFlag);
    }
    // Leaves only this part; the road's other visible parts are still drawn.
    if (roadCovered) return;

    // The order of the tests decides between combined bits: 0x0C is drawn as bit 2, 0x24 as bit 5,
    // and 0x2C as bit 3, because bit 5 rules out the first case and bit 3 is tested before it.
    const uint8_t bits = element.roadBits;
    if ((bits & kRoadBit2) != 0 && (bits & kRoadBit5) == 0) {
      painter.SetPenColors(own.outline, ownColours ? own.colour : style.commonRoad);
      // The factor is 0.8 times 2^24, rounded down, so a width of 40 gives 31, not 32. The product
      // needs 64 bits for widths above 160.
      const int32_t inner = int32_t((int64_t{width} * 13421772) >> 24);  // 0.8 of the width
      painter.DrawOutlinedPolyline(points, count, offset, inner, drawing.outlineWidth, 2, 7, references,
                                   referenceCount, 8, direction, clip);
    } else if ((bits & kRoadBit3) != 0) {
      painter.SetPenColors(ownColours ? style.roadBit3 : style.commonRoad, 0);
      painter.DrawOutlinedPolyline(points, count, offset, 0, drawing.outlineWidth, 0, 8, references, referenceCount,
                                   9, direction, clip);
    } else if ((bits & kRoadBit5) != 0) {
      painter.SetPenColors(ownColours ? style.roadBit5 : style.commonRoad, 0);
      // Bits 12 to 15 of the kind hold a layer from 0 to 15. With 13 there and the view at layer
      // 10, o is 12 and the next argument 90; from layer 13 up they stay at 0 and 30.
      const int32_t maximum = int32_t((element.kind >> 12) & 0x0F);
      const int32_t o = layer < maximum ? 4 * (maximum - layer) : 0;
      painter.DrawOutlinedPolyline(points, count, offset, o, 5 * o + 30, 0, 0, references, referenceCount, 9,
                                   direction, clip);
    } else {
      // A line of width 0 has no room for an outline, so the outline colour becomes its only
      // colour. Wider roads lose their outline from layer 10 up.
      if (width == 0) {
        painter.SetPenColors(ownColours ? own.outline : style.commonRoad, 0);
      } else {
        painter.SetPenColors(ownColours ? own.colour : style.commonRoad, layer < 10 ? own.outline : uint16_t(0));
      }
      painter.DrawPolyline(points, count, offset, width, references, referenceCount, 9, direction, clip);
    }
  });
}

void A3Dengine::PlaceTrafficMarks(const GeoPoint* points, uint32_t count, uint8_t side, int32_t offset,
                                  AesBlok& entry, int32_t eventCode, uint8_t sideFlag) {
  markCreator_->PlaceTrafficMarks(points, count, side, offset, entry, eventCode, sideFlag);
}

uint32_t A3Dengine::MinRoadWidth(uint32_t roadIndex) const {
  return RoadMinimumWidth(style_, view_.layer, roadIndex);
}

// Compares squared distances from the view's centre to the nearest corner of the entry's bounds,
// which saves the square root. Entries that match none of the classes below count as near enough.
bool A3Dengine::IsNearEnough(const AesBlok& entry) const {
  // Only the tilted view reaches far enough towards the horizon for small
  // things to be left out; a flat view shows all it covers.
  if (view_.layer > 3 || camera_.tilted == 0) return true;
  const GeoRect& b = entry.element.bounds;
  const GeoPoint corners[4] = {{b.lon0, b.lat0}, {b.lon1, b.lat0}, {b.lon1, b.lat1}, {b.lon0, b.lat1}};
  int64_t nearest = INT64_MAX;
  for (const GeoPoint& corner : corners) {
    // Widened before subtracting and squaring: a difference of 50000 already squares to
    // 2500000000, beyond a signed 32-bit value.
    const int64_t dx = int64_t{corner.lon} - view_.centre.lon;
    const int64_t dy = int64_t{corner.Lat()} - view_.centre.Lat();
    nearest = std::min(nearest, dx * dx + dy * dy);
  }
  const uint32_t c = entry.element.Class();
  // 16000000 is 4000 squared, in coordinate units; these two classes are held to it whatever their
  // size.
  if (c == 7 || c == 13) return nearest <= 16000000;
  const uint32_t s = entry.element.SubClass();
  if (c == 10 && s >= 1 && s <= 3) {
    // Only small entries of these sub-classes, at most 10000 on their longer side, are held to the
    // limit of about 5060 units; larger ones are kept at any distance.
    const int64_t extent = std::max(int64_t{b.lon1} - b.lon0, int64_t{b.Lat1()} - b.Lat0());
    if (extent <= 10000) return nearest <= 25600000;
  }
  return true;
}

}  // namespace ostrellib::ui
