// The handheld's storages: the object store (the device root) and the storage
// cards named in the emulator's control file "<root>/.emulator.ini".
//
// The card list is the key `Cards` of the control file (see
// platform/rapi/EmulatorControl.h): card folder names below
// the root, separated by ';' or ',', each optionally followed by ':' and its
// capacity in bytes, e.g. "Cards=Storage Card:1073741824;sdmmc". A card with a
// capacity reports the capacity as its total and the capacity less what its
// folder holds as its free bytes; otherwise the host file system's figures
// are reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::wince {

struct StorageCard {
  std::u16string name;
  std::optional<uint64_t> capacity;
};

// The cards of the control file below `root`; nullopt when the file has no
// card list (the handheld has no card enumeration), an empty list when the
// list is empty.
std::optional<std::vector<StorageCard>> ListStorageCards(const std::string& root);
std::optional<std::vector<StorageCard>> ListStorageCards();

// Free bytes available to the caller and total bytes of the storage holding
// the handheld folder `path` below `root`; false when the folder does not
// exist or its figures cannot be read.
bool GetDiskFreeSpace(const std::string& root, std::u16string_view path, uint64_t& freeBytes,
                      uint64_t& totalBytes);
bool GetDiskFreeSpace(std::u16string_view path, uint64_t& freeBytes, uint64_t& totalBytes);

} // namespace platform::wince
