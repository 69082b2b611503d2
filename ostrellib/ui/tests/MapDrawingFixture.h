// Maps for the map drawing's tests and benchmark, written by the tests' map
// writer: a small town (areas, a lake and a river, buildings, a railway, a
// path and roads of every kind with their names) and a generated grid of
// named roads; and a scene that puts a written map into the map set, gives
// the engine what its mark creators need (a screens' control set over a
// resource container, the address index) and loads the view's elements
// through the area loader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ostrellib/address/AddressIndex.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/graphic/FontService.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "tests/maps/MapWriter.h"

namespace map_drawing_testing {

// The centre of both maps.
inline constexpr int32_t kCentreLon = 40000000;
inline constexpr uint32_t kCentreLat = 40000000;
inline GeoPoint At(int32_t dx, int32_t dy) { return GeoPoint{kCentreLon + dx, uint32_t(int32_t(kCentreLat) + dy)}; }

// The town: about 60,000 units across around the centre.
map_writer::MapArchiveWriter TownMap();
// A grid of `side` x `side` road segments of every sub-class, 1,600 units
// apart, most of them named (a few hundred names), with zoom ranges that
// leave the smaller roads out of the farther layers.
map_writer::MapArchiveWriter GridMap(int32_t side);

// The map's label, place and traffic fonts from the DejaVu font files
// (fonts-dejavu-core), so that frames draw the same text on every machine.
ostrellib::graphic::FontTable MapFonts();

class MapScene {
public:
  // Writes the map, opens it and makes it the map set's; the engine's mark
  // creators get a screens' control set and the address index. `labels`
  // are the mark layer's label switches.
  MapScene(ostrellib::ui::A3Dengine& engine, const map_writer::MapArchiveWriter& writer, uint32_t labels);
  ~MapScene();
  MapScene(const MapScene&) = delete;
  MapScene& operator=(const MapScene&) = delete;

  bool Opened() const { return map_ != nullptr; }
  // Moves the view (flat, north up) and loads the elements of its visible
  // area through the area loader.
  void Show(const GeoPoint& centre, int32_t layer, int32_t subLevel = 0);
  // Loads what the area loader's query still holds.
  void Load();

private:
  ostrellib::ui::A3Dengine& engine_;
  ostrellib::graphic::ImageCache cache_;
  ostrellib::graphic::ImageCache* previousCache_ = nullptr;
  ostrellib::ui::testing::TestContainer container_;
  ostrellib::ui::ActrlSez screens_;
  ostrellib::ui::WidgetLookup* previousLookup_ = nullptr;
  ostrellib::address::AddressIndex addresses_;
  ostrellib::address::AddressIndex* previousAddresses_ = nullptr;
  std::unique_ptr<MapArchive> map_;
  MapSet maps_;
  MapSet* previousMaps_ = nullptr;
};

}  // namespace map_drawing_testing
