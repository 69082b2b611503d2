// The favourites store's marks on the map over real category files: area
// refreshes, the selection kept across them, marks made by key, and the
// positions the drawing compares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/BitmapMarks.h"
#include "ostrellib/ui/FavouriteMarks.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/MarkCreator.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/ShieldStyle.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "tests/maps/ArchiveFixtures.h"

namespace ostrellib::ui {
namespace {

using favorites::Favorites;
using favorites::FavRef;

constexpr int32_t kCategory = 2;
constexpr uint32_t kKeyOf7 = (uint32_t(kCategory) << 24) | 7;

// Favourite i (ids 1 to 8 in insertion order) lies at column units
// (2,000,000 + 1,000 i, 1,000,000 + 1,000 i); map units are four times those.
GeoRect Around(int32_t firstId, int32_t lastId) {
  return GeoRect{(2000000 + 1000 * firstId) * 4 - 100, uint32_t((1000000 + 1000 * firstId) * 4 - 100),
                 (2000000 + 1000 * lastId) * 4 + 100, uint32_t((1000000 + 1000 * lastId) * 4 + 100)};
}

class FavouritesOnMapTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousCache_ = graphic::SetImageCache(&cache_);
    icons_.Picture("cat_icon", testing::SolidPicture(6, 6));
    icons_.Open(true, graphic::kPoiIconContainer);

    static const std::string path = WriteCategory();
    auto category = std::make_unique<favorites::FavCat>();
    ASSERT_TRUE(category->Open(Astring(path.c_str())));
    category->SetCategoryId(kCategory);
    category_ = category.get();
    store_.AttachCategory(std::move(category));
    store_.SetMapLayer(&marks_);
  }
  // One file for every test: the tests only read it.
  static std::string WriteCategory() {
    favorites::testing::FixtureCategory fixture;
    for (int32_t i = 1; i <= 8; ++i) {
      fixture.favorites.push_back({"F" + std::to_string(i), 1000000 + 1000 * i, 2000000 + 1000 * i, std::nullopt});
    }
    fixture.iconIdent = Crc32OfString("cat_icon");
    fixture.images = {{"cat_icon", fixture.iconIdent, ""}};
    const std::string path = archive_fixtures::TempPath("on_map_category.db");
    favorites::testing::WriteCategory(path, fixture);
    return path;
  }
  void TearDown() override {
    store_.ClearMarks();
    graphic::SetImageCache(previousCache_);
  }

  graphic::ImageCache cache_;
  graphic::ImageCache* previousCache_ = nullptr;
  testing::TestContainer icons_;
  Favorites store_;
  favorites::FavCat* category_ = nullptr;
  MapStyle style_;
  ShieldStyleCache shields_;
  MarkLayer layer_;
  MarkCreator creator_{layer_, style_, shields_};
  FavouriteMarks marks_{layer_, creator_};
};

TEST_F(FavouritesOnMapTest, ARefreshMakesTheMarksOfTheAreaOnly) {
  EXPECT_EQ(store_.RefreshMarks(Around(2, 4)), 0);
  EXPECT_EQ(marks_.Count(), 3u);
  EXPECT_EQ(layer_.PointMarks().Count(), 3u);
  EXPECT_EQ(store_.MarkKeys(), (std::set<uint32_t>{kKeyOf7 - 5, kKeyOf7 - 4, kKeyOf7 - 3}));
  store_.RefreshMarks(Around(6, 8));
  EXPECT_EQ(layer_.PointMarks().Count(), 3u);  // the earlier marks are gone
  ASSERT_NE(marks_.Find(kKeyOf7), nullptr);
  EXPECT_EQ(marks_.Find(kKeyOf7)->geoPosition.lon, (2000000 + 7000) * 4);
  EXPECT_EQ(store_.LastRect().lon0, Around(6, 8).lon0);
  store_.ClearMarks();
  EXPECT_EQ(layer_.PointMarks().Count(), 0u);
  EXPECT_TRUE(store_.MarkKeys().empty());
}

TEST_F(FavouritesOnMapTest, ARefreshWithoutFavouritesLeavesTheSelectionRequestAlone) {
  layer_.SelectFavouriteMark(kKeyOf7);  // no mark yet: pending
  EXPECT_EQ(store_.RefreshMarks(Around(20, 30)), 0);
  EXPECT_EQ(layer_.PointMarks().Count(), 0u);
  EXPECT_EQ(layer_.PendingMarkId(), kKeyOf7);
}

