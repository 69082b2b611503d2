/*
 * Works out which storage a device path belongs to and how much room that storage has. A storage
 * is a number: an index into control.cards, or kMainStorage for the rest of the device root.
 * GetStorageSpace finds the folder, then either subtracts the bytes counted by walking it from the
 * configured capacity or asks the host file system. Usage is counted afresh on each call, so the
 * cost grows with the number of files.
 */
#include "platform/rapi/StorageSpace.h"

#include <sys/statvfs.h>

#include <system_error>

#include "platform/rapi/DevicePath.h"
#include "platform/rapi/Utf16.h"

namespace platform::rapi {
namespace {

namespace fs = std::filesystem;

// Adds up file lengths, not disk blocks. The names in skipAtTop apply only directly below the
// folder, and an error in the walk itself ends it with the total so far.
uint64_t FolderBytes(const fs::path& folder, const std::vector<std::string>& skipAtTop) {
  uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  const fs::recursive_directory_iterator end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it.depth() == 0) {
      const std::string name = it->path().filename().string();
      bool skip = false;
      for (const std::string& s : skipAtTop) {
        skip = skip || SameName(name, s);
      }
      if (skip) {
        if (it->is_directory(ec)) {
          // Without this the next increment would descend into the skipped folder and count its
          // files.
          it.disable_recursion_pending();
        }
        continue;
      }
    }
    // A separate error code, so a file that cannot be examined is passed over without ending the
    // walk.
    std::error_code sec;
    // is_regular_file follows links, so the second test is what keeps linked files out of the
    // total.
    if (it->is_regular_file(sec) && !it->is_symlink(sec)) {
      const uintmax_t size = it->file_size(sec);
      if (!sec) {
        total += size;
      }
    }
  }
  return total;
}

} // namespace

// Only the first component decides, compared by SameName; the root itself and names that match no
// card belong to the main storage.
int StorageOf(const EmulatorControl& control, const std::vector<std::string>& components) {
  if (components.empty()) {
    return kMainStorage;
  }
  for (size_t i = 0; i < control.cards.size(); ++i) {
    if (SameName(components.front(), control.cards[i].name)) {
      return static_cast<int>(i);
    }
  }
  return kMainStorage;
}

std::optional<uint64_t> StorageCapacity(const EmulatorControl& control, int storage) {
  if (storage == kMainStorage) {
    return control.capacity;
  }
  // at() throws for an index outside the card list, so storage must come from StorageOf or a valid
  // card index.
  return control.cards.at(static_cast<size_t>(storage)).capacity;
}

fs::path StorageFolder(const fs::path& deviceRoot, const EmulatorControl& control, int storage) {
  if (storage == kMainStorage) {
    return deviceRoot;
  }
  MappedPath mapped;
  const std::string& name = control.cards.at(static_cast<size_t>(storage)).name;
  // Looks for the folder's spelling on disk; if the mapping fails, the name from the control file
  // is used as it stands.
  if (MapDevicePath(deviceRoot, Utf8ToUtf16(name), false, mapped) == 0) {
    return mapped.host;
  }
  return deviceRoot / name;
}

uint64_t StorageUsedBytes(const fs::path& deviceRoot, const EmulatorControl& control, int storage) {
  if (storage != kMainStorage) {
    return FolderBytes(StorageFolder(deviceRoot, control, storage), {});
  }
  // Card folders lie inside the device root, so their bytes would otherwise count against the main
  // storage too.
  std::vector<std::string> skip{std::string(kControlFileName)};
  for (const StorageCard& card : control.cards) {
    skip.push_back(card.name);
  }
  return FolderBytes(deviceRoot, skip);
}

std::optional<StorageSpace> GetStorageSpace(const fs::path& deviceRoot, const EmulatorControl& control,
                                            int storage) {
  const fs::path folder = StorageFolder(deviceRoot, control, storage);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return std::nullopt;
  }
  if (const std::optional<uint64_t> capacity = StorageCapacity(control, storage)) {
    const uint64_t used = StorageUsedBytes(deviceRoot, control, storage);
    // Files may already exceed the capacity: 1200 bytes used of 1000 gives 0 free instead of
    // wrapping to a huge number.
    return StorageSpace{used < *capacity ? *capacity - used : 0, *capacity};
  }
  struct statvfs vfs {};
  if (statvfs(folder.c_str(), &vfs) != 0) {
    return std::nullopt;
  }
  // f_bavail leaves out blocks reserved for privileged users. Both counts are in units of
  // f_frsize: 1000 blocks of 4096 give 4096000 bytes.
  return StorageSpace{static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize,
                      static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize};
}

} // namespace platform::rapi
