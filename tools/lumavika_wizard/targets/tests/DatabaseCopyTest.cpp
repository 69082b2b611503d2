// The database copies of both factories against the emulated handheld (the
// real librapi.so) and a card folder: missing databases, interrupted
// replacements, and the handheld's rename that never replaces.
#include <filesystem>

#include "ostrellib/files/FileSystem.h"
#include "tests/support/ProgramEnvironment.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"
#include "tools/lumavika_wizard/targets/RapiPackageTransactionFactory.h"
#include "tools/lumavika_wizard/targets/SDPackageTransactionFactory.h"

namespace {

using Copy = WizardPackageTransactionFactory::DatabaseCopy;
using lmv::testing::ProgramEnvironment;

class DatabaseCopyTest : public DeviceFixture {
protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    std::filesystem::create_directories(temp / "program");
    programPath = temp / "program/lmv_wizard";
    program.SetProgramPath(programPath);
    program.SetUserConfigFolder(temp / "config");
    working = GetTempDataFolder();
  }
  void TearDown() override {
    SelectLogicalDrive(LogicalDrive());
    SelectedMountPoint = MountPoint();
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

  ProgramEnvironment program;
  std::string programPath;
  std::string working;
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
  temp.Write("device/Lumavika/packages.new", "complete database");
  temp.Write("device/Lumavika/packages.tmp", "half a data");
  RapiPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.PrepareTarget());
  EXPECT_TRUE(factory.CopyDBtoTmp());
  EXPECT_EQ(TempFolder::Read(working + "packages"), "complete database");

  temp.Write("program/inst_data/packages", "new database");
  ASSERT_TRUE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(OnDevice("Lumavika/packages")), "new database");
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
  temp.Write("card/Lumavika/packages", "old");
  temp.Write("program/package.dat", "dat");
  SDPackageTransactionFactory factory(working.c_str());
  ASSERT_TRUE(factory.CopyDBtoTmp());
  EXPECT_EQ(TempFolder::Read(working + "packages"), "old");
  temp.Write("program/inst_data/packages", "new");
  ASSERT_TRUE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(temp / "card/Lumavika/packages"), "new");
  EXPECT_EQ(TempFolder::Read(temp / "card/Lumavika/package.dat"), "dat");
  EXPECT_FALSE(std::filesystem::exists(temp / "card/Lumavika/packages.tmp"));

  // package.dat cannot be written: the card factory stops there.
  std::filesystem::remove(temp / "card/Lumavika/package.dat");
  std::filesystem::create_directories(temp / "card/Lumavika/package.dat");
  temp.Write("program/inst_data/packages", "newer");
  EXPECT_FALSE(factory.CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(temp / "card/Lumavika/packages"), "new");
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
