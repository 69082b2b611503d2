/*
 * Carries one package through one order at a time, file by file. The transaction sets the order
 * and calls Step, which starts the next file that needs it; the file's report arrives in
 * OnFileTaskDone, which schedules another step, until a step finds no file left and the package's
 * result goes to the transaction through Succeed or Fail. After an abort, Cancel reverts the
 * records first, then MarkCopiesForRemoval and RemoveCopiesFromTarget deal with what was already
 * copied, in that order. Stage, status, counters and the file list are shared by these methods
 * without a lock, so their callers have to stay on the service thread.
 */
#include "updaterlib/PackageTask.h"

#include <algorithm>

#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageFileTask.h"
#include "updaterlib/PackageTransaction.h"
#include "updaterlib/TransactionHost.h"
#include "updaterlib/UpdaterTaskLog.h"

using ostrellib::debug::kWarning;

namespace updaterlib {

// A package that an earlier run prepared starts at kStageChecked, so a processing run installs it
// without a download or check. Any other status starts at kStageNeedsDownload; a removal is chosen
// by its operation and doesn't depend on this.
PackageTask::PackageTask(PackageTransaction* transaction, const Package& package)
    : transaction_(transaction),
      package_(package),
      statusAtStart_(package.status),
      stage_(package.status == kStatusPrepared ? kStageChecked : kStageNeedsDownload) {}

PackageTask::~PackageTask() { CloseJobs(); }

void PackageTask::CloseJobs() {
  // Every job of every file first: a job must never run while any of the
  // file tasks it may reach is being destroyed.
  for (const auto& file : fileTasks_) {
    file->CloseJobs();
  }
}

uint64_t PackageTask::GetInstallSize() { return package_.operation == kOperationInstall ? package_.size : 0; }

uint64_t PackageTask::GetUninstallSize() { return package_.operation == kOperationUninstall ? package_.size : 0; }

const char* PackageTask::OrderName(int32_t order) {
  switch (order) {
    case kDownload:
      return "DOWNLOAD";
    case kCheck:
      return "CHECK";
    case kInstall:
      return "INSTALL";
    case kUninstall:
      return "UNINSTALL";
    default:
      return "UNDEFINED";
  }
}

// Work kept from earlier runs goes into the counters, so that progress doesn't start from zero. A
// verified file of 500 bytes adds 500 to both counters; one whose download has only started adds
// its local size to the download counter alone. The size is read before the move, which leaves
// fileTask empty.
void PackageTask::AddFileTask(std::unique_ptr<PackageFileTask> fileTask) {
  const int32_t mode = fileTask->GetFile().mode;
  if (mode == kFileDownloadStarted || mode == kFileDownloaded) {
    downloadedBytes_ += fileTask->GetLocalFileSize();
  } else if (mode == kFileVerified || mode == kFileInstalled) {
    const uint64_t size = fileTask->GetLocalFileSize();
    downloadedBytes_ += size;
    checkedBytes_ += size;
  }
  fileTasks_.push_back(std::move(fileTask));
}

void PackageTask::Step() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  // A step scheduled before the cancel can still arrive. It starts no more files, and its report
  // lets the transaction come to its end.
  if (cancelled_) {
    Fail(TaskError::Cancelled(), false);
    return;
  }
  switch (order_) {
    case kDownload:
      DownloadStep();
      break;
    case kCheck:
      CheckStep();
      break;
    case kInstall:
      InstallStep();
      break;
    case kUninstall:
      UninstallStep();
      break;
    default:
      break;
  }
}

void PackageTask::DownloadStep() {
  // Starts one file and returns. With three new files and no retries, three steps each start a
  // download and a fourth finds nothing left, sets the stage and reports success. Returning at
  // once also matters because a report may reorder fileTasks_, which would break a loop still
  // running over it.
  for (const auto& file : fileTasks_) {
    const int32_t state = file->GetState();
    if (state == PackageFileTask::kStateNew || state == PackageFileTask::kStateToDownload) {
      file->Download();
      return;
    }
  }
  stage_ = kStageDownloaded;
  Succeed();
}

