// What the favourites' drawing tests share: a store with one category file
// of eight favourites (category number 2), their icon in the
// point-of-interest container, and an engine whose view can be zoomed and
// moved over them.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "tests/display/EngineTestSupport.h"

namespace ostrellib::ui::testing {

class FavouritesDrawingFixture {
public:
  static constexpr int32_t kWidth = 320;
  static constexpr int32_t kHeight = 240;
  static constexpr int32_t kCategory = 2;

  FavouritesDrawingFixture();
  ~FavouritesDrawingFixture();

  // The position of favourite `id` (1..8): 4,000 map units apart diagonally.
  static GeoPoint FavouritePosition(int32_t id);
  static uint32_t KeyOf(int32_t id) { return (uint32_t(kCategory) << 24) | uint32_t(id); }

  // The view centred at a point (favourite 4 unless given) at a zoom layer.
  void ViewAt(int32_t zoomLayer, GeoPoint centre = FavouritePosition(4));
  // Steps 10 and 11 of a map frame.
  void Frame();
  // The favourites threshold of the engine's style.
  int32_t FavouritesLayer() const { return harness.engine.Style().layers.favourites; }

  graphic::ImageCache cache;
  graphic::ImageCache* previousCache = nullptr;
  TestContainer icons;
  favorites::Favorites store;
  display_testing::EngineHarness harness{kWidth, kHeight};
  A3Dengine& engine = harness.engine;
};

}  // namespace ostrellib::ui::testing
