#include "updaterlib/UpdaterService.h"
#include "updaterlib/ServiceRuns.h"

#include <atomic>

#include "ostrellib/core/Translator.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/files/Afile.h"
#include "ostrellib/files/FileSystem.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "updaterlib/EventOutbox.h"
#include "updaterlib/GroupModel.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageModel.h"
#include "updaterlib/SynchronizationService.h"
#include "updaterlib/TaskError.h"

LMV_DEFINE_LOG_MODULE(g_logUpdaterService, "UpdaterService");

namespace updaterlib {
namespace {

using ostrellib::debug::kDebug;
using ostrellib::debug::kError;
using Guard = std::lock_guard<std::recursive_mutex>;

Astring JoinPath(const Astring& folder, const char* name) {
  Astring path = folder;
  path.AppendPath(name);
  return path;
}

} // namespace

// The stop switch of one synchronisation's merge. The merge runs on the
// download's thread and reads the switch without a lock; Cancel throws it
// from the user's thread and so never waits for the merge. Once the merge
// has passed its commit the switch can no longer be thrown.
class UpdaterService::MergeSwitch : public PackageDatabase::MergeGate {
public:
  bool MayContinue() override { return phase_.load(std::memory_order_acquire) == kRunning; }
  bool MayCommit() override { return Leave(kCommitting); }
  // False when the merge has already committed (or is committing).
  bool Stop() { return Leave(kStopped); }

private:
  enum Phase : int { kRunning, kStopped, kCommitting };
  bool Leave(int to) {
    int expected = kRunning;
    return phase_.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
  }
  std::atomic<int> phase_{kRunning};
};

UpdaterService::UpdaterService(const Astring& dataFolder, const Astring& platform, const Astring& brand,
                               std::shared_ptr<ostrellib::network::http::HttpDownloadManager> downloadManager,
                               const ostrellib::localization::LocalizationConfig* localizationConfig)
    : cancelCommand(this),
      downloadManager_(std::move(downloadManager)),
      dataFolder_(dataFolder),
      brand_(brand.c_str()),
      platform_(platform.c_str()),
      cacheFolder_(dataFolder + "/updates"),
      descriptionFile_(dataFolder + "/updates" + "/updates.xml"),
      synchroniseCommand_(this),
      prepareCommand_(this),
      processCommand_(this),
      localizationConfig_(localizationConfig) {
  // The transaction runs make the default factory of local tasks until
  // SetTransactionFactory gives the target's.
  synchroniseCommand_.AddListener(this, &UpdaterService::OnSynchronize);
  prepareCommand_.AddListener(this, &UpdaterService::OnPreparePackages);
  processCommand_.AddListener(this, &UpdaterService::OnStartProcessPackages);
}

UpdaterService::~UpdaterService() {
  // The thread's handlers use the parts below: it must end before they go.
  if (ThreadId() != 0 && !IsFinished() && !IsAbandoned()) {
    HardStop();
  }
  syncService_.reset();
}

bool UpdaterService::InitInstance() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (!Athr::InitInstance()) {
    return false;
  }
  return PostAsyncCall([this] { _Initialize(); });
}

void UpdaterService::SetTransactionFactory(std::shared_ptr<PackageTransactionFactory> factory) {
  Guard hold(lock_);
  transactionFactory_ = std::move(factory);
}

std::shared_ptr<PackageTransactionFactory> UpdaterService::TransactionFactory() const {
  Guard hold(lock_);
  return transactionFactory_;
}

std::shared_ptr<PackageDatabase> UpdaterService::Database() const {
  Guard hold(lock_);
  return database_;
}

bool UpdaterService::OpenDatabase() {
  auto database = std::make_shared<PackageDatabase>();
  const int32_t result = database->Init(dataFolder_.c_str(), localizationConfig_);
  Guard hold(lock_);
  database_ = std::move(database);
  return result == PackageDatabase::kOk;
}

