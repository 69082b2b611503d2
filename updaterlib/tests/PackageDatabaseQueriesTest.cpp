// Reading packages, recording progress, application information and the
// collation of display names.
#include <gtest/gtest.h>

#include "updaterlib/CollationLocale.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace updaterlib {
namespace {

using testing::CaptureSink;
using testing::FixedLanguage;
using testing::MakeGroup;
using testing::MakePackage;
using testing::TempFolder;

// Runs PackageDatabase on a database in a temporary folder and checks results from two sides:
// through its own read methods and through plain SQL on the same handle. Packages enter by a merge
// with UpdateDatabase, get a status and an operation by id, and are then selected, applied or
// uninstalled. Most steps depend on that order, because the ids exist only after the merge. A
// later merge that lists a newer version is what turns the stored one into an outdated version.
// The collation tests at the end do without the fixture, since they open the database with a
// language of their own.
class PackageDatabaseQueriesTest : public ::testing::Test {
protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a database that
  // did not open. The null language leaves display names in code unit order.
  void SetUp() override { ASSERT_EQ(db.Init(folder.Path().c_str(), nullptr), 0); }

  // Stores the packages through a merge, then sets each one's status.
  void Store(const std::vector<std::pair<Package, int32_t>>& rows) {
    // The merge takes plain packages, so the statuses are split off here and written in a second
    // pass. An ASSERT that fails in this helper ends the helper only; the calling test goes on.
    std::vector<Package> packages;
    for (const auto& row : rows) packages.push_back(row.first);
    ASSERT_EQ(db.UpdateDatabase({MakeGroup("g")}, packages), 0);
    // The row's id is looked up again for each package because the merge assigns it in the
    // database, not in the caller's record.
    for (const auto& [package, status] : rows) ASSERT_EQ(db.SetPackageStatus(IdOf(package), status), 0);
  }
  int32_t IdOf(const Package& package) const {
    return std::stoi(Text("SELECT id FROM lmv_packages WHERE name='" + package.name + "' AND version='" +
                          package.version + "' AND type=" + std::to_string(package.type)));
  }
  // Gives the first row only, its columns joined by '|', so a query for status and operation reads
  // like "1|1".
  std::string Text(const std::string& sql) const {
    const auto rows = testing::RawDb::QueryRows(db.Handle(), sql);
    return rows.empty() ? "<none>" : rows.front();
  }
  // Keeps the order of the input and leaves the type out, so a test that mixes types has to check
  // the type separately.
  static std::vector<std::string> Names(const std::vector<Package>& packages) {
    std::vector<std::string> names;
    for (const Package& p : packages) names.push_back(p.name + "/" + p.version);
    return names;
  }