void PackageTask::CheckStep() {
  for (const auto& file : fileTasks_) {
    // The comparison relies on the order of the file states: everything up to kStateDownloaded
    // still has to be hashed, everything above it has been dealt with.
    if (file->GetState() <= PackageFileTask::kStateDownloaded) {
      file->StartMd5Check();
      return;
    }
  }
  // Judged only after every file has had its check, so one bad file doesn't keep the others from
  // being verified.
  const bool allVerified = std::all_of(fileTasks_.begin(), fileTasks_.end(), [](const auto& file) {
    return file->GetState() == PackageFileTask::kStateVerified;
  });
  if (allVerified) {
    stage_ = kStageChecked;
    Succeed();
  } else {
    stage_ = kStageDownloaded;
    // The first such failure is reported as kRetry, and the transaction then sends the package
    // back to its download stage. A second one is final.
    Fail(TaskError::Failure(TaskError::kCategoryCheck, TaskError::kCodeCheckFailed), true);
  }
}

void PackageTask::InstallStep() {
  for (const auto& file : fileTasks_) {
    if (file->GetState() != PackageFileTask::kStateDone) {
      if (!file->StartInstall()) {
        // StartNextTask has no step for an install in this stage, so it would end the run as
        // inconsistent rather than go on with the package.
        stage_ = kStageFailed;
      }
      return;
    }
  }
  stage_ = kStageDone;
  Succeed();
}

void PackageTask::UninstallStep() {
  for (const auto& file : fileTasks_) {
    const int32_t state = file->GetState();
    // A removal needs no download, so the two earliest file states mean "not yet removed" here.
    // Files in any other state are passed over.
    if (state == PackageFileTask::kStateNew || state == PackageFileTask::kStateToDownload) {
      if (!file->StartUninstall()) {
        stage_ = kStageFailed;
      }
      return;
    }
  }
  stage_ = kStageDone;
  Succeed();
}

void PackageTask::OnFileTaskDone(PackageFileTask* fileTask, int32_t result, const TaskError& error) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (result == kSucceeded) {
    // Bytes are added only when a file succeeds. While it is running, OnProgress adds the file's
    // own count to these sums, so adding them earlier would count them twice.
    if (order_ == kDownload) {
      downloadedBytes_ += fileTask->GetReceivedBytes();
    } else if (order_ == kCheck) {
      checkedBytes_ += fileTask->GetHashedBytes();
    }
    transaction_->ScheduleTaskStep(0, this);
    return;
  }
  // Only kRetry goes on from here; after any other result no further step is scheduled.
  if (result != kRetry) {
    return;
  }
  // At the back of the list, the file waits until the others that still need the order have had
  // their turn.
  RequeueFileTask(fileTask);
  int32_t delay = 0;
  // The wait grows with the square of the file's retry count: with a unit of 1000 ms, count 3
  // gives 9000 ms. The product is formed in 64 bits and capped at INT32_MAX, so it can't wrap to a
  // negative delay. A failed check and a download error with code 416 keep a delay of 0 and are
  // tried again at once.
  if (order_ == kDownload && !(error.category == TaskError::kCategoryDownload && error.code == 416)) {
    const int64_t n = fileTask->GetRetryCount();
    const int64_t unit = transaction_->GetService()->GetRetryDelayMs();
    delay = static_cast<int32_t>(std::min<int64_t>(n * n * unit, INT32_MAX));
  }
  transaction_->ScheduleTaskStep(delay, this);
}

void PackageTask::OnProgress(ProgressEvent event) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  // The event arrives with the bytes of the running file and leaves with those of the package: 300
  // bytes from finished files and 50 from this one give 350. OnTaskProgress relies on total being
  // the package size from here on.
  if (event.stage == kStageDownload) {
    event.done += downloadedBytes_;
  } else if (event.stage == kStageChecksum) {
    event.done += checkedBytes_;
  }
  event.total = package_.size;
  transaction_->OnTaskProgress(this, event);
}