TEST_F(FavouritesOnMapTest, TheSelectedFavouriteIsSelectedAgainOrLeftPending) {
  store_.RefreshMarks(Around(5, 8));
  layer_.SelectFavouriteMark(kKeyOf7);
  ASSERT_EQ(marks_.SelectedFavouriteKey(), kKeyOf7);

  store_.RefreshMarks(Around(6, 8));  // still inside: its new mark is selected
  EXPECT_EQ(layer_.Selected(), marks_.Find(kKeyOf7));
  EXPECT_EQ(marks_.SelectedFavouriteKey(), kKeyOf7);

  store_.RefreshMarks(Around(1, 3));  // outside: the key waits
  EXPECT_EQ(layer_.Selected(), nullptr);
  EXPECT_EQ(marks_.SelectedFavouriteKey(), 0u);
  EXPECT_EQ(layer_.PendingMarkId(), kKeyOf7);
  store_.RefreshMarks(Around(7, 7));  // back again: selected as its mark is added
  EXPECT_EQ(marks_.SelectedFavouriteKey(), kKeyOf7);
}

TEST_F(FavouritesOnMapTest, MarksByKeyAndHiddenCategories) {
  store_.CreateMarkByKey(Around(1, 8), kKeyOf7);
  EXPECT_EQ(store_.MarkKeys(), std::set<uint32_t>{kKeyOf7});
  EXPECT_EQ(layer_.PointMarks().Count(), 1u);
  store_.CreateMarkByKey(Around(1, 8), kKeyOf7);  // made again: replaces the first
  EXPECT_EQ(layer_.PointMarks().Count(), 1u);

  std::vector<FavRef> found;
  EXPECT_EQ(store_.QueryArea(Around(1, 8), found), 8);
  store_.SetMapLayer(nullptr);  // no engine: no marks
  EXPECT_FALSE(store_.CreateMark(found[0]));
  store_.SetMapLayer(&marks_);
}

TEST_F(FavouritesOnMapTest, ClosingTheCategoriesRemovesTheirMarksFirst) {
  store_.RefreshMarks(Around(5, 8));
  layer_.SelectFavouriteMark(kKeyOf7);
  ASSERT_EQ(layer_.PointMarks().Count(), 4u);
  store_.CloseCategories();
  EXPECT_EQ(layer_.PointMarks().Count(), 0u);
  EXPECT_EQ(layer_.Selected(), nullptr);
  EXPECT_EQ(marks_.SelectedFavouriteKey(), 0u);
  EXPECT_EQ(marks_.Count(), 0u);
}

// The store is the image cache's second source: an icon a category holds
// but cannot decode (its stored bytes are empty) is read as a file, and
// neither giving a picture leaves a fresh empty record in the cache.
TEST_F(FavouritesOnMapTest, CategoryIconsFromFilesAndMissingOnes) {
  cache_.SetIconFallback([this](const char* name, Image*& image) { return store_.GetCategoryIcon(name, image); });
  ASSERT_EQ(store_.IconOwners().count("cat_icon"), 1u);
  Image* missing = cache_.GetByName("cat_icon", 0x12345);  // no container of that qualifier: the default's
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->pixels, nullptr);
  cache_.Release(missing);

  const char* source = std::getenv("LMV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string path = std::string(source) + "/ostrellib/graphic/fuzz/corpus/bmp/rgb24.bmp";
  Image* fromFile = cache_.GetByName(path.c_str(), graphic::kPoiIconContainer);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_GT(fromFile->width, 0u);
  cache_.Release(fromFile);

  Image* record = nullptr;  // no record given: the file alone
  EXPECT_TRUE(store_.GetCategoryIcon(path.c_str(), record));
  ASSERT_NE(record, nullptr);
  record->Free(false);
  delete record;
}

TEST(FavouritesOnMap, PositionsDifferByLongitudeOrLatitudeNotByFlags) {
  struct Case {
    GeoPoint a;
    GeoPoint b;
    bool differ;
  };
  const Case cases[] = {
      {{5, 7}, {5, 7}, false},
      {{5, 7}, {5, 7 | 0xC0000000}, false},
      {{5, 7}, {6, 7}, true},
      {{5, 7}, {5, 8 | 0x40000000}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(favorites::PositionDiffers(c.a, c.b), c.differ);
  FavRef ref;
  ref.id = 0x1234567;
  EXPECT_EQ(favorites::FavMarkKey(ref), 0x234567u);  // without a category: the id part
}

}  // namespace
}  // namespace ostrellib::ui