  // Declared before the database so that it is destroyed after it; the folder must outlive the
  // open connection.
  TempFolder folder;
  PackageDatabase db;
};

// The group "g" is the one Store merges, and the two files let tests tell one file's change from
// its neighbour's.
Package Pkg(const std::string& name, const std::string& version, int32_t type = kTypeMap) {
  return MakePackage(name, version, type, {"g"}, 2);
}

TEST_F(PackageDatabaseQueriesTest, ReadsEveryColumnAndTheFiles) {
  Package p = Pkg("cz", "1");
  p.mandatory = true;
  p.recommended = true;
  p.description = "d";
  // Above 2147483647 but within 32 unsigned bits, so a read through a signed 32-bit value would
  // show up as a wrong size.
  p.size = 4000000000u;
  p.skin_width = 480;
  p.skin_height = -1;
  p.voice_speaker = "Jana";
  p.voice_lang = "cs";
  p.country_code = "CZ";
  p.map_format = 31;
  Store({{p, kStatusPrepared}});
  // The status alone does not select the package; GetPackagesToInstall wants kStatusPrepared
  // together with kOperationInstall.
  ASSERT_EQ(db.SetPackageOperation(IdOf(p), kOperationInstall), 0);
  std::vector<Package> read;
  ASSERT_EQ(db.GetPackagesToInstall(read), 0);
  ASSERT_EQ(read.size(), 1u);
  const Package& r = read[0];
  EXPECT_EQ(r.id, IdOf(p));
  EXPECT_EQ(r.name, "cz");
  EXPECT_TRUE(r.mandatory);
  EXPECT_TRUE(r.recommended);
  EXPECT_EQ(r.translation, p.translation);
  EXPECT_EQ(r.description, "d");
  EXPECT_EQ(r.type, kTypeMap);
  EXPECT_EQ(r.status, kStatusPrepared);
  EXPECT_EQ(r.operation, kOperationInstall);
  EXPECT_EQ(r.size, 4000000000u);
  EXPECT_EQ(r.skin_width, 480);
  EXPECT_EQ(r.skin_height, -1);
  // The test never sets the density, so this is the value an unset one has after the round trip.
  EXPECT_EQ(r.skin_density, -1);
  EXPECT_EQ(r.voice_speaker, "Jana");
  EXPECT_EQ(r.voice_lang, "cs");
  EXPECT_EQ(r.country_code, "CZ");
  EXPECT_EQ(r.map_format, 31);
  EXPECT_FALSE(r.outdated);
  // The package was stored as a member of "g", yet reading it does not fill in the memberships.
  // Code that needs them cannot take them from this record.
  EXPECT_TRUE(r.group_names.empty());
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].file_path, p.files[0].file_path);
  EXPECT_EQ(r.files[0].md5, p.files[0].md5);
  EXPECT_EQ(r.files[0].target_dir, "Maps");
  EXPECT_EQ(r.files[0].pkgid, r.id);
  EXPECT_EQ(r.files[0].mode, kFileNotPresent);

  // File modes.
  ASSERT_EQ(db.MarkFileInstalled(r.files[0].id), 0);
  ASSERT_EQ(db.SetFileMode(r.files[1].id, kFileVerified), 0);
  // MarkFileInstalled wrote the 5 and kFileVerified is the 4. The inner query sorts by id first,
  // because group_concat by itself promises no order.
  EXPECT_EQ(Text("SELECT group_concat(mode) FROM (SELECT mode FROM lmv_package_files ORDER BY id)"), "5,4");
  ASSERT_EQ(db.MarkFileRemoved(r.files[0].id), 0);
  EXPECT_EQ(Text("SELECT mode FROM lmv_package_files WHERE id=" + std::to_string(r.files[0].id)), "1");
  EXPECT_EQ(db.SetFileMode(9999, 5), 0) << "an unknown id changes nothing and succeeds";

  // An odd-length checksum in the file reads with a leading 0.
  ASSERT_TRUE(db.ExecuteNonQuery("UPDATE lmv_package_files SET md5='abc'"));
  ASSERT_EQ(db.GetPackagesToInstall(read), 0);
  EXPECT_EQ(read[0].files[0].md5, (std::vector<uint8_t>{0x0A, 0xBC}));
}

TEST_F(PackageDatabaseQueriesTest, SelectionsByStatusAndOperation) {
  const Package a = Pkg("a", "1"), b = Pkg("b", "1"), c = Pkg("c", "1"), d = Pkg("d", "1");
  Store({{a, kStatusPrepared}, {b, kStatusPreparing}, {c, kStatusInstalled}, {d, kStatusNotInstalled}});
  // Three packages get the install operation but differ in status, so the status alone decides
  // which of them is returned: a is prepared, while b is still preparing and d is not installed.
  for (const Package& p : {a, b, d}) ASSERT_EQ(db.SetPackageOperation(IdOf(p), kOperationInstall), 0);
  ASSERT_EQ(db.SetPackageOperation(IdOf(c), kOperationUninstall), 0);
  std::vector<Package> read;
  // One vector serves the three calls. The exact lists show that a call replaces the old content
  // instead of appending to it.
  ASSERT_EQ(db.GetPackagesToInstall(read), 0);
  EXPECT_EQ(Names(read), std::vector<std::string>{"a/1"});
  ASSERT_EQ(db.GetPackagesToUninstall(read), 0);
  EXPECT_EQ(Names(read), std::vector<std::string>{"c/1"});
  ASSERT_EQ(db.GetPreparingPackages(read), 0);
  EXPECT_EQ(Names(read), std::vector<std::string>{"b/1"});
}

