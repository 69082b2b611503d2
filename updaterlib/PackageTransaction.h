// One prepare or process request of the updater service over a list of
// packages: runs the package tasks one step at a time on the service
// thread's event loop (uninstalls first, then installs), records each
// package's result in the database, retries a package once where its task
// asks for it, aborts on the user's cancel, sums the progress of all
// packages and reports one TransactionStatusEvent at its end. A package that
// cannot be prepared fails alone: the preparation goes on with the others
// and ends with the first failure.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Event.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/core/ThreadChecker.h"
#include "ostrellib/eventloop/EventLoopSource.h"
#include "ostrellib/eventloop/Timer.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/UpdaterEvents.h"

namespace updaterlib {

class PackageTask;
class PackageTransaction;
class TransactionHost;
class TransactionCommandEvent;

class TransactionStatusEvent : public ostrellib::core::Event {
public:
  enum Status : int32_t { kSucceeded = 0, kFailed = 1, kAborted = 2 };
  TransactionStatusEvent(PackageTransaction* transaction, int32_t status, const TaskError& error)
      : transaction(transaction), status(status), error(error) {}

  PackageTransaction* transaction;
  int32_t status;
  TaskError error;
};

class PackageTransaction : public ostrellib::core::ListenerBase {
public:
  enum Mode : int32_t { kPrepare = 0, kProcess = 1 };

  // Runs one step of one task once, at the loop's next dispatch.
  class PackageTaskIdleStepper : public ostrellib::eventloop::EventLoopSource {
  public:
    static constexpr int32_t kPriority = 3000;
    PackageTaskIdleStepper(PackageTransaction* transaction, PackageTask* task);
    ~PackageTaskIdleStepper() override;
    bool Prepare(int* timeoutMs) override;
    bool Check() override;
    bool Dispatch() override;

  private:
    friend class PackageTransaction;
    PackageTransaction* transaction_;
    PackageTask* task_;
  };

  // Runs one step of one task once, after a delay.
  struct DelayedStep {
    DelayedStep(PackageTransaction* transaction, PackageTask* task, uint32_t delayMs);
    void OnTimer();

    PackageTask* task;
    PackageTransaction* transaction;
    ostrellib::eventloop::Timer timer;
  };

  PackageTransaction(TransactionHost* service, int32_t mode);
  ~PackageTransaction() override;
  PackageTransaction(const PackageTransaction&) = delete;
  PackageTransaction& operator=(const PackageTransaction&) = delete;

  // Filled by the factory before the start.
  void AppendTask(std::unique_ptr<PackageTask> task);
  // How a processing run writes the working database to the target's own
  // record (true when written). Called before a package's files change,
  // after each package and at the end of the run; never by a preparation,
  // which leaves the target as it is. Without one, nothing is written.
  void SetTargetRecorder(std::function<bool()> recorder);

  // False (and no event) when there is no task.
  bool Start();
  void StartNextTask();
  void OnPackageTaskDone(PackageTask* task, int32_t result, const TaskError& error);
  void RunTaskStep(PackageTask* task, int32_t order);
  void ScheduleTaskStep(int32_t delayMs, PackageTask* task);
  void OnTaskProgress(PackageTask* task, ProgressEvent event);
  void Abort();
  void OnCommand(TransactionCommandEvent* event);
  // Command 0 aborts; no other command exists.
  void OnCommand(int32_t command);

  uint64_t GetInstalledBytes() const;
  uint64_t GetUninstalledBytes() const;
  uint64_t GetInstallSize() const;
  uint64_t GetUninstallSize() const;
  void GetCurrentInstallFile(Astring& out) const;
  void GetCurrentUninstallFile(Astring& out) const;

  void RequeueTask(PackageTask* task);
  void ClearCurrentTask(PackageTask* task);
  void FinishSucceeded();
  void FinishFailed(const TaskError& error, bool failed);

  int32_t GetMode() const { return mode_; }
  TransactionHost* GetService() const { return service_; }
  ostrellib::core::Notifier& StatusNotifier() { return statusNotifier_; }
  bool IsFinished() const { return finished_; }
  bool IsAborted() const { return aborted_; }
  std::size_t TaskCount() const { return tasks_.size(); }
  PackageTask* TaskAt(std::size_t index) const { return tasks_[index].get(); }

private:
  friend class PackageTaskIdleStepper;
  friend struct DelayedStep;

  PackageTask* NextTask() const;
  void SetCurrentTask(int32_t order, PackageTask* task);
  void GetCurrentFile(int32_t order, Astring& out) const;
  void RemoveDelayedStep(DelayedStep* step);
  bool RecordOnTarget();
  // Marks the package as being changed, on the target too; false (and the
  // task failed) when that could not be done.
  bool BeginChange(PackageTask* task);
  // The target's record after a package is done; false (and the run ended)
  // when it could not be written.
  bool RecordPackageDone(PackageTask* task);
  // At the end of a cancelled processing run: removes from the target what
  // the run copied for the installs the cancel took back.
  void RemoveCopiesOfRevertedInstalls();

  std::list<std::unique_ptr<DelayedStep>> delayedSteps_;
  std::vector<std::unique_ptr<DelayedStep>> spentSteps_;
  int32_t mode_;
  std::deque<std::unique_ptr<PackageTask>> tasks_;
  PackageTask* currentTasks_[5] = {};
  TransactionHost* service_;
  ostrellib::core::Notifier statusNotifier_;
  bool aborted_ = false;
  bool finished_ = false;
  // Idle steppers attached to the loop that have not run yet.
  std::set<PackageTaskIdleStepper*> idleSteppers_;
  // Prepare mode: the packages that failed (set aside while the others go
  // on) and the first failure, which ends the run.
  std::set<const PackageTask*> failedTasks_;
  TaskError firstFailure_;
  // The service thread, bound by the first checked call. The byte and file
  // getters are left unchecked: a job thread's progress report reads them.
  ostrellib::core::ThreadChecker serviceThread_{"PackageTransaction", ostrellib::core::ThreadChecker::kDetached};
  std::function<bool()> targetRecorder_;
};

} // namespace updaterlib
