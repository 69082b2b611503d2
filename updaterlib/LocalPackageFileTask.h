// The default file task: installing renames the verified download
// ("name~") onto its name inside the updater's data folder; progress is
// counted in files.
#pragma once

#include "updaterlib/PackageFileTask.h"

namespace updaterlib {

class LocalPackageFileTask : public PackageFileTask {
public:
  using PackageFileTask::PackageFileTask;
  // Waits for a job that may still call InstallImpl or UninstallImpl.
  ~LocalPackageFileTask() override;

  // 1 once the file is done, else 0.
  uint64_t GetInstalledSize() override;
  uint64_t GetUninstalledSize() override;
  TaskError InstallImpl() override;
  TaskError UninstallImpl() override;
};

} // namespace updaterlib