void PackageTask::Fail(const TaskError& error, bool retryable) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  error_ = error;
  int32_t result = kFailed;
  if (retryable) {
    ++retryCount_;
    // Only the first retryable failure of a task is answered with kRetry. The count is not cleared
    // by ResetForStart, so it covers the whole life of the task.
    if (retryCount_ == 1) {
      result = kRetry;
    }
  }
  transaction_->OnPackageTaskDone(this, result, error_);
}

void PackageTask::Succeed() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  // Drops the error that an earlier, retried failure left behind.
  error_ = TaskError();
  transaction_->OnPackageTaskDone(this, kSucceeded, error_);
}

bool PackageTask::SetStatus(int32_t status) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  const int32_t result = transaction_->GetService()->GetDatabase()->SetPackageStatus(package_.id, status);
  package_.status = status;
  if (result != 0) {
    // Fail has reported to the transaction by the time false is returned, so a caller must simply
    // stop and not report again.
    Fail(TaskError::Failure(TaskError::kCategoryDatabase, result), false);
    return false;
  }
  return true;
}

bool PackageTask::FinishCheck() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  std::vector<int32_t> verified;
  for (const auto& file : fileTasks_) {
    if (file->VerifiedModePending()) {
      verified.push_back(file->GetFile().id);
    }
  }
  const int32_t result = transaction_->GetService()->GetDatabase()->FinishCheck(package_.id, verified);
  package_.status = kStatusPrepared;
  if (result != 0) {
    Fail(TaskError::Failure(TaskError::kCategoryDatabase, result), false);
    return false;
  }
  // The files are told only after the commit has succeeded; until then their verified mode stays
  // pending.
  for (const auto& file : fileTasks_) {
    file->VerifiedModeWritten();
  }
  return true;
}

// The files are cancelled before Revert, which asks them what was really removed. The stage is
// reset after Revert, which still has to see whether a removal was done.
void PackageTask::Cancel() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  cancelled_ = true;
  for (const auto& file : fileTasks_) {
    file->Cancel();
  }
  Revert();
  stage_ = kStageNeedsDownload;
}

void PackageTask::Revert() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  PackageDatabase* database = transaction_->GetService()->GetDatabase();
  if (package_.operation == kOperationInstall) {
    for (const auto& file : fileTasks_) {
      file->_UndoInstall();
    }
  }
  // Only the database loses the operation. The copy in package_ keeps it, because the switch below
  // and a later MarkCopiesForRemoval still have to know what the task was for.
  database->SetPackageOperation(package_.id, kOperationNone);
  switch (package_.operation) {
    case kOperationUninstall: {
      // A preparation passes removals by (they are done by the processing
      // run): one of its removals that is "done" did nothing.
      if (stage_ == kStageDone && transaction_->GetMode() == PackageTransaction::kProcess) {
        LMV_LOG(g_logPackageTask, kWarning, "Cannot revert delete task %s, it is already done.",
                package_.name.c_str());
        break;
      }
      // The file tasks have been cancelled first, which lets a running
      // delete finish: what they report removed is final.
      const bool touched = std::any_of(fileTasks_.begin(), fileTasks_.end(),
                                       [](const auto& file) { return file->RemovedFromTarget(); });
      // A removal that deleted some files leaves a package that is no
      // longer whole: it stays "being changed", and the next processing run
      // removes the rest. One whose deletes all failed or never ran is still
      // what it was.
      const int32_t status = touched ? kStatusPreparing : statusAtStart_;
      database->SetPackageStatus(package_.id, status);
      package_.status = status;
      break;
    }
    // No stage is tested here: an install that this run had already finished is taken back too,
    // while a finished removal stays done.
    case kOperationInstall:
      database->SetPackageStatus(package_.id, kStatusNotInstalled);
      package_.status = kStatusNotInstalled;
      break;
    case 0:
    case kOperationNone:
      LMV_LOG(g_logPackageTask, kWarning, "Unexpected order %d in transaction.", package_.operation);
      break;
    default:
      break;
  }
}

