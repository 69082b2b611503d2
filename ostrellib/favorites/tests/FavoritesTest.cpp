// The favourites store on a real data folder: loading every category of the
// folder with "home" and "work", the sorted category map, adding categories
// (and the debug-mode entry), icons through a stand-in of the display
// engine's icon source, and closing every file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavIconSource.h"
#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"

namespace ostrellib::favorites::testing {
namespace {

using lmv::testing::ReadWholeFile;
using lmv::testing::TempFolder;

// Stands in for the map engine's point-of-interest container.
class IconSourceStandIn : public FavIconSource {
public:
  IconSourceStandIn() { previous_ = SetFavIconSource(this); }
  ~IconSourceStandIn() override { SetFavIconSource(previous_); }
  bool LoadIconSet(const char* rootName, const char* setName, uint32_t setNumber,
                   std::vector<FavIconEntry>& out) override {
    // Every request is kept in order as "root/set/number", so a test can compare the whole
    // sequence and notice an extra, missing or reordered one. Both names must be non-null, as
    // std::string is built from them.
    calls.push_back(std::string(rootName) + "/" + setName + "/" + std::to_string(setNumber));
    // Set 2 alone delivers an icon. Other sets succeed with nothing added, which makes an empty
    // set differ from a failed one.
    if (setNumber == 2) {
      FavIconEntry icon("Default", "fav_default.api");
      icon.ident = kDefaultIconIdent;
      icon.anchorX = 8;
      icon.anchorY = 16;
      out.push_back(icon);
    }
    return true;
  }
  std::vector<std::string> calls;

private:
  FavIconSource* previous_ = nullptr;
};

// Points the program's data folder at a fresh temporary folder for each test, so category files
// can be written under "Favorites" before a store loads them. GoogleTest builds a new fixture
// object per test, so no files carry over.
class FavoritesTest : public ::testing::Test {
protected:
  void SetUp() override {
    program_.SetProgramPath(temp_ / "program/lmv_wizard");
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against another
    // data folder.
    ASSERT_TRUE(program_.SetDataFolder(temp_.MakeFolder("data")));
    program_.UseSettingsFile(temp_ / "settings.ini");
  }
  std::string Folder() const { return temp_ / "data/Favorites"; }
  // Takes a path relative to the favourites folder and creates missing parents, so "home/home"
  // works before any store has made the sub-folders. The full path comes back for later SQL on the
  // same file.
  std::string Write(const std::string& relative, const FixtureCategory& category) {
    std::filesystem::create_directories(std::filesystem::path(Folder() + "/" + relative).parent_path());
    WriteCategory(Folder() + "/" + relative, category);
    return Folder() + "/" + relative;
  }
  // The two favourites matter to callers that count them; the category name is independent of the
  // name of the file it is written to.
  static FixtureCategory Category(const std::string& name, int32_t priority) {
    FixtureCategory category;
    category.catName = name;
    category.priority = priority;
    category.favorites = {{"One", 1, 1, "ONE"}, {"Two", 2, 2, "TWO"}};
    return category;
  }

