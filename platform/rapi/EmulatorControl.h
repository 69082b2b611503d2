// The control file of the emulated handheld, "<device root>/.emulator.ini".
//
// An INI file; keys are read outside any section or in the section
// [Emulator] (other sections are ignored), names ignore case, lines starting
// with ';' or '#' are comments:
//
//   [Emulator]
//   Attached=1                      1/0, true/false, yes/no; default 1
//   InitDelayMs=0                   how long the connection takes to come up
//   Capacity=64M                    capacity of the main storage (the root
//                                   without the cards); default 64M, as the
//                                   memory of a real handheld
//   Cards=Storage Card:32M, SD Card folder names below the root, separated by
//                                   ',' or ';', each with an optional ":capacity"
//   DisconnectAfterBytes=100000     the handheld goes away once this many bytes
//                                   have been written in one connection
//   WriteDelayMs=0                  every write to a file takes this long (a
//                                   slow connection: a copy that is under way)
//   FailOpen=\Windows\PlayMP3.exe   opening this file fails (repeatable)
//   FailDelete=\lmv_agent_output.dta deleting this file fails (repeatable)
//
// Capacities are byte counts with an optional suffix K, M or G (powers of
// 1024). A storage with a capacity reports the capacity minus the bytes its
// folder holds as free space and refuses to grow past it (disk full).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rapi {

inline constexpr std::string_view kControlFileName = ".emulator.ini";

// The main storage's capacity when the control file gives none: a handheld
// has tens of megabytes of its own, never the host's disk.
inline constexpr uint64_t kDefaultMainCapacity = 64ull << 20;

struct StorageCard {
  std::string name;  // folder name below the device root
  std::optional<uint64_t> capacity;
};

struct EmulatorControl {
  bool attached = true;
  uint32_t initDelayMs = 0;
  std::optional<uint64_t> capacity = kDefaultMainCapacity;  // the main storage
  std::vector<StorageCard> cards;
  bool cardsListed = false;  // the file has a Cards key (even an empty one)
  std::optional<uint64_t> disconnectAfterBytes;
  uint32_t writeDelayMs = 0;
  std::vector<std::string> failOpen;    // handheld paths as written
  std::vector<std::string> failDelete;  // handheld paths as written
};

// Parses the text of a control file. Every line that cannot be understood
// adds a message to warnings and leaves the defaults in place.
EmulatorControl ParseEmulatorControl(std::string_view text, std::vector<std::string>& warnings);

// Reads the control file of a device root; a missing file gives the defaults.
EmulatorControl ReadEmulatorControl(const std::filesystem::path& deviceRoot, std::vector<std::string>& warnings);

} // namespace platform::rapi
