// The updater service: the one object through which the user interface
// drives the package updater. A library thread with its own event loop that
// opens the working copy of the package database, accepts commands
// (synchronise, prepare, process, cancel) on the caller's thread and runs
// them on its own, and reports through three notifiers without an owner
// thread: progress, state changes and the end of each run.
//
//   auto service = std::make_unique<UpdaterService>(folder, "wince", "1", manager, &locale);
//   service->SetTransactionFactory(factory);
//   service->taskDoneNotifier.AddListener(listener, handler);
//   service->CreateThread();              // opens the database: state 0 or -1
//   service->StartSynchronization();      // TaskDoneEvent kind 1 follows
//   ...
//   service->HardStop();
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/core/ThreadChecker.h"
#include "ostrellib/system/Athr.h"
#include "updaterlib/Group.h"
#include "updaterlib/Package.h"
#include "updaterlib/UpdaterEvents.h"

namespace ostrellib::localization {
class LocalizationConfig;
}
namespace ostrellib::network::http {
class HttpDownloadManager;
}

namespace updaterlib {

class EventOutbox;
class GroupModel;
class PackageDatabase;
class PackageModel;
class PackageTransactionFactory;
class SynchronizationService;
class ServiceRuns;

// The install and uninstall figures of a transaction, as ReportProgress posts them.
struct TransferProgress {
  uint64_t installed = 0;
  uint64_t installTotal = 0;
  Astring installPath;
  uint64_t removed = 0;
  uint64_t removeTotal = 0;
  Astring removePath;
};

class UpdaterService : public Athr, public ostrellib::core::ListenerBase {
public:
  // Service states.
  enum State : int32_t {
    kStateFailed = -1,
    kStateIdle = 0,
    kStateSynchronizing = 1,
    kStatePreparing = 2,
    kStateProcessing = 3,
    kStateInitial = 5,
  };

  // Command events, posted to the service thread only.
  class VoidParams : public ostrellib::core::Event {};
  class PreparePackagesParams : public ostrellib::core::Event {
  public:
    explicit PreparePackagesParams(std::vector<std::pair<int32_t, int32_t>> operations)
        : operations(std::move(operations)) {}
    std::vector<std::pair<int32_t, int32_t>> operations;
  };
  class PrepareCommandEvent : public ostrellib::core::Event {
  public:
    explicit PrepareCommandEvent(int32_t command) : command(command) {}
    int32_t command;  // 0: abort
  };

  UpdaterService(const Astring& dataFolder, const Astring& platform, const Astring& brand,
                 std::shared_ptr<ostrellib::network::http::HttpDownloadManager> downloadManager,
                 const ostrellib::localization::LocalizationConfig* localizationConfig);
  // Stops a thread that still runs before the service's parts go away.
  ~UpdaterService() override;

  // Queues the opening of the database as the thread's first work.
  bool InitInstance() override;

  // Replaces the factory of package transactions (set before the thread starts).
  void SetTransactionFactory(std::shared_ptr<PackageTransactionFactory> factory);
  std::shared_ptr<PackageTransactionFactory> TransactionFactory() const;

  // The unit of the wait before a failed download is tried again (n * n *
  // unit ms); 20000 unless changed (tests shorten it).
  void SetRetryDelayMs(uint32_t unit) { retryDelayMs_.store(unit, std::memory_order_release); }
  uint32_t GetRetryDelayMs() const { return retryDelayMs_.load(std::memory_order_acquire); }

  // --- Commands (any thread but the service's; results come as TaskDoneEvent) ---
  void StartSynchronization();
  // (package id, operation) pairs; operation 2 uninstall, 4 install.
  void PreparePackages(const std::vector<std::pair<int32_t, int32_t>>& operations);
  void StartProcessPackages();
  void Cancel();

  // Posts a transaction's install and uninstall progress (stages 1 and 2),
  // each only when its total is not 0, whatever a cancellation says.
  void ReportProgress(const TransferProgress& progress);

  // List models over the service's database, owned by the caller; empty
  // models while the database is not open. Mode 0 install, 1 uninstall.
  std::unique_ptr<PackageModel> CreatePackageModel(int32_t mode, int32_t groupId);
  std::unique_ptr<GroupModel> CreateGroupModel(int32_t mode, int32_t parentGroupId);

  // Kind 3 and flag 1 when the folder has a subfolder "defs", else -1 and -1.
  static void DetectInstallation(const char* folder, int32_t& kind, int32_t& flag);
  // Deletes the product's folders of the older layout and "Lumavika.exe"
  // from the folder; false at the first failure, or when flag is not 1.
  static bool RemoveOldInstallation(const char* folder, int32_t flag);

