// Opening, creating and upgrading the package database file.
#include <gtest/gtest.h>

#include <fstream>

#include "ostrellib/core/ConfigFile.h"
#include "tests/support/ProgramEnvironment.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace updaterlib {
namespace {

using lmv::testing::ProgramEnvironment;
using testing::CaptureSink;
using testing::RawDb;
using testing::TempFolder;

// The version-1 schema as older programs wrote it.
const char* const kVersion1Schema =
    "CREATE TABLE lmv_packages (id INTEGER PRIMARY KEY, name TEXT, mandatory INTEGER DEFAULT 0,"
    " translation TEXT COLLATE WCSCOLL, description TEXT, version TEXT, type INTEGER, status INTEGER DEFAULT 0,"
    " operation INTEGER, size INTEGER, skin_width INTEGER, skin_height INTEGER, skin_density INTEGER,"
    " voice_speaker TEXT, voice_lang TEXT, outdated INTEGER DEFAULT 0,"
    " CONSTRAINT package_unique UNIQUE (name, version, type));"
    "CREATE TABLE lmv_package_files (id INTEGER PRIMARY KEY, pkgid INTEGER, file_path TEXT, md5 TEXT,"
    " target_dir TEXT, source_path TEXT, mode INTEGER, FOREIGN KEY (pkgid) REFERENCES lmv_packages(id));"
    "CREATE TABLE lmv_grouped_packages (pkgid INTEGER, gid INTEGER, PRIMARY KEY (gid, pkgid));"
    "CREATE TABLE lmv_groups (id INTEGER PRIMARY KEY, parent INTEGER, name TEXT UNIQUE, translation TEXT,"
    " type INTEGER, description TEXT);"
    "CREATE TABLE app_info (db_version INTEGER NOT NULL, updater_state INTEGER NOT NULL, version TEXT,"
    " platform TEXT, brand TEXT);"
    "INSERT INTO lmv_packages (name, translation, version, type, status, operation, size)"
    " VALUES ('app', 'Lumavika', '1.0', 1, 4, 1, 100);"
    "INSERT INTO lmv_groups (name, translation, type) VALUES ('apps', 'Applications', 1);";

const char* const kVersion2To3 =
    "CREATE TABLE lmv_recursive_groups (gid INTEGER, contains INTEGER, PRIMARY KEY (gid, contains));"
    "CREATE VIEW lmv_group_contain_package_to_uninstall AS SELECT gid AS id FROM lmv_recursive_groups;"
    "CREATE VIEW lmv_group_contain_package_to_install AS SELECT gid AS id FROM lmv_recursive_groups;";

// Gives one string per column, "name type default pk", in table order. A column without a default
// shows "-". The last number is the 1-based place in the primary key and 0 outside it, so PRIMARY
// KEY (gid, pkgid) gives "gid INTEGER - 1" and "pkgid INTEGER - 2". The table name is pasted into
// the SQL, so pass plain literals only.
std::vector<std::string> Columns(const RawDb& db, const char* table) {
  return db.Rows(std::string("SELECT name || ' ' || type || ' ' || ifnull(dflt_value, '-') || ' ' || pk"
                             " FROM pragma_table_info('") +
                 table + "')");
}

// Must run before Init, because it creates the file that Init is to find. A failed ASSERT leaves
// only this helper: the calling test is marked as failed but runs on.
void WriteFixture(const TempFolder& folder, const std::string& sql) {
  RawDb raw(folder.File("packages"));
  ASSERT_TRUE(raw.Exec(sql)) << sql;
}

// The schema is read through a second connection while db is still open, so it shows only what
// Init has committed.
TEST(PackageDatabaseInitTest, NewFileHasTheVersion4SchemaColumnByColumn) {
  TempFolder folder;
  PackageDatabase db;
  ASSERT_EQ(db.Init(folder.Path().c_str(), nullptr), 0);
  EXPECT_EQ(std::string(db.Path().c_str()), folder.Path() + "/packages");

  RawDb raw(folder.File("packages"));
  // RawDb joins the columns of a row with '|' and writes NULL as text. A new file holds exactly
  // one app_info row, with updater_state -1 and nothing known about the program yet.
  EXPECT_EQ(raw.Rows("SELECT db_version, updater_state, version, platform, brand FROM app_info"),
            std::vector<std::string>{"4|-1|NULL|NULL|NULL"});
  // The order matters as well as the content. The last three columns are the ones kVersion1Schema
  // lacks, and they stand at the end, where ALTER TABLE ADD COLUMN would put them, so new and
  // upgraded files can have the same layout.
  EXPECT_EQ(Columns(raw, "lmv_packages"),
            (std::vector<std::string>{
                "id INTEGER - 1", "name TEXT - 0", "mandatory INTEGER 0 0", "translation TEXT - 0",
                "description TEXT - 0", "version TEXT - 0", "type INTEGER - 0", "status INTEGER 0 0",
                "operation INTEGER - 0", "size INTEGER - 0", "skin_width INTEGER - 0", "skin_height INTEGER - 0",
                "skin_density INTEGER - 0", "voice_speaker TEXT - 0", "voice_lang TEXT - 0",
                "outdated INTEGER 0 0", "country_code TEXT - 0", "map_format INTEGER 0 0",
                "recommended INTEGER 0 0"}));
  EXPECT_EQ(Columns(raw, "lmv_package_files"),
            (std::vector<std::string>{"id INTEGER - 1", "pkgid INTEGER - 0", "file_path TEXT - 0", "md5 TEXT - 0",
                                      "target_dir TEXT - 0", "source_path TEXT - 0", "mode INTEGER - 0"}));
  EXPECT_EQ(Columns(raw, "lmv_groups"),
            (std::vector<std::string>{"id INTEGER - 1", "parent INTEGER - 0", "name TEXT - 0",
                                      "translation TEXT - 0", "type INTEGER - 0", "description TEXT - 0",
                                      "required INTEGER 0 0"}));
  EXPECT_EQ(Columns(raw, "lmv_grouped_packages"),
            (std::vector<std::string>{"pkgid INTEGER - 2", "gid INTEGER - 1"}));
  EXPECT_EQ(Columns(raw, "lmv_recursive_groups"),
            (std::vector<std::string>{"gid INTEGER - 1", "contains INTEGER - 2"}));
  EXPECT_EQ(Columns(raw, "app_info"),
            (std::vector<std::string>{"db_version INTEGER - 0", "updater_state INTEGER - 0", "version TEXT - 0",
                                      "platform TEXT - 0", "brand TEXT - 0"}));
  EXPECT_EQ(raw.Rows("SELECT name FROM sqlite_master WHERE type='view' ORDER BY name"),
            (std::vector<std::string>{"lmv_group_contain_package_to_install",
                                      "lmv_group_contain_package_to_uninstall"}));
  // Columns() shows neither collations, nor table constraints, nor NOT NULL, so these are looked
  // up in the stored CREATE text. The match is literal: even a change of spacing in the schema
  // fails here.
  EXPECT_NE(raw.Text("SELECT sql FROM sqlite_master WHERE name='lmv_packages'").find("translation TEXT COLLATE WCSCOLL"),
            std::string::npos);
  EXPECT_NE(raw.Text("SELECT sql FROM sqlite_master WHERE name='lmv_packages'")
                .find("CONSTRAINT package_unique UNIQUE (name, version, type)"),
            std::string::npos);
  EXPECT_EQ(raw.Text("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%NOT NULL%' AND name='app_info'"), "1");

  // Opening again finds version 4 and changes nothing.
  PackageDatabase again;
  // The first handle is still open, so this also shows that a second one can open the same file
  // beside it.
  EXPECT_EQ(again.Init(folder.Path().c_str(), nullptr), 0);
}

TEST(PackageDatabaseInitTest, Version1FileIsUpgradedWithItsRowsKept) {
  TempFolder folder;
  // State 5 and the filled text fields differ from the values of a new file (-1 and NULL), so a
  // recreated file could not pass for an upgraded one.
  WriteFixture(folder, std::string(kVersion1Schema) + "INSERT INTO app_info VALUES (1, 5, '1.0', 'wince', '1');");
  PackageDatabase db;
  ASSERT_EQ(db.Init(folder.Path().c_str(), nullptr), 0);
  RawDb raw(folder.File("packages"));
  // Only the version number moves, from 1 to 4; the other fields of the row are carried over.
  EXPECT_EQ(raw.Text("SELECT db_version, updater_state, version, platform, brand FROM app_info"), "4|5|1.0|wince|1");
  // Rows that existed before the upgrade take the defaults of the added columns: 0 for map_format
  // and recommended, NULL for country_code, which has none.
  EXPECT_EQ(raw.Text("SELECT name, country_code, map_format, recommended FROM lmv_packages"), "app|NULL|0|0");
  EXPECT_EQ(raw.Text("SELECT name, required FROM lmv_groups"), "apps|0");
  // 16 columns of version 1 plus country_code, map_format and recommended.
  EXPECT_EQ(Columns(raw, "lmv_packages").size(), 19u);
  EXPECT_EQ(raw.Text("SELECT count(*) FROM sqlite_master WHERE name IN ('lmv_recursive_groups',"
                     " 'lmv_group_contain_package_to_install', 'lmv_group_contain_package_to_uninstall')"),
            "3");
}

TEST(PackageDatabaseInitTest, Version3FileRunsOnlyTheLastStep) {
  TempFolder folder;
  WriteFixture(folder, std::string(kVersion1Schema) + kVersion2To3 + "INSERT INTO app_info VALUES (3, -1, NULL, NULL, NULL);");
  PackageDatabase db;
  ASSERT_EQ(db.Init(folder.Path().c_str(), nullptr), 0);
  RawDb raw(folder.File("packages"));
  EXPECT_EQ(raw.Text("SELECT db_version FROM app_info"), "4");
  // The fixture has the 16 columns of version 1, so reaching 19 shows that the last step adds all
  // three.
  EXPECT_EQ(Columns(raw, "lmv_packages").size(), 19u);
  // The step to version 3 did not run again: the fixture's own view is kept.
  EXPECT_NE(raw.Text("SELECT sql FROM sqlite_master WHERE name='lmv_group_contain_package_to_install'")
                .find("SELECT gid AS id FROM lmv_recursive_groups"),
            std::string::npos);
}

TEST(PackageDatabaseInitTest, FailedUpgradeStepRollsBackTheWholeUpgrade) {
  TempFolder folder;
  // The third statement of the last step (recommended) fails: the column is there already.
  WriteFixture(folder, std::string(kVersion1Schema) + kVersion2To3 +
                           "ALTER TABLE lmv_packages ADD COLUMN recommended INTEGER;"
                           "INSERT INTO app_info VALUES (3, -1, NULL, NULL, NULL);");
  CaptureSink sink;
  PackageDatabase db;
  // Code 1 covers both a failed upgrade and a version that is too new; the log text tells them
  // apart.
  EXPECT_EQ(db.Init(folder.Path().c_str(), nullptr), 1);
  EXPECT_TRUE(sink.Contains("Failed to upgrade package database to version 4 on query"));
  EXPECT_TRUE(sink.Contains("PackageDb: Sqlite error:"));
  // Closing first makes the checks below read what is really in the file, with nothing held by db.
  db.Close();
  RawDb raw(folder.File("packages"));
  EXPECT_EQ(raw.Text("SELECT db_version FROM app_info"), "3");
  // 16 columns of version 1 plus the fixture's own recommended make 17. The two columns added
  // before the failing statement would make it 19 if they stayed.
  EXPECT_EQ(Columns(raw, "lmv_packages").size(), 17u) << "country_code and map_format must be rolled back";
}

TEST(PackageDatabaseInitTest, NewerVersionIsLeftUntouched) {
  TempFolder folder;
  // Version 7 is above the 4 this code writes. The tables have the old layout, so any upgrade step
  // that ran would show up as extra columns.
  WriteFixture(folder, std::string(kVersion1Schema) + "INSERT INTO app_info VALUES (7, -1, NULL, NULL, NULL);");
  CaptureSink sink;
  PackageDatabase db;
  EXPECT_EQ(db.Init(folder.Path().c_str(), nullptr), 1);
  EXPECT_TRUE(sink.Contains("Incompatible database version 7."));
  db.Close();
  RawDb raw(folder.File("packages"));
  EXPECT_EQ(raw.Text("SELECT db_version FROM app_info"), "7");
  // Still the 16 columns of the fixture.
  EXPECT_EQ(Columns(raw, "lmv_packages").size(), 16u);
}

TEST(PackageDatabaseInitTest, EmptyAppInfoIsReportedEveryTime) {
  TempFolder folder;
  // The schema creates app_info but puts no row in it, so there is no version to read.
  WriteFixture(folder, kVersion1Schema);
  CaptureSink sink;
  // The second round opens the file the first one left behind. A failed Init must not add the
  // lacking row, or the second attempt would succeed on a file of unknown version.
  for (int attempt = 0; attempt < 2; ++attempt) {
    PackageDatabase db;
    EXPECT_EQ(db.Init(folder.Path().c_str(), nullptr), 7);
  }
  EXPECT_TRUE(sink.Contains("Wrong number of records in app_info table."));
}

// A file without app_info is recreated; tables and views of later versions
// that it already holds must not make the upgrade fail.
TEST(PackageDatabaseInitTest, ForeignFileWithLaterTablesIsRecreated) {
  TempFolder folder;
  // Without app_info the file counts as having no version, although the 'app' package and a
  // closure row are there. Both must be gone afterwards.
  WriteFixture(folder, std::string(kVersion1Schema) + kVersion2To3 +
                           "DROP TABLE app_info; INSERT INTO lmv_recursive_groups VALUES (1, 1);");
  PackageDatabase db;
  ASSERT_EQ(db.Init(folder.Path().c_str(), nullptr), 0);
  RawDb raw(folder.File("packages"));
  EXPECT_EQ(raw.Text("SELECT db_version, updater_state FROM app_info"), "4|-1");
  // The fixture's 'app' row is gone: the old tables are replaced, not taken over.
  EXPECT_EQ(raw.Text("SELECT count(*) FROM lmv_packages"), "0");
  EXPECT_EQ(raw.Text("SELECT count(*) FROM lmv_recursive_groups"), "0") << "stale closure rows must go";
}

TEST(PackageDatabaseInitTest, Version1FileThatAlreadyHoldsLaterTablesUpgrades) {
  TempFolder folder;
  // The version number says 1 while the objects of version 3 exist already, so the step that
  // creates them must cope with finding them.
  WriteFixture(folder, std::string(kVersion1Schema) + kVersion2To3 + "INSERT INTO app_info VALUES (1, -1, NULL, NULL, NULL);");
  // The first round upgrades, the second finds version 4 and has to open it as usual.
  for (int attempt = 0; attempt < 2; ++attempt) {
    PackageDatabase db;
    EXPECT_EQ(db.Init(folder.Path().c_str(), nullptr), 0);
  }
  RawDb raw(folder.File("packages"));
  EXPECT_EQ(raw.Text("SELECT db_version FROM app_info"), "4");
}

TEST(PackageDatabaseInitTest, FilesThatCannotBeUsed) {
  TempFolder folder;
  CaptureSink sink;
  {
    PackageDatabase db;
    // Init does not create missing folders, so the open itself fails, with code 2.
    EXPECT_EQ(db.Init((folder.Path() + "/missing/folder").c_str(), nullptr), 2);
    EXPECT_TRUE(sink.Contains("Failed to open package database '"));
  }
  {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // Init runs. SQLite reads the file header only at the first query, so the open succeeds and
    // the error comes from the check of sqlite_master: code 4, not 2.
    std::ofstream(folder.File("packages")) << "this is not an SQLite database, just some text that is long enough";
    PackageDatabase db;
    EXPECT_EQ(db.Init(folder.Path().c_str(), nullptr), 4);
    EXPECT_TRUE(sink.Contains("Failed to check sqlite_master."));
  }
}

TEST(PackageDatabaseInitTest, NoFolderMeansTheDataFolder) {
  TempFolder folder;
  ProgramEnvironment program;
  // Points the program's data folder at the temporary one, so the test does not touch a real
  // database.
  ASSERT_TRUE(program.SetDataFolder(folder.Path()));
  // The cast is needed because a braced list of nullptr and "" has no common type to deduce. Null
  // and empty text must lead to the same file, which the first round creates and the second opens
  // again.
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    PackageDatabase db;
    EXPECT_EQ(db.Init(none, nullptr), 0);
    EXPECT_EQ(std::string(db.Path().c_str()), folder.Path() + "/packages");
  }
  EXPECT_TRUE(std::filesystem::exists(folder.File("packages")));
}

// Without an Init every operation answers 3, whatever its arguments: ids that do not exist and an
// empty merge get the same code, so the check for an open database comes first.
TEST(PackageDatabaseInitTest, OperationsOnAClosedDatabase) {
  PackageDatabase db;
  std::vector<Package> packages;
  std::string text;
  EXPECT_EQ(db.GetPackagesToInstall(packages), 3);
  EXPECT_EQ(db.SetPackageStatus(1, 4), 3);
  EXPECT_EQ(db.GetPlatform(text), 3);
  EXPECT_EQ(db.SetUpdaterState(1), 3);
  EXPECT_EQ(db.UpdateDatabase({}, {}), 3);
  EXPECT_EQ(db.FinishUninstall(Package()), 3);
}

} // namespace
} // namespace updaterlib
