#include "tools/lumavika_wizard/targets/DatabasePaths.h"

#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

namespace {

// A separator between folder and name unless the folder is empty or ends in one.
Astring Join(const Astring& folder, const char* name) {
  Astring path = EnsureTrailingSlash(folder, false);
  path.Append(name);
  return path;
}

} // namespace

Astring WorkingDatabase() {
  return Join(Astring(GetTempDataFolder()), kPackageDatabaseName);
}

Astring ProgramPackageDat() {
  return Join(GetAppFolder(), kPackageDatName);
}
