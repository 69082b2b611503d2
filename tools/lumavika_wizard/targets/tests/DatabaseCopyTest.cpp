// The database copies of both factories against the emulated handheld (the
// real librapi.so) and a card folder: missing databases, interrupted
// replacements, and the handheld's rename that never replaces.
#include <sqlite3.h>

#include <filesystem>
#include <map>

#include "ostrellib/files/FileSystem.h"
#include "tests/support/ProgramEnvironment.h"
#include "ostrellib/sqlite/Connection.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"
#include "tools/lumavika_wizard/targets/RapiPackageTransactionFactory.h"
#include "tools/lumavika_wizard/targets/SDPackageTransactionFactory.h"
#include "ostrellib/localization/LocalizationConfig.h"
#include "updaterlib/PackageDatabase.h"

namespace {

using Copy = WizardPackageTransactionFactory::DatabaseCopy;
using lmv::testing::ProgramEnvironment;

// Gives each test a program folder, a working folder and a choice of target inside the temporary
// folder. The handheld's files lie under "device/" and the card's under "card/", so a test can
// plant and read target files directly, past the factories.
class DatabaseCopyTest : public DeviceFixture {
protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    std::filesystem::create_directories(temp / "program");
    programPath = temp / "program/lmv_wizard";
    // The program path has to be set before the working folder is asked for: the tests write
    // "program/inst_data/packages" and read working + "packages" as one and the same file.
    program.SetProgramPath(programPath);
    program.SetUserConfigFolder(temp / "config");
    working = GetTempDataFolder();
  }
  void TearDown() override {
    // The chosen drive and mount point outlive the fixture object, so both are reset here;
    // otherwise the next test would start with this test's target.
    SelectLogicalDrive(LogicalDrive());
    SelectedMountPoint = MountPoint();
    DeviceFixture::TearDown();
  }
  void ChooseHandheld() {
    // With the root as mount point the product folder is "\Lumavika" on the handheld, which the
    // tests reach as "device/Lumavika".
    MountPoint root;
    root.name = "\\";
    SelectMountPoint(root);
  }
  void ChooseCard() {
    LogicalDrive drive;
    // The letter carries no trailing slash and the root does. The card's product folder then comes
    // out as "card/Lumavika".
    drive.letter = (temp / "card").c_str();
    drive.root = (temp / "card/").c_str();
    std::filesystem::create_directories(temp / "card");
    SelectLogicalDrive(drive);
  }

  ProgramEnvironment program;

  // The bytes of a small SQLite database that holds the marker text.
  std::string Database(const std::string& marker) {
    // The counter gives every database a file of its own, so a second call in the same test does
    // not open the first one's file and fail on CREATE TABLE. The inner block below ends the
    // connection before the bytes are read.
    const std::string path = temp / ("db-" + std::to_string(++databases));
    {
      ostrellib::sqlite::Connection db;
      EXPECT_TRUE(db.Open(path.c_str()));
      EXPECT_TRUE(db.ExecuteNonQuery(("CREATE TABLE marker (text); INSERT INTO marker VALUES ('" + marker + "')").c_str()));
    }
    return TempFolder::Read(path);
  }

