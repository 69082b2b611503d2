/*
 * Encodes hand-placed and generated elements into map archives and connects an opened archive to
 * an engine for as long as a scene lives. Element and Road build the element records, and Written
 * joins them with the names under a single tree node. MapScene puts its own image cache, widget
 * lookup, address index and map set into global slots and keeps the previous ones for its
 * destructor, which first empties the engine's display list. The engine must therefore outlive the
 * scene. Show has to apply the new view before Load, which runs the area loader until it is idle.
 */
#include "ostrellib/ui/tests/MapDrawingFixture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/address/tests/MapFixtures.h"
#include "ostrellib/ui/AreaLoader.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/MapScale.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/MarkLayer.h"
#include "tests/maps/ArchiveFixtures.h"

namespace map_drawing_testing {
namespace {

using namespace map_writer;

// The town's points reach 30,000 units from the centre, so its bounds leave 2,000 on each side.
constexpr int32_t kTownHalf = 32000;  // half the town map's extent

// The latitude is unsigned in MapPoint, so the sum is made in signed numbers and converted back:
// dy -30000 gives 39,970,000.
MapPoint P(int32_t dx, int32_t dy) { return MapPoint{kCentreLon + dx, uint32_t(int32_t(kCentreLat) + dy)}; }

// An element of a class and sub-class shown at layers min..max.
ElementSpec Element(uint8_t kind, std::vector<MapPoint> points, uint8_t minLayer = 0, uint8_t maxLayer = 15) {
  ElementSpec spec;
  spec.kind = kind;
  // The farthest layer sits in the high four bits and the nearest in the low four, so both must
  // lie in 0..15; the defaults give 0xF0.
  spec.kind2 = uint8_t((maxLayer << 4) | minLayer);
  spec.shape = Shape::Line(points);
  return spec;
}

// A road: its attribute word (one-way bits 13-14, bit 24, bit 27) and its name.
ElementSpec Road(uint8_t subClass, uint32_t id, std::vector<MapPoint> points, uint32_t nameId,
                 uint32_t attributes = 0, uint8_t maxLayer = 15) {
  ElementSpec spec = Element(uint8_t(0xA0 | subClass), std::move(points), 0, maxLayer);
  spec.flags = 0x04;
  spec.id = id;
  // The attribute word is stored low byte first: bit 13 becomes 0x20 in the second byte, bit 24
  // becomes 1 in the fourth.
  spec.roadAttributes = {uint8_t(attributes), uint8_t(attributes >> 8), uint8_t(attributes >> 16),
                         uint8_t(attributes >> 24), 0, 0, 0, 0};
  // A name id of 0 means an unnamed road: the value list stays empty and flag 0x02, which goes
  // with the name value, stays clear.
  if (nameId != 0) {
    spec.flags |= 0x02;
    spec.values = {nameId};
  }
  return spec;
}

// Lists the four corners once, without repeating the first at the end.
std::vector<MapPoint> Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1)};
}

// Writes the elements (in the order given), one tree node over all of
// them, and the street names.
MapArchiveWriter Written(const std::vector<ElementSpec>& elements, const NameSectionWriter& names, int32_t half) {
  // The names must be complete before this call, as their section is written here.
  MapParams params;
  params.class7SubKind = 0x0F00;  // buildings show at layers 0..15
  params.bounds = MapBounds{kCentreLon - half, uint32_t(int32_t(kCentreLat) - half), kCentreLon + half,
                            uint32_t(int32_t(kCentreLat) + half)};
  GrafWriter graf(params);
  for (const ElementSpec& element : elements) graf.Add(element);
  TreeNodeSpec root;
  root.first = 0;
  // Read after the last Add, so that the node's range covers all of the element data.
  root.end = uint32_t(graf.Data().size());
  root.rect = params.bounds;
  root.fieldA = 15;
  root.fieldB = 0;
  root.fieldC = 15;
  MapArchiveWriter writer(params);
  writer.SetSection(archive_fixtures::Tag("GRAF"), graf.Data());
  writer.SetSection(archive_fixtures::Tag("TREE"), EncodeTree(root, params.categoryCount));
  writer.SetSection(archive_fixtures::Tag("AIST"), names.Data());
  return writer;
}

}  // namespace