  // The state; may be read without the lock.
  int32_t GetState() const { return state_.load(std::memory_order_acquire); }
  bool IsCancelRequested() const { return cancelRequested_.load(std::memory_order_acquire); }

  // --- For the runs of the service (synchronisation, transactions) -------------
  // Posts a copy of the event unless a cancellation was requested.
  void PostProgress(const ProgressEvent& event);
  // End a run: state back to idle, then the TaskDoneEvent. A synchronisation
  // is ended by the run number it was started as; an end for a run that has
  // already ended (cancelled) is dropped.
  void FinishSynchronization(uint64_t run, int32_t code, const char* text);
  void FinishPreparation(int32_t code);
  void FinishProcessing(int32_t code);
  // The merge step of synchronisation `run`; nothing is merged once that run
  // has ended. Ends the run with 0 or 8.
  void MergeUpdateDescription(uint64_t run, const std::vector<Group>& groups, const std::vector<Package>& packages);
  // Whether the synchronisation `run` may go on (not ended, not cancelled).
  // With a task id, also records it as that run's download for Cancel.
  bool AdmitSynchronization(uint64_t run, uint64_t taskId);
  bool IsSynchronizationCurrent(uint64_t run);

  std::shared_ptr<PackageDatabase> Database() const;
  const Astring& DataFolder() const { return dataFolder_; }
  const Astring& DescriptionFile() const { return descriptionFile_; }
  const std::shared_ptr<ostrellib::network::http::HttpDownloadManager>& DownloadManager() const {
    return downloadManager_;
  }

  // Output notifiers; listeners run on the thread that reports, never inside
  // the service's lock, and may call the service (from any thread). The
  // reports of one thread arrive in order; those of different threads may
  // interleave (a state event carries the old state and the new one).
  ostrellib::core::Notifier progressNotifier;
  ostrellib::core::Notifier taskDoneNotifier;
  ostrellib::core::Notifier stateNotifier;
  // The abort command for the running transaction (handled on the service thread).
  ostrellib::core::Notifier cancelCommand;

private:
  friend class ServiceRuns;
  class MergeSwitch;

  void _Initialize();
  bool OpenDatabase();
  // Stores the new state and adds its report to the outbox, which posts it
  // once lock_ has been released; called with lock_ held.
  void SetState(int32_t newState, EventOutbox& outbox);
  void RejectCommand(int32_t kind, EventOutbox& outbox);

  void OnSynchronize(VoidParams* event);
  void OnPreparePackages(PreparePackagesParams* event);
  void OnStartProcessPackages(VoidParams* event);
  // The preparation and processing runs (UpdaterServiceRuns.cpp).
  void RunPreparation(const std::vector<std::pair<int32_t, int32_t>>& operations);
  void RunProcessing();

  std::shared_ptr<ostrellib::network::http::HttpDownloadManager> downloadManager_;
  std::unique_ptr<SynchronizationService> syncService_;
  std::shared_ptr<PackageTransactionFactory> transactionFactory_;
  const Astring dataFolder_;
  std::string brand_;
  std::string platform_;
  const Astring cacheFolder_;
  const Astring descriptionFile_;

  ostrellib::core::Notifier synchroniseCommand_;
  ostrellib::core::Notifier prepareCommand_;
  ostrellib::core::Notifier processCommand_;

  std::atomic<bool> cancelRequested_{false};
  std::atomic<uint32_t> retryDelayMs_{20000};
  std::shared_ptr<PackageDatabase> database_;
  const ostrellib::localization::LocalizationConfig* localizationConfig_;

  // Guards the state changes, the acceptance of commands, the database
  // pointer and the synchronisation's run token below. No output event is
  // posted while it is held (their listeners may wait for another thread
  // that calls the service); they wait in an EventOutbox until it is released.
  mutable std::recursive_mutex lock_;
  std::atomic<int32_t> state_{kStateInitial};

  // The synchronisation's run token: each accepted synchronisation gets the
  // next run number; it is open until its one end has been reported (by the
  // run or by Cancel), and a run that is not the open one may not start a
  // download, merge or report.
  uint64_t syncRun_ = 0;
  uint64_t syncStartedRun_ = 0;
  bool syncOpen_ = false;
  uint64_t syncTaskId_ = 0;
  bool syncHasTask_ = false;
  // The switch of the merge that is running (on the download's thread), and
  // whether a Cancel during it left the storing of the state to the merge.
  MergeSwitch* mergeSwitch_ = nullptr;
  bool stateStorePending_ = false;

  // The preparation and processing runs and their transaction; last, so
  // that they go first.
  std::unique_ptr<ServiceRuns> runs_;

  // The service thread, bound when it starts (InitInstance).
  ostrellib::core::ThreadChecker serviceThread_{"UpdaterService", ostrellib::core::ThreadChecker::kDetached};
};

} // namespace updaterlib
