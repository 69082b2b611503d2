// The install page: the main dialog's first page and the wizard's working
// surface. For the chosen target it makes the target's transaction factory
// (which copies the target's package database into the working folder),
// starts the updater service on that copy and looks for updates as soon as
// the service is idle. It shows the package grid in install or uninstall
// mode, the target with its free space, and a status text over the grid
// while a synchronisation runs or after it failed.
//
// Threads: the service's listeners run on the thread that reports (mostly
// the service's); they only keep what they were told under lock_ and post
// WM_USER+11 (a synchronisation ended) or WM_USER+12 (the service's state
// changed) to the page, whose handlers run on the user-interface thread.
// Each post carries the generation of the service that sent it, so that a
// report of a service already replaced by a storage change is dropped.
// Everything else runs on the user-interface thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ostrellib/core/Notifier.h"
#include "platform/ui/DialogBase.h"

class InstallGrid;
class WizardPackageTransactionFactory;

namespace updaterlib {
class StateChangedEvent;
class TaskDoneEvent;
class UpdaterService;
}

class TabInstall : public platform::ui::DialogBase, public ostrellib::core::ListenerBase {
public:
  static constexpr int kTemplateId = 137;
  static constexpr int kIdFrame = 1045;
  static constexpr int kIdStatus = 1181;
  static constexpr int kIdSizeLabel1 = 1046;
  static constexpr int kIdSizeLabel2 = 1048;
  static constexpr int kIdTargetLabel = 1049;
  static constexpr int kIdInstall = 1047;
  static constexpr int kIdRefresh = 1035;
  static constexpr int kIdChooseStorage = 1034;
  static constexpr int kIdGetAvailableItems = 1050;
  static constexpr int kIdCheckInstallFiles = 1033;
  static constexpr int kIdGrid = 4097;

  // The page's messages (posted by its listeners).
  static constexpr uint32_t kMessageSyncFinished = 0x400 + 11;
  static constexpr uint32_t kMessageServiceState = 0x400 + 12;

  // Runs the target choice from the page: whether a cancel ends the wizard,
  // and the bytes the selection needs (negative when it frees space). 0 when
  // a storage was chosen (the selection then holds it).
  using TargetChoice = std::function<int(bool endWizardOnCancel, int64_t bytesNeeded)>;
  // What the Install (Uninstall) button starts.
  using InstallCommand = std::function<void(TabInstall& page)>;

  TabInstall();
  ~TabInstall() override;

  // (Re)starts the updater machinery for the chosen target: a new factory,
  // the database copy, a new service on it and its first synchronisation.
  // False when the target cannot be prepared or the service does not start;
  // the page then has no service.
  bool Init();
  void SetMode(bool uninstall);
  bool IsUninstallMode() const;
  // Starts a synchronisation when the service is idle and shows the syncing
  // text; otherwise shows the synchronisation error. False when none started.
  bool StartSynchronization();
  void UpdateTargetLabel();

  void SetTargetChoice(TargetChoice choice) { targetChoice_ = std::move(choice); }
  void SetInstallCommand(InstallCommand command) { installCommand_ = std::move(command); }

  InstallGrid& Grid() { return *grid_; }
  const std::shared_ptr<updaterlib::UpdaterService>& Service() const { return updaterService_; }
  const std::shared_ptr<WizardPackageTransactionFactory>& Factory() const { return transactionFactory_; }
  bool IsSynchronised() const { return synchronised_.load(); }
  // How many services the page has started so far.
  int ServiceStarts() const { return serviceStarts_; }

  // Button handlers (public for the main dialog and tests).
  void OnInstall();
  void OnCheckInstallFiles();
  void OnRefresh();
  void OnChooseStorage();
  void OnGetAvailableItems();

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnPostedMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

private:
  // The end of a synchronisation as the listener saw it.
  struct SyncResult {
    int32_t code = 0;
    std::string text;
  };
  // Waits for the service's first state after its start.
  class StartWaiter;

  void CreateGrid();
  bool CreateTransactionFactory(const std::string& workingFolder);
  // Takes the listeners off the service, stops its thread and releases it.
  void StopService();
  void ShowStatus(const QString& text);
  void HideStatus();

  void OnUpdaterEvent(updaterlib::TaskDoneEvent* event);
  void OnServiceStateEvent(updaterlib::StateChangedEvent* event);
  void OnSyncFinished(uintptr_t generation);
  void OnServiceStateMessage(uintptr_t generation, int32_t newState);

  std::shared_ptr<updaterlib::UpdaterService> updaterService_;
  std::shared_ptr<WizardPackageTransactionFactory> transactionFactory_;
  std::unique_ptr<StartWaiter> startWaiter_;
  std::atomic<bool> synchronised_{false};
  InstallGrid* grid_ = nullptr;  // a child window of the page
  TargetChoice targetChoice_;
  InstallCommand installCommand_;
  bool busyCursor_ = false;
  int serviceStarts_ = 0;

  // The generation of the current service; the listeners' reports carry it.
  std::atomic<uintptr_t> generation_{0};
  std::mutex lock_;
  SyncResult syncResult_;  // guarded by lock_
};