MapArchiveWriter TownMap() {
  NameSectionWriter names;
  const uint32_t motorway = names.Add(names.Root(), u"A1");
  const uint32_t main = names.Add(names.Root(), u"Main Street");
  const uint32_t park = names.Add(names.Root(), u"Park Avenue");
  const uint32_t mill = names.Add(names.Root(), u"Mill Road");
  const uint32_t lake = names.Add(names.Root(), u"Lake Road");
  const uint32_t church = names.Add(names.Root(), u"Church Lane");
  const uint32_t school = names.Add(names.Root(), u"School Lane");

  std::vector<ElementSpec> elements;
  elements.push_back(Element(0x10, Box(-30000, -30000, 30000, 30000)));                       // land use
  elements.push_back(Element(0x40, Box(-24000, -22000, -9000, -13500)));                      // wood
  elements.push_back(Element(0x20, Box(7000, -9500, 15000, -4800)));                          // park
  elements.push_back(Element(0x32, {P(-17000, 4500), P(-12000, 3000), P(-7500, 5000), P(-6500, 8500),
                                    P(-10000, 11000), P(-15000, 10500), P(-18000, 8000)}));  // lake
  elements.push_back(Element(0x61, {P(-30000, 6000), P(-18000, 7000), P(-6800, 7000), P(2000, 9500),
                                    P(14000, 11000), P(30000, 15000)}));                      // river
  // Buildings in the blocks between the streets.
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 4; ++column) {
      // The two right-hand columns move 400 units to leave room for Main Street: the third starts
      // at 400 instead of 0, and the street runs between 0 and 200 here.
      const int32_t x = -3600 + column * 1800 + (column >= 2 ? 400 : 0);
      const int32_t y = -3400 + row * 2300;
      elements.push_back(Element(0x70, Box(x, y, x + 1200, y + 900)));
    }
  }
  elements.push_back(Element(0x80, {P(-30000, -1800), P(-10000, -2200), P(10000, -3000), P(30000, -4500)}));  // railway
  elements.push_back(Element(0x90, {P(8000, -9000), P(10000, -6500), P(14000, -5500)}));                      // path
  // Roads, from the motorway down to lanes.
  elements.push_back(Road(9, 1, {P(-30000, -11000), P(-10000, -12000), P(10000, -12500), P(30000, -11500)}, motorway));
  // Main Street is ids 2 and 4, which share one name entry. The unnamed bridge piece joins them
  // from (0, 9800) to (0, 10600), so its attribute bit covers that stretch alone. The tunnel joins
  // Mill Road and Lake Road in the same way.
  elements.push_back(Road(7, 2, {P(0, -30000), P(0, -12500), P(200, 0), P(0, 9800)}, main));
  elements.push_back(Road(7, 3, {P(0, 9800), P(0, 10600)}, 0, 1u << 24));            // bridge over the river
  elements.push_back(Road(7, 4, {P(0, 10600), P(-400, 30000)}, main));
  elements.push_back(Road(5, 5, {P(-30000, 3000), P(-8000, 2400), P(0, 2400), P(30000, 2000)}, park));
  elements.push_back(Road(5, 6, {P(-8000, -30000), P(-8000, 2400)}, mill));
  elements.push_back(Road(5, 7, {P(-8000, 2400), P(-8000, 5000)}, 0, 1u << 27));       // tunnel
  elements.push_back(Road(5, 8, {P(-8000, 5000), P(-19000, 12000), P(-20000, 30000)}, lake));
  elements.push_back(Road(3, 9, {P(-6000, -4200), P(6000, -4200)}, church));
  elements.push_back(Road(3, 10, {P(-6000, -4200), P(-6000, 2400)}, 0));
  elements.push_back(Road(3, 11, {P(6000, -4200), P(6000, 2300)}, school, 1u << 13));  // one-way
  elements.push_back(Road(1, 12, {P(-4000, -4200), P(-4000, -1200), P(-2000, -1200)}, 0));
  elements.push_back(Road(1, 13, {P(2500, -4200), P(2500, 2400)}, 0));
  return Written(elements, names, kTownHalf);
}

