// The work of one package inside a package transaction: a copy of its
// record, the file tasks of its files, the order it carries out, its stage,
// its byte counters and its result. Each step handles the next file that
// still needs the order; when none does, the task reports to the transaction.
// Runs on the updater service thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/core/ThreadChecker.h"
#include "updaterlib/Package.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/UpdaterEvents.h"

namespace updaterlib {

class PackageFileTask;
class PackageTransaction;

class PackageTask : public ostrellib::core::ListenerBase {
public:
  enum Order : int32_t { kUndefined = 0, kDownload = 1, kCheck = 2, kInstall = 3, kUninstall = 4 };
  enum Stage : int32_t {
    kStageNeedsDownload = 0,
    kStageDownloaded = 2,
    kStageChecked = 4,
    kStageDone = 9,
    kStageFailed = 10,
  };
  // Results of a report to the transaction.
  enum Result : int32_t { kSucceeded = 0, kRetry = 1, kFailed = 2 };

  PackageTask(PackageTransaction* transaction, const Package& package);
  ~PackageTask() override;
  PackageTask(const PackageTask&) = delete;
  PackageTask& operator=(const PackageTask&) = delete;

  // The package's size when it is to be installed / removed, else 0.
  virtual uint64_t GetInstallSize();
  virtual uint64_t GetUninstallSize();

  static const char* OrderName(int32_t order);

  void GetName(Astring& out) const { out = package_.name.c_str(); }
  // Appends the file task and counts what earlier runs already did for it.
  void AddFileTask(std::unique_ptr<PackageFileTask> fileTask);
  void Step();
  void OnFileTaskDone(PackageFileTask* fileTask, int32_t result, const TaskError& error);
  void OnProgress(ProgressEvent event);
  void Fail(const TaskError& error, bool retryable);
  void Succeed();
  // Writes the package's status; a failed write fails the task (false).
  bool SetStatus(int32_t status);
  // The end of a check: the verified modes of the files and the status
  // "prepared", in one commit; a failed write fails the task (false).
  bool FinishCheck();
  // The record's status only, after the database was set back to it.
  void RestoreStatus(int32_t status) { package_.status = status; }
  void Cancel();
  void Revert();
  // After a cancel took an install back: picks the files that this run
  // copied to the target and that no installed package names, and records
  // the package as being changed with those files on the target (the next
  // run removes what stays). False when there are none.
  bool MarkCopiesForRemoval();
  // Removes the picked copies from the target. A file removed is no longer
  // present; once all are gone the package is not installed again,
  // otherwise it stays being changed.
  void RemoveCopiesFromTarget();
  // Waits for the running job of every file task and lets none start.
  void CloseJobs();
  void ResetForStart();
  void RequeueFileTask(PackageFileTask* fileTask);
  uint64_t GetInstalledBytes() const;
  uint64_t GetUninstalledBytes() const;

  PackageTransaction* GetTransaction() const { return transaction_; }
  const Package& GetPackage() const { return package_; }
  const std::vector<std::unique_ptr<PackageFileTask>>& FileTasks() const { return fileTasks_; }
  int32_t GetStage() const { return stage_; }
  void SetStage(int32_t stage) { stage_ = stage; }
  int32_t GetOrder() const { return order_; }
  void SetOrder(int32_t order) { order_ = order; }
  const TaskError& GetError() const { return error_; }
  void SetError(const TaskError& error) { error_ = error; }
  int32_t GetRetryCount() const { return retryCount_; }
  uint64_t GetDownloadedBytes() const { return downloadedBytes_; }
  uint64_t GetCheckedBytes() const { return checkedBytes_; }
  bool IsCancelled() const { return cancelled_; }

private:
  void DownloadStep();
  void CheckStep();
  void InstallStep();
  void UninstallStep();

  PackageTransaction* transaction_;
  Package package_;
  // The package's status when the task was made: what a cancelled removal
  // goes back to.
  int32_t statusAtStart_;
  std::vector<std::unique_ptr<PackageFileTask>> fileTasks_;
  int32_t stage_;
  TaskError error_;
  int32_t retryCount_ = 0;
  int32_t order_ = kUndefined;
  uint64_t downloadedBytes_ = 0;
  uint64_t checkedBytes_ = 0;
  bool cancelled_ = false;
  // Copies on the target that the cancel's undo removes (MarkCopiesForRemoval).
  std::vector<PackageFileTask*> copiesToRemove_;
  // The service thread, bound by the first checked call (the byte getters
  // are left unchecked: a job thread's progress report reads them).
  ostrellib::core::ThreadChecker serviceThread_{"PackageTask", ostrellib::core::ThreadChecker::kDetached};
};

} // namespace updaterlib