bool PackageTask::MarkCopiesForRemoval() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  copiesToRemove_.clear();
  if (!cancelled_ || package_.operation != kOperationInstall) {
    return false;
  }
  PackageDatabase* database = transaction_->GetService()->GetDatabase();
  for (const auto& file : fileTasks_) {
    if (!file->CopiedToTarget()) {
      continue;
    }
    // A file that an installed package lists at the same place is that
    // package's (this copy replaced it): it stays.
    bool listed = false;
    // A failed lookup counts like a hit: when it isn't known whether another package owns the
    // file, the file stays.
    if (database->IsFileOfOtherInstalledPackage(package_.id, file->GetFile(), false, listed) != 0 || listed) {
      continue;
    }
    copiesToRemove_.push_back(file.get());
  }
  if (copiesToRemove_.empty()) {
    return false;
  }
  // True of the target until the copies are gone; a failed write is logged
  // by the database and leaves the reverted record, which the removal makes
  // true.
  database->SetPackageStatus(package_.id, kStatusPreparing);
  package_.status = kStatusPreparing;
  // The files are recorded as installed because they are on the target at this moment.
  // RemoveCopiesFromTarget marks them removed one by one as they go.
  for (PackageFileTask* file : copiesToRemove_) {
    database->MarkFileInstalled(file->GetFile().id);
  }
  return true;
}

void PackageTask::RemoveCopiesFromTarget() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (copiesToRemove_.empty()) {
    return;
  }
  // No job may reach the target while its copies are removed.
  CloseJobs();
  PackageDatabase* database = transaction_->GetService()->GetDatabase();
  bool allGone = true;
  for (PackageFileTask* file : copiesToRemove_) {
    // Each file is recorded on its own. If two of three copies go, those two are marked removed,
    // and the package stays at kStatusPreparing because of the third.
    if (file->RemoveTargetCopy()) {
      database->MarkFileRemoved(file->GetFile().id);
    } else {
      LMV_LOG(g_logPackageTask, kWarning, "The copy of %s on the target could not be removed; the next run removes it.",
              file->GetFile().file_path.c_str());
      allGone = false;
    }
  }
  copiesToRemove_.clear();
  if (allGone) {
    database->SetPackageStatus(package_.id, kStatusNotInstalled);
    package_.status = kStatusNotInstalled;
  }
}

// Clears the cancel but keeps stage and counters, so a transaction started again goes on from
// where the task stands.
void PackageTask::ResetForStart() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  for (const auto& file : fileTasks_) {
    file->ResetForStart();
  }
  cancelled_ = false;
}

void PackageTask::RequeueFileTask(PackageFileTask* fileTask) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  auto it = std::find_if(fileTasks_.begin(), fileTasks_.end(),
                         [fileTask](const auto& file) { return file.get() == fileTask; });
  if (it == fileTasks_.end()) {
    return;
  }
  // Only the owning pointer moves. The file task keeps its address, so raw pointers to it, such as
  // those in copiesToRemove_, stay valid.
  std::unique_ptr<PackageFileTask> moved = std::move(*it);
  fileTasks_.erase(it);
  fileTasks_.push_back(std::move(moved));
}

// Zero unless the package is to be installed, so the transaction can add up all its tasks without
// looking at their operations.
uint64_t PackageTask::GetInstalledBytes() const {
  if (package_.operation != kOperationInstall) {
    return 0;
  }
  uint64_t sum = 0;
  for (const auto& file : fileTasks_) {
    sum += file->GetInstalledSize();
  }
  return sum;
}

uint64_t PackageTask::GetUninstalledBytes() const {
  if (package_.operation != kOperationUninstall) {
    return 0;
  }
  uint64_t sum = 0;
  for (const auto& file : fileTasks_) {
    sum += file->GetUninstalledSize();
  }
  return sum;
}

} // namespace updaterlib
