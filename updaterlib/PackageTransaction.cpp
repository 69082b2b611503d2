/*
 * Runs a list of package tasks one after the other and ends with one posted status event.
 * StartNextTask picks the first unfinished task and chooses its order from operation, stage and
 * mode; the task's result comes back through OnPackageTaskDone, which records it and moves on,
 * retries or ends the run. Between files, tasks go on through idle or delayed steps that hold raw
 * task pointers, so these steps have to be gone before the tasks are. In a processing run the
 * database is written first and the target's record follows it, before a package is changed and
 * again after it is done.
 */
#include "updaterlib/PackageTransaction.h"

#include <algorithm>

#include "ostrellib/eventloop/EventLoop.h"
#include "ostrellib/system/Athr.h"
#include "platform/system/ErrorCodes.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageFileTask.h"
#include "updaterlib/PackageTask.h"
#include "updaterlib/TransactionHost.h"
#include "updaterlib/UpdaterTaskLog.h"

using ostrellib::debug::kInfo;
using ostrellib::debug::kWarning;

namespace updaterlib {

// --- Idle and delayed steps -------------------------------------------------------

PackageTransaction::PackageTaskIdleStepper::PackageTaskIdleStepper(PackageTransaction* transaction, PackageTask* task)
    : EventLoopSource(kPriority, "PackageTaskIdleStepper/task"), transaction_(transaction), task_(task) {
  // Registered so that the transaction's destructor can find and delete a step that has not run
  // yet.
  transaction_->idleSteppers_.insert(this);
}

PackageTransaction::PackageTaskIdleStepper::~PackageTaskIdleStepper() {
  // The pointer is null once the step was dispatched or the transaction is being destroyed; in
  // both cases the set must not be touched from here.
  if (transaction_) {
    transaction_->idleSteppers_.erase(this);
  }
}

// Prepare and Check both answer true, as the step waits for nothing but its turn in the loop.
bool PackageTransaction::PackageTaskIdleStepper::Prepare(int* /*timeoutMs*/) { return true; }

bool PackageTransaction::PackageTaskIdleStepper::Check() { return true; }

bool PackageTransaction::PackageTaskIdleStepper::Dispatch() {
  // Out of the pending set first: the step may end the transaction.
  transaction_->idleSteppers_.erase(this);
  // Step may lead to the end of the transaction, so the task is kept in a local and transaction_
  // is cleared first. The destructor then can't reach back into a transaction that may be gone.
  PackageTask* task = task_;
  transaction_ = nullptr;
  task->Step();
  return false;
}

PackageTransaction::DelayedStep::DelayedStep(PackageTransaction* transaction, PackageTask* task, uint32_t delayMs)
    : task(task), transaction(transaction) {
  timer.ownerThread = transaction->service_->GetServiceThread();
  timer.name = "PackageTransaction::DelayedStep";
  timer.SetCallback(this, &DelayedStep::OnTimer);
  timer.Start(delayMs, 1);
}

void PackageTransaction::DelayedStep::OnTimer() {
  // Both pointers are read before the record is handed over, and nothing of the record is used
  // once Step runs.
  PackageTask* stepped = task;
  PackageTransaction* owner = transaction;
  timer.Stop();
  owner->RemoveDelayedStep(this);
  stepped->Step();
}

void PackageTransaction::RemoveDelayedStep(DelayedStep* step) {
  // The record is running its own timer's callback: it is kept until the
  // next delayed step fires (or the transaction goes), not deleted under it.
  spentSteps_.clear();
  for (auto it = delayedSteps_.begin(); it != delayedSteps_.end(); ++it) {
    if (it->get() == step) {
      spentSteps_.push_back(std::move(*it));
      delayedSteps_.erase(it);
      return;
    }
  }
}

// --- Construction -------------------------------------------------------------------

PackageTransaction::PackageTransaction(TransactionHost* service, int32_t mode)
    : mode_(mode), service_(service), statusNotifier_(service->GetServiceThread()) {}

PackageTransaction::~PackageTransaction() {
  // No job may run while any task is taken apart.
  for (const auto& task : tasks_) {
    task->CloseJobs();
  }
  for (auto& step : delayedSteps_) {
    step->timer.Stop();
  }
  delayedSteps_.clear();
  spentSteps_.clear();
  // Steps not yet run must never reach a task that is gone.
  std::set<PackageTaskIdleStepper*> pending;
  // The set is emptied into a local one because a stepper's destructor erases itself from
  // idleSteppers_, which would upset a loop over that same set.
  pending.swap(idleSteppers_);
  for (PackageTaskIdleStepper* stepper : pending) {
    stepper->transaction_ = nullptr;
    delete stepper;  // detaches it from the loop
  }
  DisconnectAll();
  // The tasks go last: the timers and steppers removed above held plain pointers to them.
  tasks_.clear();
}

void PackageTransaction::AppendTask(std::unique_ptr<PackageTask> task) { tasks_.push_back(std::move(task)); }

void PackageTransaction::SetTargetRecorder(std::function<bool()> recorder) { targetRecorder_ = std::move(recorder); }

// True also when there is nothing to record, in a preparation or without a recorder, so callers
// can treat false as a real write failure.
bool PackageTransaction::RecordOnTarget() {
  if (mode_ != kProcess || !targetRecorder_) {
    return true;
  }
  return targetRecorder_();
}

bool PackageTransaction::BeginChange(PackageTask* task) {
  // The target's own record says that the package is being changed before
  // any of its files is: a run that ends half-way leaves a package that no
  // record calls installed, and the next processing run finishes it.
  const int32_t before = task->GetPackage().status;
  if (!task->SetStatus(kStatusPreparing)) {
    return false;
  }
  if (!RecordOnTarget()) {
    // Nothing was changed: the package is what it was.
    const int32_t error = static_cast<int32_t>(platform::GetLastError());
    // The system error was read first, as the log and database calls that follow may replace it.
    LMV_LOG(g_logPackageTransaction, kWarning, "The target's package database could not be written.");
    // RestoreStatus changes only the copy in the task, so the database has to be set back
    // separately. Both are done before Fail, which ends a processing run.
    service_->GetDatabase()->SetPackageStatus(task->GetPackage().id, before);
    task->RestoreStatus(before);
    task->Fail(TaskError::Failure(TaskError::kCategoryFileSystem, error), false);
    return false;
  }
  return true;
}

// --- Running ------------------------------------------------------------------------

bool PackageTransaction::Start() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  // An empty transaction is refused without any status event, so the caller must not wait for one.
  if (tasks_.empty()) {
    return false;
  }
  aborted_ = false;
  finished_ = false;
  failedTasks_.clear();
  // Stages are left alone: a task that is already done is skipped by NextTask when the transaction
  // is started again.
  for (const auto& task : tasks_) {
    task->ResetForStart();
  }
  StartNextTask();
  // True only says that the run began. It may even have ended inside StartNextTask; the outcome
  // comes with the status event.
  return true;
}