MapArchiveWriter GridMap(int32_t side) {
  constexpr int32_t kCell = 1600;
  NameSectionWriter names;
  std::vector<uint32_t> nameIds;
  for (int32_t k = 0; k < 300; ++k) {
    // The text is plain ASCII, so widening it character by character gives valid UTF-16.
    const std::string text = "Street " + std::to_string(k + 1);
    nameIds.push_back(names.Add(names.Root(), std::u16string(text.begin(), text.end())));
  }
  std::vector<ElementSpec> elements;
  elements.reserve(size_t(side) * size_t(side));
  // Centres the grid: with side 256 it starts at -204,800.
  const int32_t origin = -side * kCell / 2;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      // Sub-classes 1 to 9; larger roads stay to farther layers.
      const uint8_t subClass = uint8_t(1 + (x * 7 + y * 3) % 9);
      // The result lies between 2 and 8: sub-class 1 gets 2 to 4, sub-class 9 gets 6 to 8. The
      // cell x = 1, y = 2 has sub-class 5 and is shown up to layer 4.
      const uint8_t maxLayer = uint8_t(std::min(15, 2 + subClass / 2 + ((x + y) % 3)));
      // With this inset a road spans 100 to 1,600 across its cell and the next begins at 1,700, so
      // neighbouring roads do not touch.
      const int32_t lon = origin + x * kCell + 100;
      const int32_t lat = origin + y * kCell + 100;
      // A quarter of the roads stay unnamed. The factors 31 and 17 give adjacent cells different
      // names: x = 1, y = 2 picks index 65, "Street 66".
      const uint32_t name = (x + y) % 4 == 0 ? 0 : nameIds[size_t(x * 31 + y * 17) % nameIds.size()];
      elements.push_back(Road(subClass, uint32_t(y * side + x + 1),
                              {P(lon, lat), P(lon + 600, lat + 200), P(lon + 1000, lat + 1200), P(lon + 1500, lat + 1400)},
                              name, 0, maxLayer));
    }
  }
  // Adds one cell of margin around the grid: 206,400 for side 256.
  return Written(elements, names, side * kCell / 2 + 1600);
}

ostrellib::graphic::FontTable MapFonts() {
  using ostrellib::graphic::FontSpec;
  FontSpec label;
  label.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  label.pixelSize = 12;
  label.textColor = 0xFF303030;
  // Copied once label is filled in, so only the face and the size differ; traffic below changes
  // the size and the colour.
  FontSpec place = label;
  place.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  place.pixelSize = 14;
  FontSpec traffic = label;
  traffic.pixelSize = 11;
  traffic.textColor = 0xFF800000;
  return {{ostrellib::ui::kMapLabelFont, label},
          {ostrellib::ui::kMapPlaceFont, place},
          {ostrellib::ui::kMapTrafficFont, traffic}};
}

MapScene::MapScene(ostrellib::ui::A3Dengine& engine, const MapArchiveWriter& writer, uint32_t labels)
    : engine_(engine) {
  map_fixtures::InstallMapMemory();
  previousCache_ = ostrellib::graphic::SetImageCache(&cache_);
  screens_.resourceId = ostrellib::graphic::kDefaultContainer;
  container_.Open(true, ostrellib::graphic::kDefaultContainer);
  previousLookup_ = ostrellib::ui::SetWidgetLookup(&screens_);
  previousAddresses_ = ostrellib::ui::SetAddressIndex(&addresses_);
  map_ = map_fixtures::OpenWrittenMap(writer);
  // If the map did not open, the map set stays empty and Opened() returns false; the slots are
  // exchanged all the same, so the destructor can restore them in either case.
  if (map_) maps_.Add(map_.get());
  previousMaps_ = GetMapSet();
  SetMapSet(&maps_);
  engine_.GetMarkLayer()->labelSwitches = labels;
}

MapScene::~MapScene() {
  // The engine's entries and their marks go before the map they came from.
  ostrellib::ui::DisplayList& list = *engine_.GetDisplayList();
  // Takes the head afresh each time because Remove changes the list. An entry's marks go first,
  // while the entry they belong to is still in the list.
  while (ostrellib::ui::AesBlok* entry = list.Head()) {
    engine_.GetMarkLayer()->RemoveEntryMarks(entry, nullptr);
    list.Remove(entry);
  }
  SetMapSet(previousMaps_);
  ostrellib::ui::SetAddressIndex(previousAddresses_);
  ostrellib::ui::SetWidgetLookup(previousLookup_);
  ostrellib::graphic::SetImageCache(previousCache_);
}

void MapScene::Show(const GeoPoint& centre, int32_t layer, int32_t subLevel) {
  engine_.View().mapShown = 1;
  const ScreenRect& rect = engine_.View().viewRect;
  // Only an empty view rectangle is replaced by the whole frame; one that the caller has set is
  // kept.
  if (rect.right <= rect.left || rect.bottom <= rect.top) {
    engine_.SetViewRect(0, 0, engine_.FrameState().width, engine_.FrameState().height, nullptr);
  }
  engine_.SetView(&centre, 0, layer, subLevel, true);
  engine_.ApplyView();
  Load();
}

void MapScene::Load() {
  ostrellib::ui::AreaLoader& loader = engine_.Loader();
  // Each call of Step gets a limit of 1000, so a large area takes several. The loop ends when Step
  // returns false and the loader is no longer active.
  while (loader.Step(*engine_.GetDisplayList(), engine_.Elements(), &engine_, 1000) || loader.Active()) {
  }
}

}  // namespace map_drawing_testing