  // A package database as a target holds it: each package (name, its files
  // with their sizes, its status), the package's size the sum of its files'.
  struct Listed {
    std::string name;
    std::vector<std::pair<std::string, size_t>> files;
    int32_t status;
  };
  // Builds the file with PackageDatabase itself, so that its tables are the real ones, and then
  // sets modes and statuses by SQL. Returns the path of the finished file. Each call uses a new
  // folder, numbered by the same counter as Database.
  std::string PackageDatabaseOf(const std::vector<Listed>& listed) {
    class English : public ostrellib::localization::LocalizationConfig {
    public:
      const char* GetLanguageId() const override { return "1033"; }
      const char* GetLanguageName() const override { return "english"; }
    } english;
    const std::string folder = temp / ("built-" + std::to_string(++databases));
    std::filesystem::create_directories(folder);
    std::vector<updaterlib::Package> packages;
    for (const Listed& entry : listed) {
      updaterlib::Package package(entry.name, "1", updaterlib::kTypeMap, false);
      package.translation = entry.name;
      package.group_names = {"maps"};
      // Only the sum of the sizes is handed on, as the package's size: files of 10 and 5 bytes
      // give 15. Every file gets the same digest, whatever the test later writes as its content.
      for (const auto& [path, size] : entry.files) {
        updaterlib::PackageFile file;
        file.file_path = path;
        file.target_dir = "Maps";
        file.SetMd5FromHex("0123456789abcdef0123456789abcdef");
        file.source_path = "http://127.0.0.1/" + path;
        package.files.push_back(file);
        package.size += static_cast<uint32_t>(size);
      }
      packages.push_back(package);
    }
    {
      updaterlib::PackageDatabase db;
      EXPECT_EQ(db.Init(folder.c_str(), &english), 0);
      updaterlib::Group group("maps");
      EXPECT_EQ(db.UpdateDatabase({group}, packages), 0);
    }
    // Every file gets mode 5, also those of packages with another status, so that a mode of 1 read
    // later must come from the check under test.
    Sql(folder + "/packages", "UPDATE lmv_package_files SET mode = 5");
    for (const Listed& entry : listed) {
      Sql(folder + "/packages",
          "UPDATE lmv_packages SET status = " + std::to_string(entry.status) + " WHERE name = '" + entry.name + "'");
    }
    return folder + "/packages";
  }
  // Returns void because ASSERT_EQ needs that; a failed open leaves this helper only, and the
  // calling test goes on.
  static void Sql(const std::string& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  // "name:status/modes" of every package in the database.
  static std::map<std::string, std::string> Statuses(const std::string& database) {
    // The value joins the package's status and the modes of its files: status 4 with two files of
    // mode 5 reads "4/55". The inner join drops a package without files, and at() would then throw
    // for its name.
    std::map<std::string, std::string> statuses;
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT p.name, p.status, group_concat(f.mode, '') FROM lmv_packages p"
                       " JOIN lmv_package_files f ON f.pkgid = p.id GROUP BY p.id",
                       -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      // SQLite owns the column texts only until the next step, so they are copied into strings
      // here.
      statuses[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] =
          std::to_string(sqlite3_column_int(rows, 1)) + "/" + reinterpret_cast<const char*>(sqlite3_column_text(rows, 2));
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return statuses;
  }

  std::string programPath;
  std::string working;
  int databases = 0;
};

TEST_F(DatabaseCopyTest, AnEmptyOrForeignTargetDatabaseSaysNothingAndIsLeftAsItIs) {
  // Runs four cases, each content on each target, in one fixture: the temporary folder is not
  // emptied between them, and each case overwrites the file it needs.
  for (const std::string& content : {std::string(), std::string("a text, not a database")}) {
    for (const bool handheld : {true, false}) {
      SCOPED_TRACE(std::string(handheld ? "handheld" : "card") + ", " + std::to_string(content.size()) + " bytes");
      if (handheld) {
        ChooseHandheld();
        temp.Write("device/Lumavika/packages", content);
      } else {
        ChooseCard();
        temp.Write("card/Lumavika/packages", content);
      }
      std::unique_ptr<WizardPackageTransactionFactory> factory;
      if (handheld) {
        auto device = std::make_unique<RapiPackageTransactionFactory>(working.c_str());
        ASSERT_TRUE(device->PrepareTarget());
        factory = std::move(device);
      } else {
        factory = std::make_unique<SDPackageTransactionFactory>(working.c_str());
      }
      EXPECT_FALSE(factory->CopyDBtoTmp());
      EXPECT_EQ(factory->DatabaseCopyResult(), Copy::kFailed);
      // A valid database is put into the working folder on purpose. The refusal that follows then
      // rests on the remembered kFailed and not on a missing working copy.
      temp.Write("program/inst_data/packages", Database("a new, empty record"));
      EXPECT_FALSE(factory->CopyDBtoTarget());
      EXPECT_EQ(TempFolder::Read(handheld ? OnDevice("Lumavika/packages") : temp / "card/Lumavika/packages"), content);
    }
  }
}

TEST_F(DatabaseCopyTest, AnInstalledPackageWhoseFilesAreNotAllThereIsShownNotInstalled) {
  ChooseCard();
  // Only "whole" finds all its files at full size. "missing" has 2 of its 9 bytes because c.lmm is
  // not written, "short" has 3 of 9, and "absent" starts with status 1 and has no file on the
  // card.
  const std::string database = PackageDatabaseOf({{"whole", {{"a.lmm", 10}, {"b.lmm", 5}}, 4},
                                                   {"missing", {{"c.lmm", 7}, {"e.lmm", 2}}, 4},
                                                   {"short", {{"d.lmm", 9}}, 4},
                                                   {"hostile", {{"h.lmm", 4}}, 4},
                                                   {"absent", {{"x.lmm", 4}}, 1}});
  // The hostile one also lists a file outside the product folder.
  Sql(database,
      "INSERT INTO lmv_package_files (pkgid, file_path, md5, target_dir, source_path, mode) SELECT id, "
      "'../../outside.txt', '0123456789abcdef0123456789abcdef', '', 'x', 5 FROM lmv_packages WHERE name = 'hostile'");
  // The product folder is made first because copy_file does not create folders.
  std::filesystem::create_directories(temp / "card/Lumavika");
  std::filesystem::copy_file(database, temp / "card/Lumavika/packages");
  temp.Write("card/Lumavika/Maps/a.lmm", std::string(10, 'a'));
  temp.Write("card/Lumavika/Maps/b.lmm", std::string(5, 'b'));
  temp.Write("card/Lumavika/Maps/e.lmm", std::string(2, 'e'));
  temp.Write("card/Lumavika/Maps/d.lmm", std::string(3, 'd'));  // cut short
  temp.Write("card/Lumavika/Maps/h.lmm", std::string(4, 'h'));
  // From card/Lumavika the path "../../outside.txt" leads to this file. It does exist, so its
  // absence cannot be the reason why "hostile" loses its status.
  temp.Write("outside.txt", std::string(8, 'o'));

  SDPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.CopyDBtoTmp());
  const auto statuses = Statuses(working + "packages");
  // A package that fails the check drops to status 1 and all its files to mode 1, also those that
  // are there, such as e.lmm. "absent" keeps "1/5", which shows that the check leaves a package
  // alone that did not have status 4.
  EXPECT_EQ(statuses.at("whole"), "4/55");
  EXPECT_EQ(statuses.at("missing"), "1/11");
  EXPECT_EQ(statuses.at("short"), "1/1");
  EXPECT_EQ(statuses.at("hostile"), "1/11");
  EXPECT_EQ(statuses.at("absent"), "1/5");
  // The file outside the product folder must come through the check unchanged.
  EXPECT_EQ(TempFolder::Read(temp / "outside.txt"), std::string(8, 'o'));
}