// The first task in the list that is neither done nor failed in this run. A package therefore
// stays in front until its last stage, and null means that nothing is left to do.
PackageTask* PackageTransaction::NextTask() const {
  for (const auto& task : tasks_) {
    if (task->GetStage() != PackageTask::kStageDone && failedTasks_.count(task.get()) == 0) {
      return task.get();
    }
  }
  return nullptr;
}

void PackageTransaction::SetCurrentTask(int32_t order, PackageTask* task) {
  if (order >= PackageTask::kDownload && order <= PackageTask::kUninstall) {
    currentTasks_[order] = task;
  }
}

void PackageTransaction::StartNextTask() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (finished_) {
    return;
  }
  for (;;) {
    PackageTask* task = NextTask();
    // Tested on each pass and before the empty case, so an abort that arrives during the last
    // package is not reported as success.
    if (aborted_) {
      FinishFailed(TaskError::Cancelled(), false);
      return;
    }
    if (!task) {
      // Reached with failures only in a preparation, where the other packages went on. The run
      // still counts as failed and carries the first error.
      if (!failedTasks_.empty()) {
        FinishFailed(firstFailure_, true);
        return;
      }
      FinishSucceeded();
      return;
    }
    const Package& package = task->GetPackage();
    switch (package.operation) {
      case kOperationNone:
        // Marked done so that the next pass doesn't find the same task again; without this the
        // loop would never end.
        task->SetStage(PackageTask::kStageDone);
        continue;
      case kOperationUninstall:
        if (mode_ == kPrepare) {
          // Nothing to download: a removal changes the target, which only
          // the processing run does.
          task->SetStage(PackageTask::kStageDone);
          continue;
        }
        // The order is set before BeginChange, because a failure there is logged under the task's
        // order.
        task->SetOrder(PackageTask::kUninstall);
        if (!BeginChange(task)) {
          return;
        }
        SetCurrentTask(PackageTask::kUninstall, task);
        task->Step();
        return;
      case kOperationInstall:
        // The stage decides where an install goes on. A package not yet prepared passes through
        // download and check even in a processing run, then returns here as checked and is
        // installed. In a preparation the same stage means that the package is complete.
        switch (task->GetStage()) {
          case PackageTask::kStageNeedsDownload:
            RunTaskStep(task, PackageTask::kDownload);
            return;
          case PackageTask::kStageDownloaded:
            RunTaskStep(task, PackageTask::kCheck);
            return;
          case PackageTask::kStageChecked:
            if (mode_ == kProcess) {
              task->SetOrder(PackageTask::kInstall);
              if (!BeginChange(task)) {
                return;
              }
              RunTaskStep(task, PackageTask::kInstall);
              return;
            }
            task->SetStage(PackageTask::kStageDone);
            continue;
          // NextTask returns no task that is done, so of the named stages only kStageFailed ends
          // up here.
          default:
            FinishFailed(TaskError::Failure(TaskError::kCategoryInconsistency, 0), false);
            return;
        }
      default:
        FinishFailed(TaskError::Failure(TaskError::kCategoryInconsistency, 0), false);
        return;
    }
  }
}

