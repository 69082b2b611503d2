/*
 * Puts one package file on the target and takes it off again, through a TargetFiles object that
 * the task owns. InstallImpl checks the file's mode and its download, raises copyStarted_, copies,
 * and then gives the download its final name on the PC. During the copy the callback adds each
 * block to copied_, an atomic that GetInstalledSize can read meanwhile. copyStarted_ stays set
 * until RemoveTargetCopy has deleted the file.
 */
#include "tools/lumavika_wizard/targets/WizardPackageFileTask.h"

#include <utility>

#include "ostrellib/files/FileSystem.h"
#include "platform/system/Tick.h"
#include "tools/lumavika_wizard/targets/PreparedFile.h"

using ostrellib::debug::kError;
using ostrellib::debug::kWarning;
using updaterlib::TaskError;

WizardPackageFileTask::WizardPackageFileTask(updaterlib::PackageTask* packageTask,
                                             const updaterlib::PackageFile& file, const Astring& tempFolder,
                                             const Astring& targetFolder, std::unique_ptr<TargetFiles> files,
                                             ostrellib::debug::LogModule& log)
    : updaterlib::PackageFileTask(packageTask, file),
      tempFolder_(tempFolder),
      targetFolder_(targetFolder),
      files_(std::move(files)),
      log_(log) {}

// The jobs are closed here and not left to the base class's destructor, because a running job uses
// files_ and this class's overrides, and both are gone by then.
WizardPackageFileTask::~WizardPackageFileTask() { CloseJobs(); }

uint64_t WizardPackageFileTask::GetInstalledSize() {
  return copied_.load(std::memory_order_relaxed) + SharedInstallBytes();
}

TaskError WizardPackageFileTask::InstallImpl() {
  const updaterlib::PackageFile& file = File();
  if (file.mode != updaterlib::kFileVerified) {
    LMV_LOG(log_, kError,
            "Database state is not consistent, package intended to be installed constains files not prepared for "
            "installation!");
    return TaskError::Failure(TaskError::kCategoryInconsistency, 0);
  }
  const Astring prepared = PreparedFile();
  Astring download = prepared;
  download.Append("~");
  if (!PcFileExists(download)) {
    LMV_LOG(log_, kError, "Trying to install non-existent file %s", download);
    return TaskError::Failure(TaskError::kCategoryInconsistency, 0);
  }
  // Set before the copy begins, since a copy that fails half-way may already have left bytes on
  // the target, and CopiedToTarget must report those too.
  copyStarted_.store(true, std::memory_order_release);
  if (!files_->CopyIn(download, InstalledFile(), &OnCopyProgress, this)) {
    return TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(files_->LastError()));
  }
  // Installed: the working folder keeps the file under its final name.
  if (!MoveFileReplace(prepared, download)) {
    // Only a warning: the file is on the target by now, so the install succeeds even though the
    // download keeps its "~" name.
    LMV_LOG(log_, kWarning, "Could not move file from %s to %s", download, prepared);
  }
  return TaskError();
}

TaskError WizardPackageFileTask::UninstallImpl() {
  if (!files_->Delete(InstalledFile())) {
    return TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(files_->LastError()));
  }
  return TaskError();
}

bool WizardPackageFileTask::RemoveTargetCopy() {
  if (!files_->Delete(InstalledFile())) {
    return false;
  }
  // Cleared only after a successful delete; after a failed one CopiedToTarget still answers true.
  copyStarted_.store(false, std::memory_order_release);
  return true;
}

bool WizardPackageFileTask::OnCopyProgress(const std::u16string& /*path*/, uint64_t block, uint64_t /*done*/,
                                           uint64_t /*total*/, double /*extra*/, void* context) {
  static_cast<WizardPackageFileTask*>(context)->CountCopied(block);
  return true;
}

void WizardPackageFileTask::CountCopied(uint64_t block) {
  copied_.fetch_add(block, std::memory_order_relaxed);
  const uint32_t now = platform::GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000090
  // it is 0xA0, or 160 ms, which is over 150 and so reports.
  if (static_cast<uint32_t>(now - lastReportTick_) > kReportIntervalMs) {
    RequestProgressReport();
    lastReportTick_ = now;
  }
}

Astring WizardPackageFileTask::PreparedFile() const {
  const std::string& dir = File().target_dir;
  Astring path = tempFolder_;
  path.Append(dir.c_str());
  if (!dir.empty()) {
    path.Append("/");
  }
  path.Append(File().file_path.c_str());
  return path;
}

Astring WizardPackageFileTask::InstalledFile() const {
  return InstalledTargetPath(targetFolder_, File().target_dir, File().file_path);
}
