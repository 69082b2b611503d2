/*
 * Builds the scene the favourites' drawing tests start from: a category file written once, opened
 * into the store, and an engine to look at it. The constructor installs the fixture's own image
 * cache before the icons and the store are used, and the destructor puts the earlier one back.
 * Tests then call ViewAt to place the view and Frame to draw it.
 */
#include "ostrellib/ui/tests/FavouritesDrawingFixture.h"

#include <gtest/gtest.h>

#include <string>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "ostrellib/ui/FavouriteMarks.h"
#include "tests/maps/ArchiveFixtures.h"

namespace ostrellib::ui::testing {
namespace {

// One file for every test: the tests only read it.
const std::string& CategoryPath() {
  static const std::string path = [] {
    favorites::testing::FixtureCategory fixture;
    for (int32_t i = 1; i <= 8; ++i) {
      fixture.favorites.push_back({"F" + std::to_string(i), 1000000 + 1000 * i, 2000000 + 1000 * i, std::nullopt});
    }
    fixture.iconIdent = Crc32OfString("cat_icon");
    fixture.images = {{"cat_icon", fixture.iconIdent, ""}};
    const std::string written = archive_fixtures::TempPath("drawing_category.db");
    favorites::testing::WriteCategory(written, fixture);
    return written;
  }();
  return path;
}

}  // namespace

FavouritesDrawingFixture::FavouritesDrawingFixture() {
  previousCache = graphic::SetImageCache(&cache);
  icons.Picture("cat_icon", SolidPicture(6, 6));
  icons.Open(true, graphic::kPoiIconContainer);
  auto category = std::make_unique<favorites::FavCat>();
  EXPECT_TRUE(category->Open(Astring(CategoryPath().c_str())));
  // KeyOf puts this number in a key's top byte, so favourite 7 is 0x02000007; with another number
  // here, lookups by key would miss.
  category->SetCategoryId(kCategory);
  store.AttachCategory(std::move(category));
  engine.View().mapShown = 1;
  engine.SetViewRect(0, 0, kWidth, kHeight, nullptr);
}

FavouritesDrawingFixture::~FavouritesDrawingFixture() {
  // The engine's marks go before the store's categories and the icons.
  engine.GetFavouriteMarks()->BindStore(nullptr);
  graphic::SetImageCache(previousCache);
}

GeoPoint FavouritesDrawingFixture::FavouritePosition(int32_t id) {
  // Repeats the numbers CategoryPath writes, so both must change together: favourite 4 gives
  // longitude 8,016,000 and latitude 4,016,000.
  return GeoPoint{(2000000 + 1000 * id) * 4, uint32_t((1000000 + 1000 * id) * 4)};
}

void FavouritesDrawingFixture::ViewAt(int32_t zoomLayer, GeoPoint centre) {
  engine.SetView(&centre, 0, zoomLayer, 0, true);
  engine.ApplyView();
}

void FavouritesDrawingFixture::Frame() {
  engine.DrawFavourites();
  engine.DrawMarks(ScreenRect{0, 0, kWidth, kHeight});
}

}  // namespace ostrellib::ui::testing