  // Declared before program_ so that it is destroyed after it: the folder still exists while the
  // program environment is taken down.
  TempFolder temp_;
  lmv::testing::ProgramEnvironment program_;
};

TEST_F(FavoritesTest, AnEmptyFolderGetsMyPoiAndTheSubFolders) {
  Favorites store;
  EXPECT_EQ(Favorites::Instance(), &store);
  EXPECT_STREQ(store.Folder().c_str(), (Folder() + "/").c_str());
  // Capturing has to start before Load, since the message checked below is logged during it.
  lmv::testing::CaptureSink log("Favorites", ostrellib::debug::kError);
  EXPECT_EQ(store.Load(), 1);
  FavCat* poi = store.FindCategory("My POI");
  ASSERT_NE(poi, nullptr);
  EXPECT_EQ(poi->IconIdent(), kDefaultIconIdent);
  EXPECT_EQ(poi->CategoryId(), 0);
  for (const char* folder : {"Import", "home", "work"}) {
    EXPECT_TRUE(std::filesystem::is_directory(Folder() + "/" + folder)) << folder;
  }
  EXPECT_TRUE(std::filesystem::exists(Folder() + "/My POI"));
  EXPECT_EQ(store.Home(), nullptr);
  EXPECT_EQ(store.Work(), nullptr);
  // No icon source is registered in this test, so the default icon cannot be found; the load still
  // succeeds and the category still carries the default ident.
  EXPECT_TRUE(log.Heard("No default icon with ident 35598525 were found for favorites."));
  ASSERT_NE(store.LayerSettings(), nullptr);
  EXPECT_STREQ(store.LayerSettings()->title.c_str(), "Favorites");
}

// The expected ids are positions in sort order: Shops (priority 0) gets 0, Second (1) gets 1, then
// Also and First share priority 5 and the name decides, giving 2 and 3. Neither the folder "Sub"
// nor the text file counts towards the four.
TEST_F(FavoritesTest, CategoriesAreSortedByPriorityThenNameAndFoundByName) {
  Write("First", Category("First", 5));
  Write("Second", Category("Second", 1));
  Write("Also", Category("Also", 5));
  Write("notes.txt", FixtureCategory{});  // a category of another name is still a category
  std::filesystem::create_directories(Folder() + "/Sub");
  temp_.Write("data/Favorites/readme", "not a database, skipped without a message.....");
  lmv::testing::CaptureSink sqliteLog("Sqlite", ostrellib::debug::kError);

  Favorites store;
  EXPECT_EQ(store.Load(), 4);
  ASSERT_NE(store.FindCategory("Second"), nullptr);
  EXPECT_EQ(store.FindCategory("Shops")->CategoryId(), 0);  // "notes.txt", priority 0
  EXPECT_EQ(store.FindCategory("Second")->CategoryId(), 1);
  EXPECT_EQ(store.FindCategory("Also")->CategoryId(), 2);
  EXPECT_EQ(store.FindCategory("First")->CategoryId(), 3);
  // "My POI" appears in an empty folder only; here other categories were already present.
  EXPECT_EQ(store.FindCategory("My POI"), nullptr);
  // An empty name matches every favourite, hence both of those Category() adds.
  EXPECT_EQ(store.FindCategory("First")->CountByName(""), 2);
}

TEST_F(FavoritesTest, HomeAndWorkLiveInTheirOwnFolders) {
  Write("Shops", Category("Shops", 0));
  // The file is called "other" although its category is called "home". The special slot goes by
  // file name inside the sub-folder, so Home() stays null while work/work is accepted.
  Write("home/other", Category("home", 0));
  Write("work/work", Category("work", 0));
  {
    // This store is confined to a block so it is gone before the files change and a second store
    // loads them afresh.
    Favorites store;
    store.Load();
    EXPECT_EQ(store.Home(), nullptr);  // no file named "home"
    ASSERT_NE(store.Work(), nullptr);
    EXPECT_EQ(store.Work()->CategoryId(), kWorkCategoryId);
    EXPECT_EQ(store.Work()->Kind(), kKindWork);
    EXPECT_EQ(store.FindCategory("work"), store.Work());
  }
  // With the right file name but unreadable content, the home slot reports an error and stays
  // empty, and the rest of the folder still loads.
  temp_.Write("data/Favorites/home/home", "not a database at all, but named home..........");
  Write("home2", Category("home", 0));  // an ordinary category named home wins over the special one
  lmv::testing::CaptureSink log("Favorites", ostrellib::debug::kError);
  lmv::testing::CaptureSink sqliteLog("Sqlite", ostrellib::debug::kError);
  Favorites store;
  store.Load();
  EXPECT_EQ(store.Home(), nullptr);
  EXPECT_TRUE(log.Heard("Favorites:1:Home favorites failed to load."));
  EXPECT_FALSE(log.Heard("\"Home"));
  ASSERT_NE(store.FindCategory("home"), nullptr);
  EXPECT_EQ(store.FindCategory("home")->Kind(), kKindOrdinary);
}

TEST_F(FavoritesTest, AddCategoryCreatesOnceAndSwitchesTheDebugMode) {
  Write("Shops", Category("Shops", 0));
  Favorites store;
  store.Load();
  FavCat* shops = store.FindCategory("Shops");
  // Pointer equality shows that the existing category is handed back rather than a second one made
  // or the first one reopened.
  EXPECT_EQ(store.AddCategory("Shops"), shops);

  FavCat* added = store.AddCategory("Trips");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(store.FindCategory("Trips"), added);
  // Read from the file by path, not through the store, so the schema version must already be
  // written while the store is still in use.
  EXPECT_EQ(QueryInt(Folder() + "/Trips", "PRAGMA user_version"), 4);

  // Adding this name has a side effect beyond the category: it sets DebugMode in the SYSTEM
  // section and marks the settings as modified.
  EXPECT_NE(store.AddCategory(kDebugModeCategory), nullptr);
  EXPECT_STREQ(GetConfigIni()->FindEntry("SYSTEM", "DebugMode")->value, "1");
  EXPECT_TRUE(GetConfigIni()->IsModified());
  // Back to "0" first, otherwise the "1" left by the first call would satisfy the check below
  // whatever the second call did.
  GetConfigIni()->SetString("SYSTEM", "DebugMode", "0");
  EXPECT_NE(store.AddCategory(kDebugModeCategory), nullptr);  // exists: set all the same
  EXPECT_STREQ(GetConfigIni()->FindEntry("SYSTEM", "DebugMode")->value, "1");

  // A file of that name that is no category keeps its bytes; names stay in the folder.
  const std::string foreign = temp_.Write("data/Favorites/Foreign", "someone's bytes");
  lmv::testing::CaptureSink log("Favorites", ostrellib::debug::kError);
  EXPECT_EQ(store.AddCategory("Foreign"), nullptr);
  EXPECT_EQ(ReadWholeFile(foreign), "someone's bytes");
  // Joined to the favourites folder, this name would resolve to data/Escaped, which is the path
  // checked next.
  EXPECT_EQ(store.AddCategory("../Escaped"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "data/Escaped"));
}

TEST_F(FavoritesTest, IconsComeFromTheIconSourceAndFillMissingIdents) {
  FixtureCategory zero = Category("Zero", 0);
  zero.iconIdent = 0;
  const std::string zeroPath = Write("Zero", zero);
  FixtureCategory own = Category("Own", 1);
  // The category refers to its icon by the CRC-32 of the image name. The image row itself stores
  // ident 1, so the expected name "own.bmp" cannot come from matching that stored number.
  own.iconIdent = Crc32OfString("own.bmp");
  own.images = {{"own.bmp", 1, "bmp"}};
  Write("Own", own);

  // Declared before the store, so it is registered when Load asks for icons and is destroyed after
  // the store.
  IconSourceStandIn source;
  Favorites store;
  // The default icon is known from the first Load on: a second store's
  // categories start with its image name.
  store.Load();
  // One load asks for exactly these two sets in this order; the second returns no icons and that
  // is accepted.
  EXPECT_EQ(source.calls, (std::vector<std::string>{"all/FAV/2", "favorites/FAV2/3"}));
  EXPECT_STREQ(store.DefaultIcon().imageName.c_str(), "fav_default.api");
  EXPECT_STREQ(store.FindCategory("Own")->IconName().c_str(), "own.bmp");
  EXPECT_EQ(store.IconOwners().at("own.bmp"), store.FindCategory("Own"));
  EXPECT_TRUE(store.LayerSettings()->enabled);
  EXPECT_STREQ(store.LayerSettings()->source.c_str(), "fav_default.api");

  store.CloseCategories();
  // The zero is written again while the files are closed, so the second load meets a missing ident
  // with the default icon already known.
  ASSERT_TRUE(RunSql(zeroPath, "update opt set icon_ident = 0"));
  store.Load();
  FavCat* reopened = store.FindCategory("Zero");
  ASSERT_NE(reopened, nullptr);
  // Opening gives it the CRC-32 of the default icon's image name, which no
  // icon carries, so the map's check resets it to the default ident.
  EXPECT_EQ(reopened->IconIdent(), kDefaultIconIdent);
  EXPECT_STREQ(reopened->IconName().c_str(), "fav_default.api");
  EXPECT_EQ(reopened->AnchorX(), 8);
  EXPECT_EQ(reopened->AnchorY(), 16);
  store.CloseCategories();
  // Reading the file after closing proves that the corrected ident was saved, not merely held in
  // memory.
  EXPECT_EQ(QueryInt(zeroPath, "select icon_ident from opt"), kDefaultIconIdent);
}

TEST_F(FavoritesTest, CloseCategoriesClosesEveryFileAndLoadCanRunAgain) {
  Write("Shops", Category("Shops", 0));
  Write("Trips", Category("Trips", 1));
  Write("home/home", Category("home", 0));
  Favorites store;
  // Load counts ordinary categories: Shops and Trips make 2, and home is left out although its
  // file is opened too.
  EXPECT_EQ(store.Load(), 2);
  ASSERT_NE(store.Home(), nullptr);
  // A lower bound, because SQLite may hold further descriptors beside the three databases, such as
  // journals. After closing, the count must be exactly 0.
  EXPECT_GE(OpenFilesUnder(Folder()), 3);

  store.CloseCategories();
  EXPECT_EQ(OpenFilesUnder(Folder()), 0);
  for (const char* name : {"Shops", "Trips", "home"}) EXPECT_EQ(store.FindCategory(name), nullptr) << name;
  EXPECT_EQ(store.CategoryCount(), 0u);

  EXPECT_EQ(store.Load(), 2);
  EXPECT_NE(store.FindCategory("Trips"), nullptr);
}

// Creating a store replaces the instance, but destroying the older one clears it even though the
// newer is still alive. Code that calls Instance() must therefore expect null while a store
// exists.
TEST_F(FavoritesTest, TheInstanceIsTheNewestStoreUntilAStoreGoes) {
  EXPECT_EQ(Favorites::Instance(), nullptr);
  auto first = std::make_unique<Favorites>();
  auto second = std::make_unique<Favorites>();
  EXPECT_EQ(Favorites::Instance(), second.get());
  first.reset();
  EXPECT_EQ(Favorites::Instance(), nullptr);
}

// Needs no data folder, hence a plain TEST. The title starts in lower case here and reads
// "Favorites" once a store has loaded.
TEST(FavoritesLayerSettings, StartsWithItsDefaults) {
  FavoritesLayerSettings settings;
  EXPECT_EQ(settings.limit, 200);
  EXPECT_STREQ(settings.name.c_str(), "favorites");
  EXPECT_STREQ(settings.title.c_str(), "favorites");
  EXPECT_TRUE(settings.source.IsEmpty());
  EXPECT_FALSE(settings.flag || settings.enabled || settings.finalFlag);
  EXPECT_EQ(settings.count + settings.firstValue + settings.secondValue, 0u);
  EXPECT_TRUE(settings.items.empty());
}

} // namespace
} // namespace ostrellib::favorites::testing

