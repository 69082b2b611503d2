/*
 * Exercises the process-wide storage selection, which is either a card drive on the PC or a mount
 * point on the handheld, and the refresh that rereads its sizes. Each record starts with sentinel
 * sizes, so a refresh that found its storage can be told from one that left the record alone. The
 * selection outlives a test, so it is reset during teardown before the device fixture goes away.
 */
#include <filesystem>

#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/agentclient/tests/AgentFixture.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// Stands for "not refreshed": a total or free size still at 7 after a refresh shows that the
// record was not touched.
constexpr uint64_t kSentinel = 7;

class SelectedStorageTest : public AgentFixture {
protected:
  // Selecting an empty drive also turns the target back to the PC. The mount point is assigned
  // directly because SelectMountPoint would make the device the target again.
  void TearDown() override {
    SelectLogicalDrive(LogicalDrive());
    SelectedMountPoint = MountPoint();
    AgentFixture::TearDown();
  }

  static MountPoint PointNamed(const char* name) {
    MountPoint point;
    point.name = name;
    point.total = kSentinel;
    point.free = kSentinel;
    return point;
  }

  static LogicalDrive DriveAt(const std::string& path) {
    LogicalDrive drive;
    drive.letter = path.c_str();
    drive.root = (path + "/").c_str();
    drive.total = kSentinel;
    drive.free = kSentinel;
    return drive;
  }
};

TEST_F(SelectedStorageTest, SelectionSetsTargetAndRoot) {
  SelectMountPoint(PointNamed("\\SD Card\\"));
  EXPECT_TRUE(TargetIsDevice);
  EXPECT_EQ(SelectedStorageRoot(), "\\SD Card\\");
  SelectLogicalDrive(DriveAt("/media/card"));
  EXPECT_FALSE(TargetIsDevice);
  EXPECT_EQ(SelectedStorageRoot(), "/media/card/");
  // Choosing a drive does not clear the mount point chosen earlier; TargetIsDevice decides which
  // of the two supplies the root.
  EXPECT_EQ(SelectedMountPoint.name, "\\SD Card\\");
}

TEST_F(SelectedStorageTest, CardDrivesComeFromCardRoots) {
  const std::string first = temp / "cardA";
  const std::string second = temp / "cardB";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  // The roots are separated by colons. The third folder is never created, so it must not appear
  // among the drives.
  env.Set("LMV_CARD_ROOTS", (first + ":" + second + ":" + (temp / "absent")).c_str());

  std::vector<LogicalDrive> drives;
  for (const LogicalDrive& drive : ListCardDrives()) {
    // The machine running the test may have card drives of its own, so only those whose path
    // starts with the temporary folder are counted.
    if (std::string(drive.letter.c_str()).rfind(temp.Path(), 0) == 0) {
      drives.push_back(drive);
    }
  }
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, first.c_str());
  EXPECT_EQ(drives[0].root, (first + "/").c_str());
  EXPECT_EQ(drives[1].letter, second.c_str());
  EXPECT_GT(drives[1].total, 0u);
  EXPECT_EQ(drives[1].kind, 1);
}

TEST_F(SelectedStorageTest, CardRefreshUpdatesOnlyTheSelectedDrive) {
  const std::string first = temp / "cardA";
  const std::string second = temp / "cardB";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  env.Set("LMV_CARD_ROOTS", (first + ":" + second).c_str());

  SelectLogicalDrive(DriveAt(second));
  RefreshSelectedStorage();
  // The real size depends on the disk that holds the temporary folder, so the test can only
  // require that it is no longer the sentinel.
  EXPECT_GT(SelectedLogicalDrive.total, kSentinel);
  EXPECT_EQ(SelectedLogicalDrive.letter, second.c_str());
  EXPECT_EQ(SelectedStorageRoot(), (second + "/").c_str());

  // A card no longer in the reader, and no card chosen: nothing changes.
  for (const std::string& path : {temp / "gone", std::string()}) {
    // For the empty path DriveAt still yields the root "/", which exists, so this case also shows
    // that a root alone is not enough for a refresh.
    LogicalDrive drive = DriveAt(path);
    if (path.empty()) {
      drive.letter = "";
    }
    SelectLogicalDrive(drive);
    RefreshSelectedStorage();
    EXPECT_EQ(SelectedLogicalDrive.total, kSentinel);
    EXPECT_EQ(SelectedLogicalDrive.free, kSentinel);
  }
}

TEST_F(SelectedStorageTest, DeviceRefreshFindsTheStorageByName) {
  std::filesystem::create_directories(OnDevice("Storage Card"));
  std::filesystem::create_directories(OnDevice("SD Card"));
  // These 2 MiB count as used space on the 16 MiB card, which gives the 14 MiB free expected
  // below.
  temp.Write("device/SD Card/map.bin", std::string(2 * kMiB, 'm'));
  // The agent reports the selected card second.
  Control("Cards=Storage Card:8M, SD Card:16M\n");
  SelectMountPoint(PointNamed("\\SD Card\\"));
  // The test neither connects nor deploys, so the agent found on the device afterwards was put
  // there by the refresh.
  RefreshSelectedStorage();
  EXPECT_EQ(SelectedMountPoint.total, 16 * kMiB);
  EXPECT_EQ(SelectedMountPoint.free, 14 * kMiB);
  EXPECT_EQ(SelectedMountPoint.name, "\\SD Card\\");
  EXPECT_TRUE(ReadBytes(OnDevice("lmv_agent.exe")) == BuiltProgram("LMV_AGENT_BINARY"));

  // A name the agent does not report leaves the newly selected record with its sentinel sizes.
  SelectMountPoint(PointNamed("\\Gone\\"));
  RefreshSelectedStorage();
  EXPECT_EQ(SelectedMountPoint.total, kSentinel);
}

TEST_F(SelectedStorageTest, DeviceRefreshWithoutHandheldChangesNothing) {
  Control("Attached=0\n");
  // With no prompt installed, EnsureDeviceConnection gives up after its second failed attempt
  // instead of waiting for an answer.
  SetDevicePrompt(nullptr);  // every question answered No
  SelectMountPoint(PointNamed("\\"));
  RefreshSelectedStorage();
  EXPECT_EQ(SelectedMountPoint.total, kSentinel);
  EXPECT_EQ(SelectedMountPoint.free, kSentinel);
  EXPECT_FALSE(ExistsOnDevice("lmv_agent.exe"));
}

} // namespace
