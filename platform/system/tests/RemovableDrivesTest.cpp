/*
 * Tests the search for removable drives without real hardware. FakeSysfs builds a small sysfs tree
 * in a temporary folder, and made-up mountinfo text refers to its devices by major:minor number.
 * The tests go from parsing the mount lines, over the decision whether a device is removable, to
 * the full listing that joins both with the card root folders. The last test alone runs the
 * listing against the real system.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/system/FileApi.h"
#include "platform/system/RemovableDrives.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::RemovableDrive;
using lmv::testing::EnvironmentGuard;
using lmv::testing::TempFolder;

// A sysfs tree with a USB card reader (sdb, removable), a USB hard disk (sdc,
// not removable), an internal disk (sda), a CD drive (sr0, removable but not
// on USB) and a built-in SD slot (mmcblk0, whose flag says 0).
class FakeSysfs {
public:
  explicit FakeSysfs(const TempFolder& temp) : root_(temp / "sys") {
    Disk("8:16", "devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/target6:0:0/6:0:0:0/block/sdb", "1");
    Partition("8:17", "devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/target6:0:0/6:0:0:0/block/sdb", "sdb1");
    Disk("8:32", "devices/pci0000:00/0000:00:14.0/usb2/2-1/host7/target7:0:0/7:0:0:0/block/sdc", "0");
    Partition("8:33", "devices/pci0000:00/0000:00:14.0/usb2/2-1/host7/target7:0:0/7:0:0:0/block/sdc", "sdc1");
    Disk("8:0", "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0");
    Partition("8:1", "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "sda1");
    Disk("11:0", "devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "1");
    Disk("179:0", "devices/platform/mmc0/mmc_host/mmc0/mmc0:0001/block/mmcblk0", "0");
    Partition("179:1", "devices/platform/mmc0/mmc_host/mmc0/mmc0:0001/block/mmcblk0", "mmcblk0p1");
  }
  const std::string& Root() const { return root_; }

private:
  // Writes the removable flag of a whole disk, with a newline behind the digit as in the real
  // sysfs.
  void Disk(const std::string& device, const std::string& path, const std::string& removable) {
    fs::create_directories(root_ + "/" + path);
    std::ofstream(root_ + "/" + path + "/removable") << removable << "\n";
    Link(device, path);
  }
  // A partition gets no removable flag of its own, so the answer for 8:17 has to be found at its
  // parent disk, sdb.
  void Partition(const std::string& device, const std::string& disk, const std::string& name) {
    const std::string path = disk + "/" + name;
    fs::create_directories(root_ + "/" + path);
    std::ofstream(root_ + "/" + path + "/partition") << "1\n";
    Link(device, path);
  }
  void Link(const std::string& device, const std::string& path) {
    fs::create_directories(root_ + "/dev/block");
    // The link target is relative to dev/block, so "../../" leads back to the root of the tree;
    // the device path behind it is where "usb1" or "mmc0" can be seen.
    fs::create_symlink("../../" + path, root_ + "/dev/block/" + device);
  }
  std::string root_;
};

TEST(RemovableDrives, ParsesMountInfoWithEscapedPaths) {
  const auto entries = platform::ParseMountInfo(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "95 22 8:17 / /media/user/MY\\040CARD rw,nosuid - vfat /dev/sdb1 rw\n"
      "broken line\n");
  // The malformed third line is skipped without spoiling the two before it, and the octal escape
  // \040 becomes a space.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].device, "8:1");
  EXPECT_EQ(entries[0].mountPoint, "/");
  EXPECT_EQ(entries[1].device, "8:17");
  EXPECT_EQ(entries[1].mountPoint, "/media/user/MY CARD");
}

TEST(RemovableDrives, RemovableMeansAUsbDeviceFlaggedRemovableOrAnSdCard) {
  TempFolder temp;
  FakeSysfs sys(temp);
  // The flag alone does not decide: 11:0 has flag 1 but is not on USB, while 179:0 has flag 0 but
  // is an SD card. 9:9 has no link in the tree, and "../8:1" and the empty text are no device
  // numbers; these give false.
  struct Case {
    const char* device;
    bool removable;
  } cases[] = {{"8:16", true},  {"8:17", true},  {"8:32", false}, {"8:33", false}, {"8:0", false},
               {"8:1", false},  {"11:0", false}, {"179:0", true}, {"179:1", true}, {"9:9", false},
               {"../8:1", false}, {"", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IsRemovableBlockDevice(sys.Root(), c.device), c.removable) << c.device;
  }
}

TEST(RemovableDrives, ListsRemovableMountsThenCardRootsWithTheirSpace) {
  TempFolder temp;
  FakeSysfs sys(temp);
  fs::create_directories(temp / "media/CARD A");
  fs::create_directories(temp / "media/disk");
  fs::create_directories(temp / "cards/one");
  fs::create_directories(temp / "cards/two");
  std::ofstream(temp / "cards/file") << "not a folder";
  // Only the 8:17 mount should be listed: 8:1 and 8:33 are not removable, and the mount folder of
  // 179:1 was never created.
  const std::string mountInfo =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "95 22 8:17 / " + temp.Path() + "/media/CARD\\040A rw - vfat /dev/sdb1 rw\n"
      "96 22 8:33 / " + temp.Path() + "/media/disk rw - ext4 /dev/sdc1 rw\n"
      "97 22 179:1 / " + temp.Path() + "/media/missing rw - vfat /dev/mmcblk0p1 rw\n";
  // Besides the two good folders, the ':' list holds a trailing '/', an empty item, a missing
  // folder, a plain file and a repeat of the first folder.
  const std::string cardRoots = (temp / "cards/one") + ":" + (temp / "cards/two/") + "::" +
                                (temp / "cards/missing") + ":" + (temp / "cards/file") + ":" +
                                (temp / "cards/one");
  const std::vector<RemovableDrive> drives =
      platform::ListRemovableDrives(mountInfo, sys.Root(), cardRoots.c_str());
  // One mount and two card roots remain, in that order. The letter has no trailing '/' and the
  // root has one, however the folder was written in the list.
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].letter, temp / "media/CARD A");
  EXPECT_EQ(drives[0].root, (temp / "media/CARD A") + "/");
  EXPECT_EQ(drives[1].letter, temp / "cards/one");
  EXPECT_EQ(drives[2].letter, temp / "cards/two");
  EXPECT_EQ(drives[2].root, (temp / "cards/two") + "/");
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
  // The folders all lie on the file system of the temporary folder, so the totals must be equal.
  // Free space can change between two calls and is therefore only held to its upper bound.
  ASSERT_TRUE(platform::GetDiskSpace(temp.Path().c_str(), &freeBytes, &totalBytes));
  for (const RemovableDrive& d : drives) {
    EXPECT_GT(d.totalBytes, 0u) << d.letter;
    EXPECT_EQ(d.totalBytes, totalBytes) << d.letter;
    EXPECT_LE(d.freeBytes, d.totalBytes) << d.letter;
  }
}

TEST(RemovableDrives, TheSystemListingIncludesTheFoldersOfTheEnvironment) {
  TempFolder temp;
  fs::create_directories(temp / "card");
  EnvironmentGuard env;
  env.Set("LMV_CARD_ROOTS", (temp / "card").c_str());
  bool found = false;
  // Looks for the one folder instead of comparing the whole list, since the machine may have
  // removable drives of its own.
  for (const RemovableDrive& d : platform::ListRemovableDrives()) {
    found = found || d.letter == temp / "card";
  }
  EXPECT_TRUE(found);
}

} // namespace
