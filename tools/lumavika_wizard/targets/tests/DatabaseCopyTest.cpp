// The database copies of both factories against the emulated handheld (the
// real librapi.so) and a card folder: missing databases, interrupted
// replacements, and the handheld's rename that never replaces.
#include <filesystem>

#include "ostrellib/files/FileSystem.h"
#include "ostrellib/sqlite/Connection.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"
#include "tools/lumavika_wizard/targets/RapiPackageTransactionFactory.h"
#include "tools/lumavika_wizard/targets/SDPackageTransactionFactory.h"

namespace {

using Copy = WizardPackageTransactionFactory::DatabaseCopy;

class DatabaseCopyTest : public DeviceFixture {
protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    std::filesystem::create_directories(temp / "program");
    programPath = temp / "program/lmv_wizard";
    SetProgramPathForTesting(programPath.c_str());
    GetProgramDirectory();
    env.Set("XDG_CONFIG_HOME", (temp / "config").c_str());
    ResetTempDataFolderForTesting();
    working = GetTempDataFolder();
  }
  void TearDown() override {
    SelectLogicalDrive(LogicalDrive());
    SelectedMountPoint = MountPoint();
    SetProgramPathForTesting(nullptr);
    GetProgramDirectory();
    ResetTempDataFolderForTesting();
    DeviceFixture::TearDown();
  }
  void ChooseHandheld() {
    MountPoint root;
    root.name = "\\";
    SelectMountPoint(root);
  }
  void ChooseCard() {
    LogicalDrive drive;
    drive.letter = (temp / "card").c_str();
    drive.root = (temp / "card/").c_str();
    std::filesystem::create_directories(temp / "card");
    SelectLogicalDrive(drive);
  }

  // The bytes of a small SQLite database that holds the marker text.
  std::string Database(const std::string& marker) {
    const std::string path = temp / ("db-" + std::to_string(++databases));
    {
      ostrellib::sqlite::Connection db;
      EXPECT_TRUE(db.Open(path.c_str()));
      EXPECT_TRUE(db.ExecuteNonQuery(("CREATE TABLE marker (text); INSERT INTO marker VALUES ('" + marker + "')").c_str()));
    }
    return TempFolder::Read(path);
  }

  std::string programPath;
  std::string working;
  int databases = 0;
};

TEST_F(DatabaseCopyTest, HandheldWithoutDatabaseLeavesAnEmptyWorkingCopy) {
  ChooseHandheld();
  temp.Write("program/inst_data/packages", "stale");
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_FALSE(factory.CopyDBtoTmp());
  EXPECT_EQ(factory.DatabaseCopyResult(), Copy::kNotFound);
  EXPECT_EQ(TempFolder::Read(working + "packages"), "");
  EXPECT_TRUE(factory.MayWriteDatabaseBack());
}

TEST_F(DatabaseCopyTest, CardWithoutDatabaseLeavesNoWorkingCopy) {
  ChooseCard();
  temp.Write("program/inst_data/packages", "stale");
  SDPackageTransactionFactory factory(working.c_str());
  EXPECT_TRUE(factory.PrepareTarget());
  EXPECT_FALSE(factory.CopyDBtoTmp());
  EXPECT_EQ(factory.DatabaseCopyResult(), Copy::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(working + "packages"));
}

TEST_F(DatabaseCopyTest, InterruptedReplacementIsReadFromTheCompleteCopy) {
  ChooseHandheld();
  const std::string complete = Database("complete database");
  temp.Write("device/Lumavika/packages.new", complete);
  temp.Write("device/Lumavika/packages.tmp", "half a data");
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_TRUE(factory.CopyDBtoTmp());
  EXPECT_EQ(TempFolder::Read(working + "packages"), complete);

  const std::string newer = Database("new database");
  temp.Write("program/inst_data/packages", newer);
  ASSERT_TRUE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(OnDevice("Lumavika/packages")), newer);
  EXPECT_TRUE(IsReadOnlyOnDevice("Lumavika/packages"));
  EXPECT_FALSE(std::filesystem::exists(OnDevice("Lumavika/packages.new")));
  EXPECT_FALSE(std::filesystem::exists(OnDevice("Lumavika/packages.tmp")));
}

TEST_F(DatabaseCopyTest, DatabaseNotReadIsNotWrittenBack) {
  ChooseHandheld();
  temp.Write("device/Lumavika/packages", "installed records");
  Control("FailOpen=\\Lumavika\\packages\n");
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_FALSE(factory.CopyDBtoTmp());
  EXPECT_EQ(factory.DatabaseCopyResult(), Copy::kFailed);
  EXPECT_FALSE(std::filesystem::exists(working + "packages"));
  temp.Write("program/inst_data/packages", "empty database");
  EXPECT_FALSE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(OnDevice("Lumavika/packages")), "installed records");
}

TEST_F(DatabaseCopyTest, CardDatabaseAndPackageDatAreReplacedWhole) {
  ChooseCard();
  const std::string old = Database("old");
  temp.Write("card/Lumavika/packages", old);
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
  std::filesystem::create_directories(temp / "card/Lumavika/package.dat");
  temp.Write("program/inst_data/packages", Database("newer"));
  EXPECT_FALSE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(temp / "card/Lumavika/packages"), newer);
}

TEST_F(DatabaseCopyTest, PrepareTargetTwiceReplacesTheConnection) {
  ChooseHandheld();
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  const std::shared_ptr<RapiConnector> first = factory.Connector();
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_NE(factory.Connector(), first);
  EXPECT_TRUE(first->connected);
}

TEST_F(DatabaseCopyTest, HandheldRenameNeverReplaces) {
  ASSERT_TRUE(connector.Connect());
  temp.Write("device/a.txt", "a");
  temp.Write("device/b.txt", "b");
  EXPECT_FALSE(rapicall::CeMoveFile(u"\\a.txt", u"\\b.txt"));
  EXPECT_EQ(rapicall::CeGetLastError(), 183u);
  EXPECT_FALSE(rapicall::CeMoveFile(u"\\missing.txt", u"\\c.txt"));
  EXPECT_EQ(rapicall::CeGetLastError(), 2u);
  EXPECT_TRUE(rapicall::CeMoveFile(u"\\a.txt", u"\\c.txt"));
  EXPECT_EQ(TempFolder::Read(OnDevice("c.txt")), "a");
  EXPECT_FALSE(std::filesystem::exists(OnDevice("a.txt")));
}

} // namespace
