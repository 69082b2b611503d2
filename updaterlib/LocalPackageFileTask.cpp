/*
 * Installs a package file by moving its prepared copy onto the installed path, and uninstalls it
 * by deleting what lies at that path. Both bodies return a default TaskError for success, or a
 * failure with a category and, for file system errors, the platform's error code.
 */
#include "updaterlib/LocalPackageFileTask.h"

#include "ostrellib/files/Afile.h"
#include "ostrellib/files/FileSystem.h"
#include "platform/system/ErrorCodes.h"
#include "updaterlib/UpdaterTaskLog.h"

using ostrellib::debug::kError;

namespace updaterlib {

uint64_t LocalPackageFileTask::GetInstalledSize() { return GetState() == kStateDone ? 1 : 0; }

uint64_t LocalPackageFileTask::GetUninstalledSize() { return GetState() == kStateDone ? 1 : 0; }

TaskError LocalPackageFileTask::InstallImpl() {
  // A file already installed counts as success, so a repeated install moves nothing.
  if (File().mode == kFileInstalled) {
    return TaskError();
  }
  if (File().mode != kFileVerified) {
    LMV_LOG(g_logLocalPackageFileTask, kError,
            "Database state is not consistent, package intended to be installed constains files not prepared for "
            "installation!");
    return TaskError::Failure(TaskError::kCategoryInconsistency, 0);
  }
  Astring installed;
  Astring prepared;
  GetInstalledPath(installed);
  GetPreparedPath(prepared);
  if (!MoveFileReplace(installed, prepared)) {
    LMV_LOG(g_logLocalPackageFileTask, kError, "Installation failed, file path: %s", installed.c_str());
    return TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(platform::GetLastError()));
  }
  return TaskError();
}

// The jobs must be closed here, not only in the base's destructor: by then virtual calls no longer
// reach this class's overrides.
LocalPackageFileTask::~LocalPackageFileTask() { CloseJobs(); }

TaskError LocalPackageFileTask::UninstallImpl() {
  // The download beside it is the base's to delete; here the installed file.
  Astring path;
  GetInstalledPath(path);
  Afile file;
  // A file that is already missing counts as uninstalled.
  if (file.Exists(path.c_str())) {
    file.SetName(path.c_str());
    file.SetLogErrors(false);
    if (!file.Delete()) {
      return TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(platform::GetLastError()));
    }
  }
  return TaskError();
}

} // namespace updaterlib