void UpdaterService::_Initialize() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  const bool opened = OpenDatabase();
  EventOutbox outbox;
  Guard hold(lock_);
  if (!opened) {
    LMV_LOG(g_logUpdaterService, kError, "Failed to initialize package database on service start.");
    const int32_t old = state_.exchange(kStateFailed, std::memory_order_acq_rel);
    outbox.Add(stateNotifier, std::make_unique<StateChangedEvent>(kStateFailed, old));
    return;
  }
  if (brand_.empty()) {
    database_->GetBrand(brand_);
  }
  if (platform_.empty()) {
    database_->GetPlatform(platform_);
  }
  SetState(kStateIdle, outbox);
}

void UpdaterService::SetState(int32_t newState, EventOutbox& outbox) {
  const int32_t old = state_.load(std::memory_order_acquire);
  const bool stored = database_ && database_->SetUpdaterState(newState) == PackageDatabase::kOk;
  const int32_t now = stored ? newState : kStateFailed;
  state_.store(now, std::memory_order_release);
  outbox.Add(stateNotifier, std::make_unique<StateChangedEvent>(now, old));
}

void UpdaterService::RejectCommand(int32_t kind, EventOutbox& outbox) {
  outbox.Add(taskDoneNotifier, std::make_unique<TaskDoneEvent>(kind, kResultBusy, nullptr));
}

void UpdaterService::StartSynchronization() {
  EventOutbox outbox;
  Guard hold(lock_);
  if (GetState() != kStateIdle) {
    RejectCommand(kKindSynchronization, outbox);
    return;
  }
  ++syncRun_;
  syncOpen_ = true;
  syncHasTask_ = false;
  SetState(kStateSynchronizing, outbox);
  // After the state change has been reported: the run's own reports follow it.
  outbox.Add(synchroniseCommand_, std::make_unique<VoidParams>());
}

void UpdaterService::PreparePackages(const std::vector<std::pair<int32_t, int32_t>>& operations) {
  EventOutbox outbox;
  Guard hold(lock_);
  outbox.Add(progressNotifier, std::make_unique<ProgressEvent>(kStagePreparationRequested, nullptr, 0, 0));
  if (GetState() != kStateIdle) {
    RejectCommand(kKindPreparation, outbox);
    return;
  }
  auto params = std::make_unique<PreparePackagesParams>(operations);
  SetState(kStatePreparing, outbox);
  outbox.Add(prepareCommand_, std::move(params));
}

void UpdaterService::StartProcessPackages() {
  EventOutbox outbox;
  Guard hold(lock_);
  const int32_t state = GetState();
  if (state == kStateProcessing) {
    return;
  }
  if (state != kStateIdle) {
    RejectCommand(kKindProcessing, outbox);
    return;
  }
  SetState(kStateProcessing, outbox);
  outbox.Add(processCommand_, std::make_unique<VoidParams>());
}

void UpdaterService::Cancel() {
  if (GetState() == kStateSynchronizing) {
    uint64_t taskToRemove = 0;
    bool removeTask = false;
    {
      EventOutbox outbox;
      Guard hold(lock_);
      if (!syncOpen_) {
        return;  // the synchronisation has just reported its own end
      }
      if (mergeSwitch_ != nullptr && !mergeSwitch_->Stop()) {
        return;  // the merge is committing: the run ends with its own result
      }
      // The cancellation is the run's one end: the run may neither start a
      // download nor merge nor report once this is set.
      syncOpen_ = false;
      if (syncService_) {
        syncService_->MarkCancelled();
      }
      removeTask = syncHasTask_;
      taskToRemove = syncTaskId_;
      if (mergeSwitch_ != nullptr) {
        // The stopped merge holds the database until it has rolled back; it
        // stores the state then, so that the cancel never waits for it.
        const int32_t old = state_.exchange(kStateIdle, std::memory_order_acq_rel);
        stateStorePending_ = true;
        outbox.Add(stateNotifier, std::make_unique<StateChangedEvent>(kStateIdle, old));
      } else {
        SetState(kStateIdle, outbox);
      }
      outbox.Add(taskDoneNotifier, std::make_unique<TaskDoneEvent>(kKindSynchronization, kResultCancelled, nullptr));
      state_.store(kStateIdle, std::memory_order_release);
    }
    // Outside the lock: removing a request reports its end through the
    // manager, whose report lock the download's thread may hold while it
    // waits for ours.
    if (removeTask && downloadManager_) {
      downloadManager_->RemoveTask(taskToRemove);
    }
    return;
  }
  bool expected = false;
  if (cancelRequested_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
    progressNotifier.Post(std::make_unique<ProgressEvent>(kStageCancelRequested, nullptr, 0, 0));
    cancelCommand.Post(std::make_unique<PrepareCommandEvent>(0));
  }
}

