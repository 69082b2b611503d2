// The category database on real SQLite files: its schema text, the upgrade
// to version 4 (whole or not at all), settings, file tags, positions, area
// and name queries with the search form of Czech names, and icon idents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "ostrellib/graphic/Image.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TempFolder.h"

namespace ostrellib::favorites::testing {
namespace {

using lmv::testing::ReadWholeFile;
using lmv::testing::TempFolder;

// Gives each test its own temporary folder, so the same file name can be used in several tests
// without one seeing the other's data.
class FavCatTest : public ::testing::Test {
protected:
  std::string Write(const std::string& name, const FixtureCategory& category) {
    const std::string path = temp_ / name;
    WriteCategory(path, category);
    return path;
  }

  TempFolder temp_;
};

// Creates a category at a path where no file exists yet, then checks it from outside with plain
// SQL and once more through a second FavCat. The category name comes from the file name without
// its folder and extension.
TEST_F(FavCatTest, CreateSchemaWritesTheExactSchemaTextAndSettingsRow) {
  FavCat category;
  category.SetPath(Astring((temp_ / "My POI.db").c_str()));
  ASSERT_TRUE(category.CreateSchema());
  EXPECT_STREQ(category.CatName().c_str(), "My POI");
  EXPECT_EQ(category.IconIdent(), 0x35598525u);
  // The statements are closed before the helpers read the file through connections of their own.
  category.CloseStatements();

  const std::string path = temp_ / "My POI.db";
  struct Expected {
    const char* name;
    const char* sql;
  };
  // SQLite keeps the text of a create statement as it was given, so the tabs inside these strings
  // are compared too.
  const Expected expected[] = {
      {"opt",
       "CREATE TABLE opt(id integer, icon_name varchar, icon_ident integer,\t\t\t\t\t\t icon blob, visible integer, "
       "audible integer,\t\t\t\t\t\t range integer, voice integer,\t\t\t\t\t\t catType integer, catName varchar, "
       "catPriority integer, version integer)"},
      {"images",
       "CREATE TABLE images(id integer primary key autoincrement, icon_name varchar, icon_ident integer,"
       "\t\t\t\t\t\ticon blob, icon_size integer)"},
      {"fav",
       "CREATE TABLE fav(id integer primary key autoincrement, sname varchar, name varchar, comments varchar, "
       "lat integer, lon integer, address varchar, phone varchar, mail varchar, web varchar, type integer)"},
      {"id", "CREATE INDEX id on fav(id)"},
      {"name", "CREATE INDEX name on fav(name)"},
      {"pos", "CREATE INDEX pos on fav(lat, lon)"},
  };
  // SQLite normalises only the leading "create table"/"create index" words.
  for (const Expected& e : expected) {
    EXPECT_EQ(QueryText(path, std::string("select sql from sqlite_master where name='") + e.name + "'"), e.sql)
        << e.name;
  }
  EXPECT_EQ(QueryInt(path, "PRAGMA user_version"), 4);
  // In SQL, joining anything with null gives null. The icon blob is therefore turned into the word
  // 'null' first, and the empty icon_name shows as nothing between two bars; were it null, the
  // whole text would be lost.
  EXPECT_EQ(QueryText(path,
                      "select id||'|'||icon_name||'|'||icon_ident||'|'||visible||'|'||audible||'|'||range||'|'||"
                      "voice||'|'||catType||'|'||catName||'|'||catPriority||'|'||version||'|'||"
                      "coalesce(icon,'null') from opt"),
            "1||" + std::to_string(0x35598525) + "|1|0|500|0|0|My POI|0|4|null");

  // A second object shares no state with the first, so these values can only come from the file.
  FavCat reopened;
  ASSERT_TRUE(reopened.Open(Astring(path.c_str())));
  EXPECT_STREQ(reopened.CatName().c_str(), "My POI");
  EXPECT_TRUE(reopened.Visible());
  EXPECT_EQ(reopened.Range(), 500);
}

// The upgrade has two visible effects here: each favourite gets its search name, and the three old
// icon names get a new ident. The match is exact, so the lower case "icon:fav69" and the unlisted
// "ICON:FAV1" keep their 77.
TEST_F(FavCatTest, UpgradeFromVersionZeroFillsSearchNamesAndOldIconIdentsInOneGo) {
  struct Case {
    const char* iconName;
    // Wide enough for idents such as 0xC5F18C65, which would be negative in 32 signed bits.
    int64_t identAfter;
  };
  const Case cases[] = {
      {"ICON:FAV68", 0xC5F18C65},
      {"ICON:FAV69", 0x2BFFED49},
      {"ICON:FAV70", 0x5CF8DDDF},
      {"icon:fav69", 77},
      {"ICON:FAV1", 77},
  };
  for (const Case& c : cases) {
    FixtureCategory fixture;
    fixture.version = 0;
    fixture.iconName = c.iconName;
    fixture.iconIdent = 77;
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: the "e" after \x8C would become part of the number. The search form drops the
    // accents and is in upper case.
    fixture.favorites = {{"\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88", 1, 2, std::nullopt},
                         {"\xC4\x8C" "er\xC4\x8D" "any", 3, 4, std::nullopt}};
    // Each round uses the same path; WriteCategory removes the file of the round before.
    const std::string path = Write("old", fixture);
    FavCat category;
    ASSERT_TRUE(category.Open(Astring(path.c_str()))) << c.iconName;
    category.CloseStatements();
    EXPECT_EQ(QueryInt(path, "PRAGMA user_version"), 4);
    // The inner select puts the rows in id order before their names are joined.
    EXPECT_EQ(QueryText(path, "select group_concat(sname, ',') from (select sname from fav order by id)"),
              "ZLUTOUCKY KUN,CERCANY");
    EXPECT_EQ(QueryInt(path, "select icon_ident from opt"), c.identAfter) << c.iconName;
  }
}

// The first row can be updated and the second is refused, so an upgrade that kept partial work
// would leave a search name in row 1. The icon ident is checked as well, since "ICON:FAV68" is one
// of the names whose ident a successful upgrade changes.
TEST_F(FavCatTest, AFailingUpgradeLeavesTheFileUnchanged) {
  FixtureCategory fixture;
  fixture.version = 0;
  fixture.iconName = "ICON:FAV68";
  fixture.favorites = {{"Alpha", 1, 2, std::nullopt}, {"Beta", 3, 4, std::nullopt}};
  const std::string path = Write("broken", fixture);
  // The second row's update fails.
  ASSERT_TRUE(RunSql(path,
                     "create trigger refuse before update of sname on fav when old.id = 2 "
                     "begin select raise(abort, 'refused'); end"));
  lmv::testing::CaptureSink sqliteLog("Sqlite", ostrellib::debug::kError);

  FavCat category;
  EXPECT_FALSE(category.Open(Astring(path.c_str())));
  category.CloseStatements();
  EXPECT_EQ(QueryInt(path, "PRAGMA user_version"), 0);
  // The fixture gives neither row a search name, so a single one here would be left over from the
  // failed upgrade.
  EXPECT_EQ(QueryInt(path, "select count(*) from fav where sname is not null"), 0);
  EXPECT_EQ(QueryInt(path, "select icon_ident from opt"), 0x35598525);
}

// The rows to upgrade end on a page that cannot be read: the names read
// before it are not kept either.
TEST_F(FavCatTest, AnUpgradeThatCannotReadEveryRowLeavesTheFileUnchanged) {
  FixtureCategory fixture;
  fixture.version = 0;
  // Each name has more than 300 characters and is stored a second time within the comments. That
  // makes about 250,000 bytes of text, so the rows spread over many pages and one can be damaged
  // behind readable ones.
  for (int i = 0; i < 400; ++i) {
    fixture.favorites.push_back({"Name " + std::string(300, 'x') + std::to_string(i), i, i, std::nullopt});
  }
  const std::string path = Write("damaged", fixture);
  const std::string clean = ReadWholeFile(path);
  const size_t pageSize = static_cast<size_t>(QueryInt(path, "PRAGMA page_size"));
  const size_t pages = clean.size() / pageSize;
  std::string damaged;
  // Tries one page after another, each time on a fresh copy of the intact file. Counting from 0,
  // it leaves out the first two pages; page 0 holds the database header, without which nothing
  // could be opened.
  for (size_t page = 2; page < pages && damaged.empty(); ++page) {
    std::string candidate = clean;
    // With 4096-byte pages, page 2 covers the bytes 8192 to 12287.
    std::fill(candidate.begin() + static_cast<std::ptrdiff_t>(page * pageSize),
              candidate.begin() + static_cast<std::ptrdiff_t>((page + 1) * pageSize), '\xFF');
    // The temporary stream is closed at the end of this statement, so the scan sees the complete
    // file. The loop stops right after a fitting candidate, which is therefore still on disk when
    // the category opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << candidate;
    const ScanResult scan = ScanRows(path, "SELECT id, name FROM fav");
    // Both conditions are needed. A page the scan never visits gives no failure, and a page needed
    // at its very start gives no rows; only a failure after some rows tests that names already
    // read are dropped.
    if (scan.rows > 0 && scan.failed) damaged = candidate;
  }
  ASSERT_FALSE(damaged.empty()) << "no page of the fav table found to damage";

  lmv::testing::CaptureSink sqliteLog("Sqlite", ostrellib::debug::kError);
  FavCat category;
  EXPECT_FALSE(category.Open(Astring(path.c_str())));
  category.CloseStatements();
  // Compares every byte, so even a change that leaves the rows alone would show.
  EXPECT_EQ(ReadWholeFile(path), damaged);
}

// Three ways to be no category: a database without the fav table, one with all tables but no
// settings row, and a file that is not a database.
TEST_F(FavCatTest, OpenRefusesFilesThatAreNoCategoryAndLeavesThemAlone) {
  const std::string noFav = temp_ / "nofav";
  ASSERT_TRUE(RunSql(noFav, "create table other(x integer)"));
  FixtureCategory empty;
  empty.withSettingsRow = false;
  const std::string noSettings = Write("nosettings", empty);
  const std::string text = temp_.Write("text", "just some text, not a database at all........");

  for (const std::string& path : {noFav, noSettings, text}) {
    // Taken before the open, to show that a refused file has not been partly upgraded or given new
    // tables.
    const std::string before = ReadWholeFile(path);
    FavCat category;
    lmv::testing::CaptureSink sqliteLog("Sqlite", ostrellib::debug::kError);
    EXPECT_FALSE(category.Open(Astring(path.c_str()))) << path;
    category.CloseStatements();
    EXPECT_EQ(ReadWholeFile(path), before) << path;
  }
}

TEST_F(FavCatTest, FileNameTagsNeedUnderscoresAtTwoAndSix) {
  struct Case {
    const char* name;
    const char* code;
    const char* subCode;
  };
  // Positions count from 0. "DE_POI_Shops" has its underscores at 2 and 6, and "CZ_ABC_" shows
  // that nothing needs to follow the second. "DE_POI" ends before 6, "DEPOI_Shops" has its only
  // one at 5, and "D_POI_Shops" has them at 1 and 5; these get no tags at all.
  const Case cases[] = {
      {"DE_POI_Shops", "DE", "POI"},
      {"CZ_ABC_", "CZ", "ABC"},
      {"DE_POI", "", ""},
      {"DEPOI_Shops", "", ""},
      {"D_POI_Shops", "", ""},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.name, FixtureCategory{});
    FavCat category;
    ASSERT_TRUE(category.Open(Astring(path.c_str()))) << c.name;
    EXPECT_STREQ(category.FileCode().c_str(), c.code) << c.name;
    EXPECT_STREQ(category.FileSubCode(), c.subCode) << c.name;
  }
}

TEST_F(FavCatTest, PositionsAndAreasUseQuarterUnits) {
  // Latitude comes before longitude here, while a GeoRect starts with the longitude. The columns
  // hold a quarter of the point units: 20000000 is read back as the longitude 80000000, and
  // 10000000 as the latitude 40000000.
  FixtureCategory fixture;
  fixture.favorites = {{"Inside", 10000000, 20000000, "INSIDE"},
                       {"North", 10000100, 20000000, "NORTH"},
                       {"Below", 9999999, 20000000, "BELOW"}};
  const std::string path = Write("area", fixture);
  FavCat category;
  ASSERT_TRUE(category.Open(Astring(path.c_str())));

  FavRecord record;
  ASSERT_TRUE(category.GetFavorite(1, record));
  EXPECT_EQ(record.id, 1);
  EXPECT_EQ(record.category, &category);
  EXPECT_EQ(record.position.lon, 80000000);
  EXPECT_EQ(record.position.lat, 40000000u);
  EXPECT_STREQ(record.name.c_str(), "Inside");
  EXPECT_STREQ(record.comments.c_str(), "about Inside");
  EXPECT_FALSE(category.GetFavorite(99, record));
  FavRecord first;
  ASSERT_TRUE(category.GetFirstFavorite(first));
  EXPECT_EQ(first.id, 1);

  // 40,000,003 point units is 10,000,000 in the columns: "Below" stays out.
  GeoRect rect{79999000, 40000003, 80001000, 40000400};
  std::vector<FavRef> found;
  // "North" lies at 10000100 * 4 = 40000400, exactly on the upper edge, and is found because the
  // edges are inclusive.
  EXPECT_EQ(category.QueryArea(rect, found, ""), 2);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].category, &category);
  EXPECT_EQ(found[0].position.lon, 80000000);
  // A second query appends, with the kept statement.
  EXPECT_EQ(category.QueryArea(rect, found, "nor"), 1);
  // The return value counts only the rows of its own query, while the list grows from 2 to 3.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[2].id, 2);
  EXPECT_EQ(found[2].position.lat, 40000400u);
}

