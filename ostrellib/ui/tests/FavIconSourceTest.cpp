// The favourites' container icons read from widget records: the store loads
// its two icon sets through the source that the engine configuration
// installs, finds the default icon and the anchors, and a failing ident is
// logged while the others load.
#include <gtest/gtest.h>

#include <string>

#include "ostrellib/favorites/FavIconSource.h"
#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/ui/WidgetIconSource.h"
#include "ostrellib/ui/WidgetRecordReader.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"

namespace ostrellib::ui::testing {
namespace {

constexpr uint32_t kDefaultIcon = 0x35598525;

// Writes two icon trees, rooted at the idents derived from the names "all" and "favorites", and
// keeps program, data and settings paths inside a temporary folder. The container is filled but
// not opened here: each test chooses how to open it, and one relies on it staying closed.
class FavIconSourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    program_.SetProgramPath(temp_ / "program/lmv_wizard");
    ASSERT_TRUE(program_.SetDataFolder(temp_.MakeFolder("data")));
    program_.UseSettingsFile(temp_ / "settings.ini");
    const uint32_t all = WidgetNameId("all"), favorites = WidgetNameId("favorites");
    container_.Record(all, RecordWriter().Id(all).Type(8).Children({kDefaultIcon, 0x100, 0x200}).Build());
    container_.Record(kDefaultIcon,
                      RecordWriter().Id(kDefaultIcon).Type(31).Text("Default").Bitmap("fav_default").Position(8, 16).Build());
    container_.Record(0x100, RecordWriter().Id(0x100).Type(31).Bitmap("fav_shop").Build());
    // A second record under the same ident, stored for variant 5. It is the one read once a test
    // selects IconVariant(5), and its picture name then replaces "fav_shop".
    container_.Record(0x100, RecordWriter().Bitmap("fav_shop_night").Build(), 5);
    container_.Record(0x200, RecordWriter().Id(0x200).Type(8).Children({0x201}).Build());
    container_.Record(0x201, RecordWriter().Id(0x201).Type(32).Build());  // not a bitmap: no icon
    container_.Record(favorites, RecordWriter().Id(favorites).Type(8).Children({0x300}).Build());
    container_.Record(0x300, RecordWriter().Id(0x300).Type(31).Text("Two").Bitmap("fav_two").Build());
  }

  lmv::testing::TempFolder temp_;
  lmv::testing::ProgramEnvironment program_;
  TestContainer container_;
};

TEST_F(FavIconSourceTest, TheStoreReadsBothIconSetsFromTheContainer) {
  container_.IconVariant(5);
  container_.Open(true, graphic::kPoiIconContainer);
  favorites::Favorites store;
  // Has to exist before Load, whose errors it collects.
  lmv::testing::CaptureSink log("Favorites", ostrellib::debug::kError);
  EXPECT_EQ(store.Load(), 1);
  EXPECT_FALSE(log.Heard("No default icon"));
  const favorites::FavIconEntry& icon = store.DefaultIcon();
  EXPECT_EQ(icon.ident, kDefaultIcon);
  EXPECT_STREQ(icon.imageName.c_str(), "fav_default");
  EXPECT_STREQ(icon.name.c_str(), "Default");
  EXPECT_EQ(icon.anchorX, 8);
  EXPECT_EQ(icon.anchorY, 16);
  // The source tells which set an icon came from: 2 for those under "all", 3 for those under
  // "favorites", as icon 0x300 shows below.
  EXPECT_EQ(icon.source, 2u);
  ASSERT_EQ(store.Icons().count(0x100), 1u);
  EXPECT_STREQ(store.Icons().at(0x100).imageName.c_str(), "fav_shop_night");  // the variant
  // Neither record of 0x100 gives a position, so the anchor falls back to 0.
  EXPECT_EQ(store.Icons().at(0x100).anchorX, 0);
  EXPECT_EQ(store.Icons().count(0x201), 0u);
  ASSERT_EQ(store.Icons().count(0x300), 1u);
  EXPECT_EQ(store.Icons().at(0x300).source, 3u);
  ASSERT_NE(store.LayerSettings(), nullptr);
  EXPECT_TRUE(store.LayerSettings()->enabled);
}

TEST_F(FavIconSourceTest, AFailingIdentIsLoggedAndTheOthersLoad) {
  container_.Open(false, graphic::kPoiIconContainer);
  lmv::testing::CaptureSink log("Favorites", ostrellib::debug::kError);
  std::vector<favorites::FavIconEntry> icons;
  // 0x999 has no record and comes first on purpose of the check: loading must go on to 0x300 and
  // still return false. LoadIcons is called directly, so no installed source is needed.
  EXPECT_FALSE(WidgetIconSource::LoadIcons({0x999, 0x300}, graphic::kPoiIconContainer, 0, 3, icons));
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].ident, 0x300u);
  // The ident is logged in hexadecimal without a prefix, 0x999 as "999", while the container
  // number is decimal.
  EXPECT_TRUE(log.Has("Failed to load POI icon ident 999 from container " + std::to_string(graphic::kPoiIconContainer) +
                      " set 0"));
}

TEST_F(FavIconSourceTest, WithoutAConfigurationNoSourceIsInstalled) {
  // The fixture's own container is still closed here, so a source found now would be a leftover
  // from elsewhere.
  EXPECT_EQ(favorites::CurrentFavIconSource(), nullptr);
  {
    // The inner scope ends the container's life before the last check: opening it installs the
    // source, destroying it must take the source away again.
    TestContainer container;
    container.Open(true, graphic::kPoiIconContainer);
    EXPECT_NE(favorites::CurrentFavIconSource(), nullptr);
  }
  EXPECT_EQ(favorites::CurrentFavIconSource(), nullptr);
}

} // namespace
} // namespace ostrellib::ui::testing
