// The default package task: install and uninstall progress counted in files.
#pragma once

#include "updaterlib/PackageTask.h"

namespace updaterlib {

class LocalPackageTask : public PackageTask {
public:
  using PackageTask::PackageTask;

  // The number of the package's files when it is to be installed / removed, else 0.
  uint64_t GetInstallSize() override;
  uint64_t GetUninstallSize() override;
};

} // namespace updaterlib
