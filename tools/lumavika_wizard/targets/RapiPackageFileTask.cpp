#include "tools/lumavika_wizard/targets/RapiPackageFileTask.h"

#include <utility>

#include "ostrellib/files/FileSystem.h"
#include "platform/rapi/RapiTypes.h"
#include "platform/system/ErrorCodes.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/targets/PreparedFile.h"
#include "tools/lumavika_wizard/targets/TargetsLog.h"

using ostrellib::debug::kError;
using updaterlib::TaskError;

namespace {

TaskError FileSystemFailure() {
  return TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(platform::GetLastError()));
}

} // namespace

RapiPackageFileTask::RapiPackageFileTask(updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file,
                                         const Astring& tempFolder, const Astring& targetFolder,
                                         std::shared_ptr<RapiConnector> connector)
    : WizardPackageFileTask(packageTask, file),
      tempFolder_(tempFolder),
      targetFolder_(targetFolder),
      connector_(std::move(connector)) {}

TaskError RapiPackageFileTask::InstallImpl() {
  const updaterlib::PackageFile file = GetFile();
  if (file.mode != updaterlib::kFileVerified) {
    LMV_LOG_FN(g_logRapiPackageFileTask, kError, "RapiPackageFileTask::InstallImpl",
               "Database state is not consistent, package intended to be installed constains files not prepared for "
               "installation!");
    return TaskError::Failure(TaskError::kCategoryInconsistency, 0);
  }
  Astring prepared = PreparedFile(tempFolder_);
  Astring partial = prepared;
  partial.Append("~");
  if (!PcFileExists(partial)) {
    LMV_LOG_FN(g_logRapiPackageFileTask, kError, "RapiPackageFileTask::InstallImpl",
               "Trying to install non-existent file %s", partial);
    return TaskError::Failure(TaskError::kCategoryInconsistency, 0);
  }
  if (!DeleteExistingFile(prepared)) {
    return FileSystemFailure();
  }
  if (!MoveFileReplace(prepared, partial)) {
    const TaskError failure = FileSystemFailure();
    LMV_LOG_FN(g_logRapiPackageFileTask, kError, "RapiPackageFileTask::InstallImpl",
               "Could not move file from %s to %s", partial, prepared);
    return failure;
  }
  Astring installed = InstalledFileForInstall(targetFolder_);
  if (!connector_ || connector_->CopyToDevice(prepared.WStr(), installed.WStr(), &OnCopyProgress, this) !=
                         kCopyToDeviceCopied) {
    return FileSystemFailure();
  }
  return TaskError();
}

TaskError RapiPackageFileTask::UninstallImpl() {
  if (connector_ && connector_->connected) {
    const std::u16string installed = InstalledFileForUninstall(targetFolder_).WStr();
    // Installed files are read-only.
    rapicall::CeSetFileAttributes(installed, RAPI_FILE_ATTRIBUTE_NORMAL);
    if (rapicall::CeDeleteFile(installed)) {
      return TaskError();
    }
  }
  return FileSystemFailure();
}
