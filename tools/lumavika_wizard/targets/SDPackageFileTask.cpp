#include "tools/lumavika_wizard/targets/SDPackageFileTask.h"

#include "ostrellib/files/FileSystem.h"
#include "platform/system/ErrorCodes.h"
#include "platform/system/FileApi.h"
#include "tools/lumavika_wizard/device/LocalFiles.h"
#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/targets/PreparedFile.h"
#include "tools/lumavika_wizard/targets/TargetsLog.h"

using ostrellib::debug::kError;
using updaterlib::TaskError;

namespace {

TaskError FileSystemFailure() {
  return TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(platform::GetLastError()));
}

} // namespace

SDPackageFileTask::SDPackageFileTask(updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file,
                                     const Astring& tempFolder)
    : WizardPackageFileTask(packageTask, file), tempFolder_(tempFolder), targetFolder_(GetTargetProductPath()) {}

TaskError SDPackageFileTask::InstallImpl() {
  const updaterlib::PackageFile file = GetFile();
  if (file.mode != updaterlib::kFileVerified) {
    LMV_LOG_FN(g_logSDPackageFileTask, kError, "SDPackageFileTask::InstallImpl",
               "Database state is not consistent, package intended to be installed constains files not prepared for "
               "installation!");
    return TaskError::Failure(TaskError::kCategoryInconsistency, 0);
  }
  Astring prepared = PreparedFile(tempFolder_);
  Astring partial = prepared;
  partial.Append("~");
  if (!PcFileExists(partial)) {
    LMV_LOG_FN(g_logSDPackageFileTask, kError, "SDPackageFileTask::InstallImpl",
               "Trying to install non-existent file %s", partial);
    return TaskError::Failure(TaskError::kCategoryInconsistency, 0);
  }
  if (!DeleteExistingFile(prepared)) {
    return FileSystemFailure();
  }
  if (!MoveFileReplace(prepared, partial)) {
    const TaskError failure = FileSystemFailure();
    LMV_LOG_FN(g_logSDPackageFileTask, kError, "SDPackageFileTask::InstallImpl", "Could not move file from %s to %s",
               partial, prepared);
    return failure;
  }
  Astring installed = InstalledFileForInstall(targetFolder_);
  if (!CopyLocalFile(prepared.WStr(), installed.WStr(), &OnCopyProgress, this)) {
    return FileSystemFailure();
  }
  return TaskError();
}

TaskError SDPackageFileTask::UninstallImpl() {
  const Astring installed = InstalledFileForUninstall(targetFolder_);
  if (platform::DeleteFile(installed.c_str())) {
    return TaskError();
  }
  const uint32_t error = platform::GetLastError();
  if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
    return TaskError();
  }
  return TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(error));
}