TEST_F(DatabaseCopyTest, AnInstalledPackageMissingOnTheHandheldIsShownNotInstalled) {
  ChooseHandheld();
  const std::string database = PackageDatabaseOf({{"there", {{"a.lmm", 3}}, 4}, {"gone", {{"g.lmm", 3}}, 4}});
  // The database is planted as plain bytes in the emulated device's folder; the factory then has
  // to fetch it over the connection that PrepareTarget opens.
  temp.Write("device/Lumavika/packages", TempFolder::Read(database));
  temp.Write("device/Lumavika/Maps/a.lmm", "aaa");
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  ASSERT_TRUE(factory.CopyDBtoTmp());
  const auto statuses = Statuses(working + "packages");
  EXPECT_EQ(statuses.at("there"), "4/5");
  EXPECT_EQ(statuses.at("gone"), "1/1");
}

TEST_F(DatabaseCopyTest, HandheldWithoutDatabaseLeavesAnEmptyWorkingCopy) {
  ChooseHandheld();
  // The leftover of an earlier run. It must be gone afterwards, or its records would pass for the
  // handheld's.
  temp.Write("program/inst_data/packages", "stale");
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_FALSE(factory.CopyDBtoTmp());
  EXPECT_EQ(factory.DatabaseCopyResult(), Copy::kNotFound);
  EXPECT_EQ(TempFolder::Read(working + "packages"), "");
  // CopyDBtoTmp returned false, yet writing back is allowed: kNotFound means there are no records
  // on the target to lose.
  EXPECT_TRUE(factory.MayWriteDatabaseBack());
}

TEST_F(DatabaseCopyTest, CardWithoutDatabaseLeavesNoWorkingCopy) {
  ChooseCard();
  temp.Write("program/inst_data/packages", "stale");
  SDPackageTransactionFactory factory(working.c_str());
  EXPECT_TRUE(factory.PrepareTarget());
  EXPECT_FALSE(factory.CopyDBtoTmp());
  EXPECT_EQ(factory.DatabaseCopyResult(), Copy::kNotFound);
  // Unlike on the handheld, copying a missing file creates nothing on the card, so the stale copy
  // is deleted and none takes its place.
  EXPECT_FALSE(std::filesystem::exists(working + "packages"));
}

TEST_F(DatabaseCopyTest, InterruptedReplacementIsReadFromTheCompleteCopy) {
  ChooseHandheld();
  // The state between two renames: "packages" is already gone, the whole new copy waits as ".new",
  // and a ".tmp" is cut short. The fetch must take the ".new" file and ignore the other.
  const std::string complete = Database("complete database");
  temp.Write("device/Lumavika/packages.new", complete);
  temp.Write("device/Lumavika/packages.tmp", "half a data");
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_TRUE(factory.CopyDBtoTmp());
  // The bytes match exactly, so the check accepts a database that holds only the marker table and
  // leaves it unaltered.
  EXPECT_EQ(TempFolder::Read(working + "packages"), complete);

  const std::string newer = Database("new database");
  temp.Write("program/inst_data/packages", newer);
  ASSERT_TRUE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(OnDevice("Lumavika/packages")), newer);
  // The file ends read-only like other installed files, and neither temporary name stays behind
  // after a finished replacement.
  EXPECT_TRUE(IsReadOnlyOnDevice("Lumavika/packages"));
  EXPECT_FALSE(std::filesystem::exists(OnDevice("Lumavika/packages.new")));
  EXPECT_FALSE(std::filesystem::exists(OnDevice("Lumavika/packages.tmp")));
}