void PackageTransaction::RunTaskStep(PackageTask* task, int32_t order) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  // Written once, before the first work on a package that is not installed. Later orders find the
  // status changed and skip the write. When the write fails, SetStatus has already reported it, so
  // there is nothing to add here.
  if (task->GetPackage().status == kStatusNotInstalled && !task->SetStatus(kStatusPreparing)) {
    return;
  }
  SetCurrentTask(order, task);
  task->SetOrder(order);
  task->Step();
}

void PackageTransaction::OnPackageTaskDone(PackageTask* task, int32_t result, const TaskError& error) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (finished_) {
    return;  // a late report of a step that was still pending at the end
  }
  Astring name;
  task->GetName(name);
  const char* orderName = PackageTask::OrderName(task->GetOrder());
  // A copy, because error refers to the task's own error, which SetError below may overwrite.
  TaskError failure = error;
  if (result == PackageTask::kSucceeded) {
    PackageDatabase* database = service_->GetDatabase();
    int32_t written = 0;
    switch (task->GetOrder()) {
      case PackageTask::kDownload:
        LMV_LOG(g_logStatusReports, kInfo, "Package %s is downloaded, starting check.", name.c_str());
        // Cleared before the next order begins: ClearCurrentTask finds its slot through the task's
        // order, which RunTaskStep replaces.
        ClearCurrentTask(task);
        RunTaskStep(task, PackageTask::kCheck);
        return;
      case PackageTask::kCheck:
        // On false, FinishCheck has already reported the failure through this very method, so
        // nothing may follow.
        if (!task->FinishCheck()) {
          return;
        }
        LMV_LOG(g_logStatusReports, kInfo, "Package %s is prepared.", name.c_str());
        ClearCurrentTask(task);
        StartNextTask();
        return;
      case PackageTask::kInstall:
        // Status and operation in one commit: one sync, and never one without the other.
        written = database->FinishInstall(task->GetPackage().id);
        if (written == 0) {
          LMV_LOG(g_logStatusReports, kInfo, "Package %s is installed.", name.c_str());
          ClearCurrentTask(task);
          if (RecordPackageDone(task)) {
            StartNextTask();
          }
          return;
        }
        break;
      case PackageTask::kUninstall:
        written = database->FinishUninstall(task->GetPackage());
        if (written == 0) {
          LMV_LOG(g_logStatusReports, kInfo, "Package %s is uninstalled.", name.c_str());
          ClearCurrentTask(task);
          if (RecordPackageDone(task)) {
            StartNextTask();
          }
          return;
        }
        break;
      default:
        return;
    }
    // Only a failed database write gets here. The package's work succeeded, but without its record
    // it is handled as a failure with the database's code.
    failure = TaskError::Failure(TaskError::kCategoryDatabase, written);
    task->SetError(failure);
    task->SetStage(PackageTask::kStageFailed);
    result = PackageTask::kFailed;
  }
  if (result == PackageTask::kRetry) {
    LMV_LOG(g_logStatusReports, kWarning,
            "Package %s has failed to %s, because category %d code %d, but will be retried.", name.c_str(),
            orderName, failure.category, failure.code);
    // The package goes to the back and starts again from its download stage. With A, B and C in
    // the list and A failing its check, the order becomes B, C, A.
    RequeueTask(task);
    task->SetStage(PackageTask::kStageNeedsDownload);
    ClearCurrentTask(task);
    StartNextTask();
    return;
  }
  if (result == PackageTask::kFailed) {
    LMV_LOG(g_logStatusReports, kWarning, "Package %s has failed to %s, because category %d code %d, no retry.",
            name.c_str(), orderName, failure.category, failure.code);
    ClearCurrentTask(task);
    if (mode_ == kPrepare && !aborted_ && failure.category != TaskError::kCategoryCancelled) {
      // A package that cannot be prepared fails alone: the others go on,
      // and the run ends with the first failure.
      if (failedTasks_.empty()) {
        firstFailure_ = failure;
      }
      failedTasks_.insert(task);
      StartNextTask();
      return;
    }
    // A processing run stops at its first final failure, so the packages behind this one are not
    // begun.
    FinishFailed(failure, true);
  }
}