void UpdaterService::ReportProgress(const TransferProgress& progress) {
  if (progress.installTotal != 0) {
    progressNotifier.Post(std::make_unique<ProgressEvent>(kStageInstall, progress.installPath.c_str(),
                                                          progress.installed, progress.installTotal));
  }
  if (progress.removeTotal != 0) {
    progressNotifier.Post(std::make_unique<ProgressEvent>(kStageUninstall, progress.removePath.c_str(),
                                                          progress.removed, progress.removeTotal));
  }
}

void UpdaterService::PostProgress(const ProgressEvent& event) {
  if (!cancelRequested_.load(std::memory_order_acquire)) {
    progressNotifier.Post(std::make_unique<ProgressEvent>(event));
  }
}

bool UpdaterService::AdmitSynchronization(uint64_t run, uint64_t taskId) {
  Guard hold(lock_);
  if (!syncOpen_ || run != syncRun_) {
    return false;
  }
  syncTaskId_ = taskId;
  syncHasTask_ = true;
  return true;
}

bool UpdaterService::IsSynchronizationCurrent(uint64_t run) {
  Guard hold(lock_);
  return syncOpen_ && run == syncRun_;
}

void UpdaterService::OnSynchronize(VoidParams*) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  uint64_t run = 0;
  {
    Guard hold(lock_);
    // A run cancelled before its command arrived, or a command whose run
    // another command has already started, does nothing.
    if (!syncOpen_ || syncStartedRun_ == syncRun_) {
      return;
    }
    run = syncRun_;
    syncStartedRun_ = run;
    if (!syncService_) {
      syncService_ = std::make_unique<SynchronizationService>(brand_, platform_, std::string(), this,
                                                              downloadManager_, descriptionFile_, localizationConfig_);
    }
  }
  syncService_->Start(run);
}

void UpdaterService::MergeUpdateDescription(uint64_t run, const std::vector<Group>& groups,
                                            const std::vector<Package>& packages) {
  // The merge runs without the service's lock. Its switch stays registered
  // until the run has reported its end: a Cancel meanwhile either stops the
  // merge (nothing is merged and the cancellation is the run's end) or, once
  // the merge commits, comes too late (the merge reports the end).
  MergeSwitch mergeSwitch;
  std::shared_ptr<PackageDatabase> database;
  {
    Guard hold(lock_);
    if (!syncOpen_ || run != syncRun_) {
      return;
    }
    mergeSwitch_ = &mergeSwitch;
    database = database_;
  }
  PostProgress(
      ProgressEvent(kStageSynchronization, TranslateText(GetTranslator(), "merging database info"), 75, 100));
  const int32_t result = database->UpdateDatabase(groups, packages, &mergeSwitch);
  if (result != PackageDatabase::kStopped) {
    if (!brand_.empty()) {
      database->SetBrand(brand_);
    }
    if (!platform_.empty()) {
      database->SetPlatform(platform_);
    }
    database->SetApplicationFromInstalled();
    FinishSynchronization(run, result == PackageDatabase::kOk ? kResultOk : kResultDatabaseFailed, nullptr);
  }

  Guard hold(lock_);
  if (mergeSwitch_ == &mergeSwitch) {
    mergeSwitch_ = nullptr;
  }
  if (stateStorePending_) {
    // A Cancel during the merge left the state for now, when the database is free.
    stateStorePending_ = false;
    if (database->SetUpdaterState(GetState()) != PackageDatabase::kOk) {
      LMV_LOG(g_logUpdaterService, kError, "Failed to store the state after a cancelled merge.");
    }
  }
}

