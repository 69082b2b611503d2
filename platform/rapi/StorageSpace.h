// The storages of the emulated handheld and their space.
//
// The main storage is the device root without the card folders; each card of
// the control file is its folder below the root. A storage with a capacity
// holds at most that many bytes of files: its free space is the capacity
// minus the bytes its folder holds. The main storage always has one (the
// control file's or the default); a card without one reports the free and
// total bytes of the file system its folder lies on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/rapi/EmulatorControl.h"

namespace platform::rapi {

inline constexpr int kMainStorage = -1;

struct StorageSpace {
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
};

// The storage a path (components below the root) lies on: the index of its
// card in control.cards, or kMainStorage.
int StorageOf(const EmulatorControl& control, const std::vector<std::string>& components);

// The capacity of a storage, if the control file gives one.
std::optional<uint64_t> StorageCapacity(const EmulatorControl& control, int storage);

// The folder of a storage on the host (the card's folder as found on disk,
// ignoring case).
std::filesystem::path StorageFolder(const std::filesystem::path& deviceRoot, const EmulatorControl& control,
                                    int storage);

// The bytes of all files a storage holds (the main storage leaves out the
// card folders and the control file).
uint64_t StorageUsedBytes(const std::filesystem::path& deviceRoot, const EmulatorControl& control, int storage);

// Free and total bytes of a storage; nothing when the folder is missing.
std::optional<StorageSpace> GetStorageSpace(const std::filesystem::path& deviceRoot, const EmulatorControl& control,
                                            int storage);

} // namespace platform::rapi