TEST_F(DatabaseCopyTest, DatabaseNotReadIsNotWrittenBack) {
  ChooseHandheld();
  temp.Write("device/Lumavika/packages", "installed records");
  // The emulated handheld now refuses to open the database although it is there. This has to come
  // out as kFailed, since kNotFound would allow the records to be overwritten.
  Control("FailOpen=\\Lumavika\\packages\n");
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_FALSE(factory.CopyDBtoTmp());
  EXPECT_EQ(factory.DatabaseCopyResult(), Copy::kFailed);
  EXPECT_FALSE(std::filesystem::exists(working + "packages"));
  // With a working file in place again, only the result of the failed fetch can stop the copy
  // back.
  temp.Write("program/inst_data/packages", "empty database");
  EXPECT_FALSE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(OnDevice("Lumavika/packages")), "installed records");
}

TEST_F(DatabaseCopyTest, CardDatabaseAndPackageDatAreReplacedWhole) {
  ChooseCard();
  const std::string old = Database("old");
  temp.Write("card/Lumavika/packages", old);
  // Lies beside the program, which is where CopyDBtoTarget looks for it.
  temp.Write("program/package.dat", "dat");
  SDPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.CopyDBtoTmp());
  EXPECT_EQ(TempFolder::Read(working + "packages"), old);
  const std::string newer = Database("new");
  temp.Write("program/inst_data/packages", newer);
  ASSERT_TRUE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(temp / "card/Lumavika/packages"), newer);
  EXPECT_EQ(TempFolder::Read(temp / "card/Lumavika/package.dat"), "dat");
  EXPECT_FALSE(std::filesystem::exists(temp / "card/Lumavika/packages.tmp"));

  // package.dat cannot be written: the card factory stops there.
  std::filesystem::remove(temp / "card/Lumavika/package.dat");
  // A folder under the file's name makes the replacement of package.dat fail, while the database
  // itself could still be written.
  std::filesystem::create_directories(temp / "card/Lumavika/package.dat");
  temp.Write("program/inst_data/packages", Database("newer"));
  EXPECT_FALSE(factory.CopyDBtoTarget());
  // The variable newer holds the database marked "new" from the first copy back. The one marked
  // "newer" stays in the working folder, because the card factory stops before it reaches the
  // database.
  EXPECT_EQ(TempFolder::Read(temp / "card/Lumavika/packages"), newer);
}

TEST_F(DatabaseCopyTest, PrepareTargetTwiceReplacesTheConnection) {
  ChooseHandheld();
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  // Holding the first connector keeps it alive, so the second cannot get the same address and the
  // comparison below is meaningful.
  const std::shared_ptr<RapiConnector> first = factory.Connector();
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_NE(factory.Connector(), first);
  // Preparing again does not disconnect the earlier connection for someone who still holds it.
  EXPECT_TRUE(first->connected);
}

TEST_F(DatabaseCopyTest, HandheldRenameNeverReplaces) {
  // Works on the Remote API calls directly, without a factory, so the test has to open the
  // connection itself.
  ASSERT_TRUE(connector.Connect());
  temp.Write("device/a.txt", "a");
  temp.Write("device/b.txt", "b");
  EXPECT_FALSE(rapicall::CeMoveFile(u"\\a.txt", u"\\b.txt"));
  // 183 is the Windows code ERROR_ALREADY_EXISTS, and the 2 further down is ERROR_FILE_NOT_FOUND.
  // Because a rename onto an existing name fails, replacing a file on the handheld takes a delete
  // before the last rename, which is why a complete copy is kept under another name meanwhile.
  EXPECT_EQ(rapicall::CeGetLastError(), 183u);
  EXPECT_FALSE(rapicall::CeMoveFile(u"\\missing.txt", u"\\c.txt"));
  EXPECT_EQ(rapicall::CeGetLastError(), 2u);
  EXPECT_TRUE(rapicall::CeMoveFile(u"\\a.txt", u"\\c.txt"));
  EXPECT_EQ(TempFolder::Read(OnDevice("c.txt")), "a");
  EXPECT_FALSE(std::filesystem::exists(OnDevice("a.txt")));
}

} // namespace