TEST_F(FavCatTest, CountByNameMatchesTheSearchFormOfCzechNames) {
  FixtureCategory fixture;
  fixture.favorites = {{"\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88", 1, 1, std::nullopt},
                       {"\xC4\x8C" "er\xC4\x8D" "any", 2, 2, std::nullopt},
                       {"Kun", 3, 3, std::nullopt},
                       {"Nameless", 4, 4, std::nullopt}};
  fixture.version = 3;  // the upgrade writes the search names
  const std::string path = Write("czech", fixture);
  ASSERT_TRUE(RunSql(path, "PRAGMA user_version=3"));
  FavCat category;
  ASSERT_TRUE(category.Open(Astring(path.c_str())));
  // The order matters: the first open upgrades the file and gives each row a search name, then one
  // is taken away. The second open finds version 4 and does not fill it in again.
  category.CloseStatements();
  ASSERT_TRUE(RunSql(path, "update fav set sname = null where name = 'Nameless'"));
  ASSERT_TRUE(category.Open(Astring(path.c_str())));

  struct Case {
    const char* pattern;
    int32_t count;
  };
  // Patterns are brought to the same form as the stored names, so accents and case make no
  // difference. The match may lie anywhere in the name: "KUN" finds both "KUN" and "ZLUTOUCKY
  // KUN".
  const Case cases[] = {
      {"", 3},  // a row without a search name is not counted
      {"k\xC5\xAF\xC5\x88", 2},
      {"KUN", 2},
      {"\xC4\x8D" "er", 1},
      {"cerc", 1},
      {"zlutoucky kun", 1},
      {"Prague", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(category.CountByName(c.pattern), c.count) << c.pattern;

  std::vector<FavRef> found;
  GeoRect everywhere{0, 0, 162000000, 81000000};
  EXPECT_EQ(category.QueryArea(everywhere, found, "k\xC5\xAF\xC5\x88"), 2);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, 3);  // ordered by name: "Kun" before "Žluťoučký kůň"
  EXPECT_EQ(found[1].id, 1);
}

TEST_F(FavCatTest, IconIdentsAreTheCrcOfNames) {
  // The well-known check value of CRC-32: the digits 1 to 9 give 0xCBF43926.
  EXPECT_EQ(Crc32OfString("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32OfString(""), 0u);

  FixtureCategory fixture;
  // The settings row refers to an image by the CRC of its name. The 5 and 6 stored with the images
  // differ from it on purpose, to show that they are not used for the lookup.
  fixture.iconIdent = Crc32OfString("pin.api");
  fixture.images = {{"pin.api", 5, "data"}, {"flag.BMP", 6, "data"}};
  const std::string path = Write("icons", fixture);
  FavCat category;
  ASSERT_TRUE(category.Open(Astring(path.c_str())));
  ASSERT_EQ(category.Images().size(), 2u);
  const FavIconEntry& pin = category.Images()[0];
  EXPECT_STREQ(pin.name.c_str(), "pin.api");
  EXPECT_STREQ(pin.imageName.c_str(), "pin.api");
  EXPECT_EQ(pin.ident, Crc32OfString("pin.api"));  // not the stored column
  EXPECT_EQ(pin.storedIdent, 5u);
  EXPECT_EQ(pin.source, kIconSourceCategory);
  EXPECT_STREQ(category.IconName().c_str(), "pin.api");
  EXPECT_TRUE(category.CheckMissingIcon());

  // "pin.api" is already a key, though without an owner. It gets this category as its owner but is
  // not counted, so only "flag.BMP" adds to the result.
  std::map<std::string, FavCat*> owners{{"pin.api", nullptr}};
  EXPECT_EQ(category.CollectIconNames(owners), 1);
  EXPECT_EQ(owners["pin.api"], &category);
  EXPECT_EQ(owners["flag.BMP"], &category);

  // A category whose icon is nowhere falls back to its kind's default ident.
  struct Fallback {
    int32_t categoryId;
    uint32_t ident;
  };
  for (const Fallback& f : {Fallback{kHomeCategoryId, kHomeIconIdent}, Fallback{kWorkCategoryId, kWorkIconIdent},
                            Fallback{0, kDefaultIconIdent}}) {
    // 12345 is the ident of neither image. It is written anew in each round, so all three start
    // with a missing icon whatever the round before stored.
    ASSERT_TRUE(RunSql(path, "update opt set icon_ident = 12345"));
    FavCat missing;
    ASSERT_TRUE(missing.Open(Astring(path.c_str())));
    missing.SetCategoryId(f.categoryId);
    // Starts after the open, so the messages heard come from CheckMissingIcon.
    lmv::testing::CaptureSink log("FavCat", ostrellib::debug::kWarning);
    EXPECT_FALSE(missing.CheckMissingIcon());
    EXPECT_EQ(missing.IconIdent(), f.ident);
    EXPECT_TRUE(log.Heard("Resetting icon of category \"Shops\" to default icon."));
    EXPECT_TRUE(log.Heard("Configured icon not found."));
  }
}

TEST_F(FavCatTest, SetIconIdentStoresAKnownIdent) {
  FixtureCategory fixture;
  fixture.images = {{"pin.api", 5, "data"}};
  const std::string path = Write("ident", fixture);
  FavCat category;
  ASSERT_TRUE(category.Open(Astring(path.c_str())));
  // The image is known by the CRC of its name, not by the 5 in its row.
  EXPECT_TRUE(category.SetIconIdent(Crc32OfString("pin.api")));
  category.CloseStatements();
  EXPECT_EQ(QueryInt(path, "select icon_ident from opt"), Crc32OfString("pin.api"));
}

TEST_F(FavCatTest, AStoredIconIsDecodedWithinItsRowAndKeyedByItsName) {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string bitmap = ReadWholeFile(std::string(source) + "/ostrellib/graphic/fuzz/corpus/bmp/rgb24.bmp");
  ASSERT_FALSE(bitmap.empty());
  // Decoded straight from memory, as the measure for the size of the image that comes out of the
  // database.
  Image direct;
  ASSERT_TRUE(direct.LoadBmpFromMemory(reinterpret_cast<const uint8_t*>(bitmap.data()),
                                       static_cast<uint32_t>(bitmap.size())));

  FixtureCategory fixture;
  // The same picture three times: whole, cut to 30 bytes, which is less than the usual 54 bytes of
  // BMP headers, and whole under a name whose extension has no decoder.
  fixture.images = {{"flag.BMP", 1, bitmap}, {"cut.bmp", 2, bitmap.substr(0, 30)}, {"pin.png", 3, bitmap}};
  const std::string path = Write("icons", fixture);
  FavCat category;
  ASSERT_TRUE(category.Open(Astring(path.c_str())));

  Image image;
  EXPECT_TRUE(category.LoadCategoryIcon("flag.BMP", &image));
  EXPECT_EQ(image.width, direct.width);
  EXPECT_EQ(image.height, direct.height);
  EXPECT_EQ(image.cacheKey[0], Crc32OfString("flag.BMP"));
  EXPECT_EQ(image.cacheKey[1], 0u);

  // A picture cut short is read no further than its row holds; the decoder's
  // failure does not change the result.
  Image cut;
  // True means that the row was found and its kind is known; whether there is a picture shows only
  // in the pixels.
  EXPECT_TRUE(category.LoadCategoryIcon("cut.bmp", &cut));
  EXPECT_EQ(cut.pixels, nullptr);
  Image other;
  // The bytes are a valid bitmap, but the name alone decides.
  EXPECT_FALSE(category.LoadCategoryIcon("pin.png", &other));
  EXPECT_FALSE(category.LoadCategoryIcon("missing.bmp", &other));
  EXPECT_FALSE(category.LoadCategoryIcon(nullptr, &other));
}

TEST(FavIconKind, TheExtensionPicksTheDecoder) {
  struct Case {
    const char* name;
    FavIconKind kind;
  };
  // Case is ignored, and the name before the extension needs two characters: "ab.bmp" is accepted,
  // while "a.api" and ".bmp" are not.
  const Case cases[] = {
      {"pin.api", FavIconKind::kApi}, {"PIN.API", FavIconKind::kApi}, {"ab.bmp", FavIconKind::kBmp},
      {"Flag.Bmp", FavIconKind::kBmp}, {".bmp", FavIconKind::kNone}, {"a.api", FavIconKind::kNone},
      {"pin.png", FavIconKind::kNone}, {"", FavIconKind::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(IconKindOf(c.name), c.kind) << c.name;
  // A name without a decoder gives false even when there is no image to fill.
  EXPECT_FALSE(LoadIconImage("pin.png", reinterpret_cast<const uint8_t*>("x"), 1, nullptr));
}

} // namespace
} // namespace ostrellib::favorites::testing