TEST_F(PackageDatabaseQueriesTest, OutdatedVersionsOfInstallsPairByTypeAndName) {
  // Two outdated versions of the map, and an outdated application of the same name.
  Store({{Pkg("cz", "1"), kStatusInstalled}, {Pkg("cz", "2"), kStatusPrepared},
         {Pkg("cz", "1", kTypeApplication), kStatusInstalled}});
  // This merge makes the three stored rows outdated: map 3 succeeds maps 1 and 2, application 2
  // succeeds application 1.
  ASSERT_EQ(db.UpdateDatabase({MakeGroup("g")}, {Pkg("cz", "3"), Pkg("cz", "2", kTypeApplication)}), 0);
  // Only the map's new version is to be installed. The installed application 1 is therefore left
  // out, although its name matches, because its own successor has no install operation.
  ASSERT_EQ(db.SetPackageOperation(IdOf(Pkg("cz", "3")), kOperationInstall), 0);
  std::vector<Package> outdated;
  ASSERT_EQ(db.GetOutdatedVersionsOfInstalls(outdated), 0);
  // Map 2 is outdated as well but only prepared, so map 1, which is installed, remains as the
  // single result.
  ASSERT_EQ(outdated.size(), 1u);
  EXPECT_EQ(outdated[0].version, "1");
  EXPECT_EQ(outdated[0].type, kTypeMap);
}

