// The emulated handheld's main storage holds 64 MiB unless its control file
// says otherwise, as the memory of a real one; the benchmarks that copy
// hundreds of MiB onto it give it room for their files twice over.
#pragma once

#include <filesystem>
#include <fstream>

#include "platform/rapi/EmulatorControl.h"

namespace lmv::bench {

// Writes the control file into the emulated handheld's root folder; false
// when it cannot be written.
inline bool GiveHandheldRoom(const std::filesystem::path& deviceRoot) {
  std::ofstream control(deviceRoot / platform::rapi::kControlFileName);
  control << "Capacity=1G\n";
  return static_cast<bool>(control.flush());
}

}  // namespace lmv::bench