void UpdaterService::FinishSynchronization(uint64_t run, int32_t code, const char* text) {
  EventOutbox outbox;
  Guard hold(lock_);
  if (!syncOpen_ || run != syncRun_) {
    LMV_LOG(g_logUpdaterService, kDebug, "End %d of an ended synchronisation dropped.", code);
    return;
  }
  syncOpen_ = false;
  syncHasTask_ = false;
  SetState(kStateIdle, outbox);
  outbox.Add(taskDoneNotifier, std::make_unique<TaskDoneEvent>(kKindSynchronization, code, text));
}

void UpdaterService::FinishPreparation(int32_t code) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  EventOutbox outbox;
  Guard hold(lock_);
  SetState(kStateIdle, outbox);
  outbox.Add(taskDoneNotifier, std::make_unique<TaskDoneEvent>(kKindPreparation, code, TranslatedResultCodeText(code)));
}

void UpdaterService::FinishProcessing(int32_t code) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (std::shared_ptr<PackageDatabase> database = Database()) {
    database->SetApplicationFromInstalled();
  }
  EventOutbox outbox;
  Guard hold(lock_);
  SetState(kStateIdle, outbox);
  outbox.Add(taskDoneNotifier, std::make_unique<TaskDoneEvent>(kKindProcessing, code, nullptr));
}

void UpdaterService::OnPreparePackages(PreparePackagesParams* event) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  cancelRequested_.store(false, std::memory_order_release);
  RunPreparation(event->operations);
}

void UpdaterService::OnStartProcessPackages(VoidParams*) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  RunProcessing();
}

std::unique_ptr<PackageModel> UpdaterService::CreatePackageModel(int32_t mode, int32_t groupId) {
  std::shared_ptr<PackageDatabase> database = Database();
  if (!database || !database->IsOpen()) {
    return std::make_unique<PackageModel>();
  }
  return std::make_unique<PackageModel>(*database, mode, groupId);
}

std::unique_ptr<GroupModel> UpdaterService::CreateGroupModel(int32_t mode, int32_t parentGroupId) {
  std::shared_ptr<PackageDatabase> database = Database();
  if (!database || !database->IsOpen()) {
    return std::make_unique<GroupModel>();
  }
  return std::make_unique<GroupModel>(*database, mode, parentGroupId);
}

void UpdaterService::DetectInstallation(const char* folder, int32_t& kind, int32_t& flag) {
  kind = -1;
  flag = -1;
  if (folder == nullptr) {
    return;
  }
  if (IsDirectory(JoinPath(folder, "defs"))) {
    kind = 3;
    flag = 1;
  }
}

bool UpdaterService::RemoveOldInstallation(const char* folder, int32_t flag) {
  if (flag != 1 || folder == nullptr || *folder == '\0') {
    return false;
  }
  static const char* const kFolders[] = {"fonts", "gps",    "history", "loc",    "maps",
                                         "scripts", "skins", "traces",  "voices", "defs"};
  for (const char* name : kFolders) {
    const Astring path = JoinPath(folder, name);
    if (!FileExists(path)) {
      continue;
    }
    // The walk of the contents renames its Afile: the folder is deleted through another.
    Afile walker;
    Afile folderFile(path.c_str());
    if (!walker.DeleteDirectoryContents(path.c_str()) || !folderFile.Delete()) {
      return false;
    }
  }
  const Astring program = JoinPath(folder, "Lumavika.exe");
  if (FileExists(program)) {
    Afile file(program.c_str());
    if (!file.Delete()) {
      return false;
    }
  }
  return true;
}

} // namespace updaterlib
