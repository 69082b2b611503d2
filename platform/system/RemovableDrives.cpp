/*
 * Builds the drive list from two sources: the mount table, filtered through sysfs for removable
 * devices, and a colon-separated list of folders that skips this filter. Both end in AddDrive,
 * which drops duplicates, paths that are not directories and those whose disk space cannot be
 * read. The overload without parameters only supplies the live system's sources.
 */
#include "platform/system/RemovableDrives.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/Folders.h"
#include "platform/system/FileApi.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string DecodeMountPath(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The first digit stops at 3 so that the value fits one byte: \377 is 255. For example, \040
    // gives 0*64 + 4*8 + 0 = 32, a blank. A backslash without three such digits is copied
    // unchanged.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool AddDrive(const std::string& path, std::vector<RemovableDrive>& drives) {
  const std::string letter = WithoutTrailingSlashes(path);
  if (letter.empty()) {
    return false;
  }
  // Paths are compared after trimming, so a card root "/media/card/" counts as the mount
  // "/media/card" already listed.
  for (const RemovableDrive& d : drives) {
    if (d.letter == letter) {
      return false;
    }
  }
  const uint32_t attributes = GetFileAttributes(letter.c_str());
  if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) == 0) {
    return false;
  }
  RemovableDrive drive;
  if (!GetDiskSpace(letter.c_str(), &drive.freeBytes, &drive.totalBytes)) {
    return false;
  }
  drive.letter = letter;
  drive.root = letter == "/" ? letter : letter + "/";
  drives.push_back(std::move(drive));
  return true;
}

} // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    // The line is split at blanks before decoding; decoding first would cut a mount point
    // containing a blank in two. Lines with fewer than five fields are skipped.
    if (fields >> id >> parent >> device >> root >> mountPoint) {
      entries.push_back({device, DecodeMountPath(mountPoint)});
    }
  }
  return entries;
}

bool IsRemovableBlockDevice(const std::string& sysRoot, const std::string& device) {
  if (device.empty() || device.find('/') != std::string::npos) {
    return false;
  }
  std::error_code ec;
  // canonical follows the sysfs link to the device's real folder, whose path shows the bus and
  // whose parent, for a partition, is the disk.
  fs::path node = fs::canonical(fs::path(sysRoot) / "dev" / "block" / device, ec);
  if (ec) {
    return false;
  }
  // A partition's removable flag is its disk's.
  if (fs::exists(node / "partition", ec)) {
    node = node.parent_path();
  }
  const std::string name = node.filename().string();
  // MMC and SD cards are accepted by name alone, without a look at the removable flag.
  if (name.rfind("mmcblk", 0) == 0) {
    return true;
  }
  const bool onUsb = node.string().find("/usb") != std::string::npos;
  return onUsb && FirstLine(node / "removable") == "1";
}

std::vector<RemovableDrive> ListRemovableDrives(const std::string& mountInfo, const std::string& sysRoot,
                                                const char* cardRoots) {
  std::vector<RemovableDrive> drives;
  for (const MountEntry& mount : ParseMountInfo(mountInfo)) {
    if (IsRemovableBlockDevice(sysRoot, mount.device)) {
      AddDrive(mount.mountPoint, drives);
    }
  }
  if (cardRoots != nullptr) {
    std::istringstream roots(cardRoots);
    std::string root;
    while (std::getline(roots, root, ':')) {
      AddDrive(root, drives);
    }
  }
  return drives;
}

std::vector<RemovableDrive> ListRemovableDrives() {
  return ListRemovableDrives(ReadWholeFile("/proc/self/mountinfo"), "/sys", std::getenv("LMV_CARD_ROOTS"));
}

} // namespace platform
