// The creators of the map's marks: the labels and icons of the map elements
// that the area loader brings into view (land and city names, street names
// and road-number shields, points of interest, house numbers, water lines
// and elevation points), the traffic signs along a road, traffic event
// marks, and the marks of favourites.
//
// Each creator makes the mark, gives it its icon, anchor and position, hands
// it to the mark layer (which then owns it; a refused mark is deleted) and
// has it measured. A creator whose label switch is off, or whose text or
// icon is missing, creates nothing.
//
// What the creators read: the engine's mark layer, map style and shield
// style cache (given at construction), its painter and address index (set
// later), the process-wide map set, image cache, control set (its resource
// container holds the traffic icons and shield styles), engine
// configuration (its point-of-interest container) and font service, and the
// point-of-interest provider of each map. A missing object means no mark.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/favorites/FavRecord.h"
#include "ostrellib/geomath/GeoPoint.h"

namespace ostrellib::address {
class AddressIndex;
}
namespace ostrellib::graphic {
class Painter;
}

namespace ostrellib::ui {

class AesBlok;
class AfavBlock;
class AmsBlok;
class AtmcBlok;
class MarkLayer;
class ShieldStyleCache;
struct MapStyle;

// Bits of MarkLayer::labelSwitches.
inline constexpr uint32_t kCityLabels = 0x01;
inline constexpr uint32_t kStreetLabels = 0x02;
inline constexpr uint32_t kLandLabels = 0x08;
inline constexpr uint32_t kHouseNumberLabels = 0x10;
inline constexpr uint32_t kWaterElevationLabels = 0x20;
inline constexpr uint32_t kTrafficSignLabels = 0x40;

// Places in MarkLayer::iconTable: the traffic event icons of group 8 (five),
// groups 1, 2 and 4 (four each), then the traffic sign icons by sign kind.
inline constexpr uint32_t kEventIconsGroup8 = 0;
inline constexpr uint32_t kEventIconsGroup1 = 5;
inline constexpr uint32_t kEventIconsGroup2 = 9;
inline constexpr uint32_t kEventIconsGroup4 = 13;
inline constexpr uint32_t kSignIcons = 17;
inline constexpr uint32_t kSignKinds = 8;

// The place in the icon table of a traffic event icon key, or -1 for a key
// that has no icon.
int32_t EventIconSlot(uint32_t iconKey);
// The icon id of a road-number shield of kind 1..9 in a map of the
// three-letter code.
uint32_t ShieldIconId(const char code[3], uint32_t shieldKind);
// The road icon id of a street label by the road's sub-class; 0 for a
// sub-class without one.
uint32_t RoadIconId(uint32_t subClass);

class MarkCreator {
public:
  // Not owned; all three must outlive the creator.
  MarkCreator(MarkLayer& layer, const MapStyle& style, ShieldStyleCache& shields);
  MarkCreator(const MarkCreator&) = delete;
  MarkCreator& operator=(const MarkCreator&) = delete;

  // The painter marks are measured with; null: marks stay unmeasured.
  void SetPainter(ostrellib::graphic::Painter* painter) { painter_ = painter; }
  // The address index the names come from; null: no named marks.
  void SetAddressIndex(ostrellib::address::AddressIndex* index) { addresses_ = index; }

  // The marks of a new display entry, by its element's class.
  void CreateElementMarks(AesBlok& entry);
  // The traffic sign marks of a road entry.
  void CreateLineSignMarks(AesBlok& entry);
  // One traffic event mark at the position, beside the road of the entry on
  // side 0 or 1; null when none was created.
  AtmcBlok* CreateTrafficEventMark(const GeoPoint& position, AesBlok& entry, int32_t eventCode, uint8_t side);
  // Traffic event marks beside a road's polyline: for each segment of
  // non-zero length, its end (side 0) or start (side 1) moved across the
  // segment by offset / 2 (to the left when side and the map's side flag
  // differ, else to the right), unless the entry has an event mark of that
  // side already.
  void PlaceTrafficMarks(const GeoPoint* points, uint32_t count, uint8_t side, int32_t offset, AesBlok& entry,
                         int32_t eventCode, uint8_t sideFlag);
  // The mark of a favourite, owned by the layer; null (logged when the
  // point-of-interest container is missing) when none was created.
  AfavBlock* CreateFavMark(const ostrellib::favorites::FavRef& record);

private:
  void CreateLandLabel(AesBlok& entry);
  void CreateStreetLabels(AesBlok& entry);
  void CreateCityLabel(AesBlok& entry);
  void CreatePoiMark(AesBlok& entry);
  void CreateHouseNumber(AesBlok& entry);
  void CreateWaterLine(AesBlok& entry);
  void CreateElevationPoint(AesBlok& entry);
  void CreateSign(AesBlok& entry, const GeoPoint& position);
  bool Switched(uint32_t bit) const;
  // Places a new point mark (adding the flags, heading cleared), hands it
  // to the layer with its entry and measures it; false (the mark deleted)
  // when the layer refuses it.
  bool AddPointMark(AmsBlok* mark, AesBlok* entry, const GeoPoint& position, uint16_t flags = 0);
  // Inserts a new line label of the entry at the index FindLineLabel gave
  // and measures it; false (the label deleted) when the layer refuses it.
  bool AddLineLabel(std::unique_ptr<AmsBlok> label, AesBlok& entry, int64_t index);
  void Measure(AmsBlok& mark);

  MarkLayer& layer_;
  const MapStyle& style_;
  ShieldStyleCache& shields_;
  ostrellib::graphic::Painter* painter_ = nullptr;
  ostrellib::address::AddressIndex* addresses_ = nullptr;
};

}  // namespace ostrellib::ui
