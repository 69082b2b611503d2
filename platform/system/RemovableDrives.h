// The PC's removable drives: memory cards in a card reader. These are the
// removable mounts of the system (a USB device whose block device says
// removable = 1, or an MMC/SD card "mmcblk…"), followed by every folder named
// in the colon-separated environment variable LMV_CARD_ROOTS (how the demo
// and the tests provide cards).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct RemovableDrive {
  std::string letter;  // stands in for the drive letter: the mount path, no trailing '/'
  std::string root;    // the mount path with a trailing '/'
  uint64_t freeBytes = 0;   // free for the calling user
  uint64_t totalBytes = 0;
};

// Every removable drive that can be examined now, each path once: the
// system's removable mounts first (in mount order), then LMV_CARD_ROOTS.
std::vector<RemovableDrive> ListRemovableDrives();

// The same from given sources: the text of a mountinfo file, the root of a
// sysfs tree ("/sys") and the value of LMV_CARD_ROOTS (null: none).
std::vector<RemovableDrive> ListRemovableDrives(const std::string& mountInfo, const std::string& sysRoot,
                                                const char* cardRoots);

// One line of /proc/self/mountinfo, the fields used here.
struct MountEntry {
  std::string device;      // "major:minor"
  std::string mountPoint;  // escapes (\040 and the like) decoded
};
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// Whether the block device "major:minor" is a removable card or stick,
// judged from the sysfs tree at sysRoot.
bool IsRemovableBlockDevice(const std::string& sysRoot, const std::string& device);

} // namespace platform