void PackageTransaction::ScheduleTaskStep(int32_t delayMs, PackageTask* task) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  // Even without a delay the step runs from the event loop and not from inside the report that
  // asked for it, so the calls don't nest deeper with each file.
  if (delayMs <= 0) {
    auto* stepper = new PackageTaskIdleStepper(this, task);  // owned by the loop once attached
    ostrellib::eventloop::EventLoop* loop = service_->GetServiceThread()->GetEventLoop();
    if (!loop || stepper->Attach(loop) != 0 || stepper->Loop() == nullptr) {
      delete stepper;
    }
    return;
  }
  // The transaction owns the record until its timer fires; the destructor stops the timers that
  // are still waiting.
  delayedSteps_.push_back(std::make_unique<DelayedStep>(this, task, static_cast<uint32_t>(delayMs)));
}

// Cancels every task, including those already done, whose installs are taken back too. No status
// is posted from here: the run ends when the next step or report reaches FinishFailed.
void PackageTransaction::Abort() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  aborted_ = true;
  if (finished_) {
    return;
  }
  LMV_LOG(g_logPackageTransaction, kInfo, "Aborting current package transaction.");
  for (const auto& task : tasks_) {
    task->Cancel();
  }
}

void PackageTransaction::OnCommand(TransactionCommandEvent* event) { OnCommand(event->command); }

void PackageTransaction::OnCommand(int32_t command) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (command == TransactionCommandEvent::kAbort) {
    Abort();
  }
}

void PackageTransaction::RequeueTask(PackageTask* task) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  auto it = std::find_if(tasks_.begin(), tasks_.end(), [task](const auto& queued) { return queued.get() == task; });
  if (it == tasks_.end()) {
    return;
  }
  // The task itself does not move in memory, so currentTasks_, failedTasks_ and scheduled steps
  // can go on pointing to it.
  std::unique_ptr<PackageTask> moved = std::move(*it);
  tasks_.erase(it);
  tasks_.push_back(std::move(moved));
}

void PackageTransaction::ClearCurrentTask(PackageTask* task) {
  const int32_t order = task->GetOrder();
  if (order >= PackageTask::kDownload && order <= PackageTask::kUninstall) {
    currentTasks_[order] = nullptr;
  }
}

// On false the run has already been ended here, so the caller must not start another task.
bool PackageTransaction::RecordPackageDone(PackageTask* task) {
  if (RecordOnTarget()) {
    return true;
  }
  // The package is done, but the target still calls it "being changed": true
  // of it, and nothing more is changed without a record.
  LMV_LOG(g_logPackageTransaction, kWarning, "The target's package database could not be written.");
  const TaskError failure =
      TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(platform::GetLastError()));
  task->SetError(failure);
  FinishFailed(failure, true);
  return false;
}

void PackageTransaction::FinishSucceeded() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  RecordOnTarget();
  // Set before the event is posted. From then on StartNextTask and late task reports return at
  // once, so no second status can follow.
  finished_ = true;
  statusNotifier_.Post(
      std::make_unique<TransactionStatusEvent>(this, TransactionStatusEvent::kSucceeded, TaskError()));
}

void PackageTransaction::RemoveCopiesOfRevertedInstalls() {
  // Only an aborted processing run has copies to take back. After an ordinary failure the packages
  // keep their records and files as they are.
  if (mode_ != kProcess || !aborted_) {
    return;
  }
  std::vector<PackageTask*> marked;
  // All packages are marked before the target's record is written, so one write covers them all
  // and no copy is removed ahead of it.
  for (const auto& task : tasks_) {
    if (task->MarkCopiesForRemoval()) {
      marked.push_back(task.get());
    }
  }
  if (marked.empty()) {
    return;
  }
  // The target's record first stops calling these packages installed: a
  // copy is removed only while the record there says "being changed".
  if (!RecordOnTarget()) {
    LMV_LOG(g_logPackageTransaction, kWarning,
            "The target's package database could not be written; the copies of the cancelled packages stay.");
    return;
  }
  // The removals change the database again; the write in FinishFailed that follows carries their
  // result to the target.
  for (PackageTask* task : marked) {
    task->RemoveCopiesFromTarget();
  }
}

