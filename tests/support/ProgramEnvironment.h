// The process-wide surroundings of a program run, pointed at a test's own
// folders for as long as this object lives and put back when it goes: the
// program path (and so the program folder and name), the data folder, the
// per-user settings folder (XDG_CONFIG_HOME), the settings file that
// GetConfigIni() hands out, and the Remote API library that the device
// binding loads (LMV_RAPI_LIBRARY). What the program computes from these
// once (the settings path, the data folder, the wizard's working folder) is
// forgotten on both ends and computed again when next asked for.
//
//   lmv::testing::ProgramEnvironment program;
//   program.SetProgramPath(temp / "program/lmv_wizard");
//   program.SetUserConfigFolder(temp / "config");
//   program.UseSettingsFile(temp / "settings.ini");
//
// Not thread-safe, as what it changes is not: set it up before the test
// starts threads, and let them end before it goes.
#pragma once

#include <string>

#include "tests/support/EnvironmentGuard.h"

namespace lmv::testing {

class ProgramEnvironment {
public:
  ProgramEnvironment() = default;
  ~ProgramEnvironment();
  ProgramEnvironment(const ProgramEnvironment&) = delete;
  ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

  // The program runs as `path` (its folder need not exist).
  void SetProgramPath(const std::string& path);
  // SetDataDirectory(folder): true when the existing folder became the data
  // folder (see ostrellib/core/ConfigFile.h).
  bool SetDataFolder(const std::string& folder);
  void SetUserConfigFolder(const std::string& folder);
  // Settings read and written through GetConfigIni() are those of `path`,
  // held in memory and empty at first (the file is read only on Load).
  void UseSettingsFile(const std::string& path);
  void SetRapiLibrary(const std::string& path);

private:
  EnvironmentGuard variables_;
  bool programPathSet_ = false;
  bool changed_ = false;
};

} // namespace lmv::testing
