#include "tests/support/ProgramEnvironment.h"

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/files/FileSystem.h"
#include "tools/lumavika_wizard/device/PcPaths.h"

namespace lmv::testing {

namespace {

// Everything computed from the program path, the data folder, the settings
// and the per-user settings is computed again when next asked for.
void ForgetComputedPaths() {
  ResetConfigurationForTesting();  // fills the program folder and name again
  ResetTempDataFolderForTesting();
}

} // namespace

ProgramEnvironment::~ProgramEnvironment() {
  if (programPathSet_) {
    SetProgramPathForTesting(nullptr);
  }
  if (changed_) {
    ForgetComputedPaths();
  }
}

void ProgramEnvironment::SetProgramPath(const std::string& path) {
  SetProgramPathForTesting(path.c_str());
  programPathSet_ = true;
  changed_ = true;
  ForgetComputedPaths();
}

void ProgramEnvironment::SetUserConfigFolder(const std::string& folder) {
  variables_.Set("XDG_CONFIG_HOME", folder.c_str());
  changed_ = true;
  ResetTempDataFolderForTesting();  // read from the per-user settings
}

void ProgramEnvironment::UseSettingsFile(const std::string& path) {
  // The first GetConfigIni() reads the program's own settings and attaches
  // the log sinks they name; done here, it never runs again over the test's.
  GetConfigIni();
  GetIniInstance(path.c_str());
  changed_ = true;
}

bool ProgramEnvironment::SetDataFolder(const std::string& folder) {
  changed_ = true;
  return SetDataDirectory(Astring(folder.c_str()));
}

void ProgramEnvironment::SetRapiLibrary(const std::string& path) {
  variables_.Set("LMV_RAPI_LIBRARY", path.c_str());
}

} // namespace lmv::testing