TEST_F(PackageDatabaseQueriesTest, ApplyOperationsCases) {
  // The operation is compared as the text SQLite returns: "2" is uninstall, "1" is none, and the
  // "4" checked below is install.
  struct Case {
    const char* label;
    int32_t oldStatus;
    std::vector<std::string> returned;
    const char* oldOperation;
  };
  const Case cases[] = {
      {"installed old version is uninstalled with it", kStatusInstalled, {"cz/1", "cz/2"}, "2"},
      {"prepared old version is left alone", kStatusPrepared, {"cz/2"}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new folder and database per case keep the ids and operations of one case out of the next.
    TempFolder caseFolder;
    PackageDatabase caseDb;
    ASSERT_EQ(caseDb.Init(caseFolder.Path().c_str(), nullptr), 0);
    ASSERT_EQ(caseDb.UpdateDatabase({MakeGroup("g")}, {Pkg("cz", "1")}), 0);
    // The first package of a new database has id 1, so no lookup is needed. The status is set
    // before the second merge, while version 1 is still current.
    ASSERT_EQ(caseDb.SetPackageStatus(1, c.oldStatus), 0);
    ASSERT_EQ(caseDb.UpdateDatabase({MakeGroup("g")}, {Pkg("cz", "2")}), 0);
    const int32_t newId = std::stoi(testing::RawDb::QueryRows(caseDb.Handle(),
                                                              "SELECT id FROM lmv_packages WHERE version='2'")[0]);
    std::vector<Package> packages;
    ASSERT_EQ(caseDb.ApplyOperations({{newId, kOperationInstall}}, packages), 0);
    std::vector<std::string> names = Names(packages);
    // Sorted because the test fixes which packages are returned, not their order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.returned);
    EXPECT_EQ(testing::RawDb::QueryRows(caseDb.Handle(), "SELECT operation FROM lmv_packages WHERE version='1'")[0],
              c.oldOperation);
    EXPECT_EQ(testing::RawDb::QueryRows(caseDb.Handle(), "SELECT operation FROM lmv_packages WHERE version='2'")[0],
              "4");
  }
}

TEST_F(PackageDatabaseQueriesTest, ApplyOperationsIsAllOrNothing) {
  Store({{Pkg("a", "1"), kStatusNotInstalled}, {Pkg("b", "1"), kStatusInstalled}});
  std::vector<Package> packages;
  EXPECT_EQ(db.ApplyOperations({}, packages), 4) << "an empty list";
  // Both operations are equal, so the order of the rows does not matter here; the later check for
  // "4,2" has to sort by name.
  EXPECT_EQ(Text("SELECT group_concat(operation) FROM lmv_packages"), "1,1");

  ASSERT_EQ(db.ApplyOperations({{IdOf(Pkg("a", "1")), kOperationInstall}, {IdOf(Pkg("b", "1")), kOperationUninstall}},
                               packages),
            0);
  EXPECT_EQ(Names(packages), (std::vector<std::string>{"a/1", "b/1"}));
  EXPECT_EQ(Text("SELECT group_concat(operation) FROM (SELECT operation FROM lmv_packages ORDER BY name)"), "4,2");

  // A failure half-way (the table is gone for the read-back) rolls the operations back.
  ASSERT_TRUE(db.ExecuteNonQuery("UPDATE lmv_packages SET operation=1; ALTER TABLE lmv_package_files RENAME TO x"));
  CaptureSink sink;
  // Setting the operation needs only lmv_packages, which is intact; the error 4 comes when the
  // files are read back from the renamed table.
  EXPECT_EQ(db.ApplyOperations({{IdOf(Pkg("a", "1")), kOperationInstall}}, packages), 4);
  ASSERT_TRUE(db.ExecuteNonQuery("ALTER TABLE x RENAME TO lmv_package_files"));
  // Without the rollback, package a would keep its install operation and one of the two values
  // would be 4.
  EXPECT_EQ(Text("SELECT group_concat(operation) FROM lmv_packages"), "1,1");
}

TEST_F(PackageDatabaseQueriesTest, FinishUninstall) {
  Store({{Pkg("cz", "1"), kStatusInstalled}});
  ASSERT_EQ(db.UpdateDatabase({MakeGroup("g")}, {Pkg("cz", "2")}), 0);
  ASSERT_EQ(db.SetPackageStatus(IdOf(Pkg("cz", "2")), kStatusInstalled), 0);
  ASSERT_EQ(db.SetPackageOperation(IdOf(Pkg("cz", "2")), kOperationUninstall), 0);

  std::vector<Package> packages;
  ASSERT_EQ(db.GetPackagesToUninstall(packages), 0);
  ASSERT_EQ(packages.size(), 1u);
  // A current version keeps its row and goes back to status 1 and operation 1, so it can be
  // offered for installation again.
  ASSERT_EQ(db.FinishUninstall(packages[0]), 0);
  EXPECT_EQ(Text("SELECT status, operation FROM lmv_packages WHERE version='2'"), "1|1");

  Package old;
  // The id is taken before the call because the row is gone afterwards and IdOf would throw. The
  // later counts also need it to look for leftovers in the dependent tables.
  old.id = IdOf(Pkg("cz", "1"));
  old.outdated = true;
  // An outdated version is removed altogether, with its files and group memberships, instead of
  // being reset.
  ASSERT_EQ(db.FinishUninstall(old), 0);
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_packages WHERE version='1'"), "0");
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_package_files WHERE pkgid=" + std::to_string(old.id)), "0");
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_grouped_packages WHERE pkgid=" + std::to_string(old.id)), "0");
  // The two files left belong to version 2, which shows that the deletion was limited to the one
  // package.
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_package_files"), "2");
}

TEST_F(PackageDatabaseQueriesTest, ApplicationInformation) {
  // Starts non-empty so that a getter which leaves the text alone on NULL would fail the check.
  std::string text = "x";
  ASSERT_EQ(db.GetPlatform(text), 0);
  EXPECT_EQ(text, "") << "NULL reads as empty";
  ASSERT_EQ(db.SetPlatform("wince"), 0);
  ASSERT_EQ(db.SetBrand("1"), 0);
  ASSERT_EQ(db.SetAppVersion("2.0"), 0);
  ASSERT_EQ(db.SetUpdaterState(3), 0);
  ASSERT_EQ(db.GetPlatform(text), 0);
  EXPECT_EQ(text, "wince");
  ASSERT_EQ(db.GetBrand(text), 0);
  EXPECT_EQ(text, "1");
  // After the first column come the updater state, version, platform and brand, as the four
  // setters wrote them.
  EXPECT_EQ(Text("SELECT * FROM app_info"), "4|3|2.0|wince|1");

  CaptureSink sink;
  // No application package is stored yet, so the call returns 3 and must leave the version 2.0 as
  // it was.
  EXPECT_EQ(db.SetApplicationFromInstalled(), 3);
  EXPECT_TRUE(sink.Contains("No current application version found."));
  EXPECT_EQ(Text("SELECT version FROM app_info"), "2.0");
  Store({{Pkg("lumavika", "3.1", kTypeApplication), kStatusInstalled}});
  EXPECT_EQ(db.SetApplicationFromInstalled(), 0);
  EXPECT_EQ(Text("SELECT version FROM app_info"), "3.1");

  ASSERT_TRUE(db.ExecuteNonQuery("DELETE FROM app_info"));
  // With the row gone but the table present, setters return 7 and getters 5. Once the table is
  // dropped, both kinds return 4.
  EXPECT_EQ(db.SetUpdaterState(1), 7);
  EXPECT_EQ(db.SetPlatform("x"), 7);
  EXPECT_EQ(db.GetBrand(text), 5);
  ASSERT_TRUE(db.ExecuteNonQuery("DROP TABLE app_info"));
  EXPECT_EQ(db.SetBrand("x"), 4);
  EXPECT_EQ(db.GetPlatform(text), 4);
}

// Display names sort in the user's language: in Czech, c with caron comes
// after c and before d, and "ch" after "h".
TEST(PackageDatabaseCollationTest, CzechOrder) {
  // The Czech order depends on a locale of the machine, so its absence skips the test instead of
  // failing it.
  if (!MakeCollationLocale("czech")) {
    GTEST_SKIP() << "The locale cs_CZ.UTF-8 is not installed here (Debian package locales-all); "
                    "the Czech sort order cannot be checked.";
  }
  TempFolder folder;
  PackageDatabase db;
  const FixedLanguage czech("1029", "czech");
  ASSERT_EQ(db.Init(folder.Path().c_str(), &czech), 0);
  std::vector<Package> packages;
  for (const char* name : {"dub", "čaj", "cukr", "chata", "hrad", "ahoj", "Cukr"}) {
    Package p = MakePackage(name, "1", kTypeMap, {"g"});
    // Replaces the builder's "name version" text, so that the bare word is what gets sorted.
    p.translation = name;
    packages.push_back(p);
  }
  ASSERT_EQ(db.UpdateDatabase({MakeGroup("g")}, packages), 0);
  // The query names no collation, so the order comes from the column's own declaration and the
  // function registered on this connection.
  const auto order = testing::RawDb::QueryRows(db.Handle(), "SELECT translation FROM lmv_packages ORDER BY translation");
  EXPECT_EQ(order, (std::vector<std::string>{"ahoj", "cukr", "Cukr", "čaj", "dub", "hrad", "chata"}));

  // Without a language the order is that of the UTF-16 code units.
  PackageDatabase plain;
  // Closes the first connection before the same folder is opened again; the stored rows stay and
  // only the language differs.
  db.Close();
  ASSERT_EQ(plain.Init(folder.Path().c_str(), nullptr), 0);
  // 'C' is 0x43 and sorts before 'a' at 0x61, while 'č' is U+010D and comes after the ASCII
  // letters. "chata" falls before "cukr" because 'h' is less than 'u'.
  EXPECT_EQ(testing::RawDb::QueryRows(plain.Handle(), "SELECT translation FROM lmv_packages ORDER BY translation"),
            (std::vector<std::string>{"Cukr", "ahoj", "chata", "cukr", "dub", "hrad", "čaj"}));
}

TEST(PackageDatabaseCollationTest, UnknownLanguageGivesNoLocale) {
  // Null is the answer for a language without a locale, which the Czech test relies on for its
  // skip.
  EXPECT_EQ(MakeCollationLocale("klingon"), nullptr);
  EXPECT_EQ(MakeCollationLocale(""), nullptr);
}

} // namespace
} // namespace updaterlib
