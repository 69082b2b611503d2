/*
 * Counts each file as one unit, and gives zero when the package is set for another operation.
 */
#include "updaterlib/LocalPackageTask.h"

namespace updaterlib {

uint64_t LocalPackageTask::GetInstallSize() {
  return GetPackage().operation == kOperationInstall ? GetPackage().files.size() : 0;
}

uint64_t LocalPackageTask::GetUninstallSize() {
  return GetPackage().operation == kOperationUninstall ? GetPackage().files.size() : 0;
}

} // namespace updaterlib