namespace ostrellib::favorites::testing {
namespace {

// Home shows one position, its lowest id, inside the area across the
// longitude wrap; an ordinary category's query does not wrap.
TEST_F(FavoritesTest, TheAreaHoldsHomesFirstFavouriteAcrossTheWrap) {
  FixtureCategory home = Category("home", 0);
  // Column units times 4 give the units of GeoRect: latitude 1000000 becomes 4000000 and longitude
  // 12500 becomes 50000. The second favourite lands at 50004, inside the first area as well, so
  // only the lowest-id rule keeps it out of the count.
  home.favorites = {{"Four", 1000000, 12500, std::nullopt}, {"Nine", 1000001, 12501, std::nullopt}};
  const std::string homePath = Write("home/home", home);
  FixtureCategory shops = Category("Shops", 0);
  shops.favorites = {{"Same place", 1000000, 12500, std::nullopt}};
  Write("Shops", shops);

  struct Case {
    const char* name;
    GeoRect rect;
    int32_t count;
  };
  // The rectangles list longitude before latitude. A full turn is 360 x 450000 = 162000000, so the
  // second area, 161900000 to 162100000, also covers -100000 to 100000 and thereby 50000.
  const Case cases[] = {
      {"around both", GeoRect{49000, 3999000, 51000, 4001000}, 2},  // Shops' favourite and home's first
      {"through the wrap", GeoRect{161900000, 3999000, 162100000, 4001000}, 1},  // home only
      {"elsewhere", GeoRect{60000, 3999000, 70000, 4001000}, 0},
  };
  {
    Favorites store;
    ASSERT_EQ(store.Load(), 1);
    ASSERT_NE(store.Home(), nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<FavRef> found;
      EXPECT_EQ(store.QueryArea(c.rect, found), c.count);
      // Fatal on a mismatch, since back() below needs a non-empty vector.
      ASSERT_EQ(found.size(), size_t(c.count));
      if (c.count > 0) {
        // Home's entry comes after those of ordinary categories, so it is the last one in both
        // non-empty cases.
        EXPECT_EQ(found.back().category, store.Home());
        EXPECT_EQ(found.back().id, 1);
        // The position stays 50000 even when found through the wrap; it is not shifted to
        // 162050000.
        EXPECT_EQ(found.back().position.lon, 50000);
      }
    }
    store.CloseCategories();
  }
  ASSERT_TRUE(RunSql(homePath, "update opt set visible=0"));
  Favorites hidden;
  hidden.Load();
  std::vector<FavRef> found;
  // The same area gave 1 from home alone, so 0 shows that clearing visible removes home from the
  // query.
  EXPECT_EQ(hidden.QueryArea(cases[1].rect, found), 0);
}

}  // namespace
}  // namespace ostrellib::favorites::testing