void PackageTransaction::FinishFailed(const TaskError& error, bool failed) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  // Comes before the record is written, so that the record already shows which copies are gone.
  RemoveCopiesOfRevertedInstalls();
  // Whatever the end, the target's record follows what was done.
  RecordOnTarget();
  finished_ = true;
  // The flag chooses only the kind of event. Callers pass false when StartNextTask meets an abort
  // or a task it can't continue, and true for failures of the work itself.
  statusNotifier_.Post(std::make_unique<TransactionStatusEvent>(
      this, failed ? TransactionStatusEvent::kFailed : TransactionStatusEvent::kAborted, error));
}

// --- Progress -------------------------------------------------------------------------

void PackageTransaction::OnTaskProgress(PackageTask* task, ProgressEvent event) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  // Each package counts twice its size, once for the download and once for the check. Take two
  // packages of 100 bytes, the first fully checked and the second with 40 bytes downloaded: the
  // second stands at 40 of 200, and the run at 100 + 100 + 40 = 240 of 400.
  const uint64_t size = task->GetPackage().size;
  uint64_t downloaded = 0;
  uint64_t checked = 0;
  if (event.stage == kStageDownload) {
    downloaded = event.done;
  } else if (event.stage == kStageChecksum) {
    // A check starts only after the whole download, so the package's full size, which PackageTask
    // put into total, counts as downloaded.
    downloaded = event.total;
    checked = event.done;
  }
  // The package's own figures are stored first, because the same sums are then extended to the
  // whole run and done and total are overwritten.
  event.packageDone = downloaded + checked;
  event.packageTotal = 2 * size;
  uint64_t overall = 0;
  for (const auto& queued : tasks_) {
    // Removals have nothing to download or check, so they count neither as done nor in the total.
    if (queued->GetPackage().operation != kOperationInstall) {
      continue;
    }
    overall += queued->GetPackage().size;
    if (queued.get() == task) {
      // The reporting task is already in the sums with its live figures; adding its counters as
      // well would count it twice.
      continue;
    }
    // Other packages count only for stages they have completed. One that is waiting with part of a
    // download adds to the total but not yet to what is done.
    if (queued->GetStage() >= PackageTask::kStageDownloaded) {
      downloaded += queued->GetDownloadedBytes();
    }
    if (queued->GetStage() >= PackageTask::kStageChecked) {
      checked += queued->GetCheckedBytes();
    }
  }
  event.done = downloaded + checked;
  event.total = 2 * overall;
  service_->PostProgress(event);
}

uint64_t PackageTransaction::GetInstalledBytes() const {
  uint64_t sum = 0;
  for (const auto& task : tasks_) sum += task->GetInstalledBytes();
  return sum;
}

uint64_t PackageTransaction::GetUninstalledBytes() const {
  uint64_t sum = 0;
  for (const auto& task : tasks_) sum += task->GetUninstalledBytes();
  return sum;
}

uint64_t PackageTransaction::GetInstallSize() const {
  uint64_t sum = 0;
  for (const auto& task : tasks_) sum += task->GetInstallSize();
  return sum;
}

uint64_t PackageTransaction::GetUninstallSize() const {
  uint64_t sum = 0;
  for (const auto& task : tasks_) sum += task->GetUninstallSize();
  return sum;
}

// The order is used directly as an index, so it must be one of the four real orders. The result is
// the first file of the current task that isn't done, or an empty string when no task has this
// order or all its files are done.
void PackageTransaction::GetCurrentFile(int32_t order, Astring& out) const {
  out = "";
  const PackageTask* task = currentTasks_[order];
  if (!task) {
    return;
  }
  for (const auto& file : task->FileTasks()) {
    if (file->GetState() != PackageFileTask::kStateDone) {
      file->GetPath(out);
      return;
    }
  }
}

void PackageTransaction::GetCurrentInstallFile(Astring& out) const { GetCurrentFile(PackageTask::kInstall, out); }

void PackageTransaction::GetCurrentUninstallFile(Astring& out) const {
  GetCurrentFile(PackageTask::kUninstall, out);
}

} // namespace updaterlib
