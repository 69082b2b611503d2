#include "tools/lumavika_wizard/pages/TabInstall.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include <QLabel>
#include <QPushButton>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/dialogs/DialogCommon.h"
#include "tools/lumavika_wizard/dialogs/DlgCheckInstFiles.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "tools/lumavika_wizard/pages/PagePrompts.h"
#include "tools/lumavika_wizard/pages/SizeTexts.h"
#include "tools/lumavika_wizard/targets/RapiPackageTransactionFactory.h"
#include "tools/lumavika_wizard/targets/SDPackageTransactionFactory.h"
#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"
#include "updaterlib/UpdaterEvents.h"
#include "updaterlib/UpdaterService.h"

using platform::ui::ControlKind;
using platform::ui::LookUpText;

namespace {

constexpr int32_t kCodeServerMessage = 23;
constexpr int kStorageChangeAttempts = 5;
constexpr auto kStorageChangeWait = std::chrono::milliseconds(500);

platform::ui::DialogTemplate InstallPageTemplate() {
  platform::ui::DialogTemplate t;
  t.id = TabInstall::kTemplateId;
  t.width = 302;
  t.height = 199;
  // One point below the main dialog's font, as on the desktop the layout was
  // made for; with the wider fonts of Linux desktops an 8-point page would
  // reach past the main dialog's right edge.
  t.fontPointSize = 7;
  t.controls = {
      {TabInstall::kIdFrame, ControlKind::Frame, 0, 0, 300, 141, true, true, nullptr, nullptr},
      {TabInstall::kIdStatus, ControlKind::Static, 0, 15, 300, 128, true, true, nullptr, nullptr},
      {TabInstall::kIdSizeLabel1, ControlKind::Static, 4, 147, 233, 8, true, true, nullptr, nullptr},
      {TabInstall::kIdSizeLabel2, ControlKind::Static, 4, 157, 213, 8, true, true, nullptr, nullptr},
      {TabInstall::kIdTargetLabel, ControlKind::Static, 4, 168, 215, 8, true, true, nullptr, nullptr},
      {TabInstall::kIdInstall, ControlKind::PushButton, 242, 162, 50, 14, true, false, nullptr, nullptr},
      {TabInstall::kIdRefresh, ControlKind::PushButton, 242, 145, 50, 14, true, true, nullptr, nullptr},
      {TabInstall::kIdChooseStorage, ControlKind::PushButton, 150, 181, 142, 14, true, true, nullptr, nullptr},
      {TabInstall::kIdGetAvailableItems, ControlKind::PushButton, 4, 181, 142, 14, true, true, nullptr, nullptr},
      {TabInstall::kIdCheckInstallFiles, ControlKind::PushButton, 206, 145, 33, 14, false, true, nullptr, nullptr},
  };
  return t;
}

// Services whose thread would not stop in time: the thread may still use
// them, so they stay alive until the process ends.
void KeepAbandoned(std::shared_ptr<updaterlib::UpdaterService> service) {
  static std::vector<std::shared_ptr<updaterlib::UpdaterService>> abandoned;
  abandoned.push_back(std::move(service));
}

} // namespace

// The one-shot start listener: the first state change away from "starting"
// says whether the service opened its database.
class TabInstall::StartWaiter : public ostrellib::core::ListenerBase {
public:
  void Attach(updaterlib::UpdaterService& service) {
    service.stateNotifier.AddListener(this, [this](ostrellib::core::Event* event) {
      auto* change = static_cast<updaterlib::StateChangedEvent*>(event);
      if (change->oldState != updaterlib::UpdaterService::kStateInitial) return;
      std::lock_guard hold(lock_);
      if (done_) return;
      done_ = true;
      idle_ = change->newState == updaterlib::UpdaterService::kStateIdle;
      signal_.notify_all();
    });
  }
  // Blocks until the first state has come; true when it is idle.
  bool WaitForIdle() {
    std::unique_lock hold(lock_);
    signal_.wait(hold, [this] { return done_; });
    return idle_;
  }

private:
  std::mutex lock_;
  std::condition_variable signal_;
  bool done_ = false;
  bool idle_ = false;
};

TabInstall::TabInstall() : DialogBase(InstallPageTemplate()) {}

TabInstall::~TabInstall() { StopService(); }

bool TabInstall::OnInitDialog() {
  SetControlText(kIdCheckInstallFiles, LookUpText("DLG_TI_BTN_CHECKINSTFILES"));
  SetControlText(kIdRefresh, LookUpText("DLG_TI_BTN_REFRESH"));
  SetControlText(kIdChooseStorage, LookUpText("DLG_TI_BTN_CHOOSESTORAGE"));
  SetControlText(kIdInstall, LookUpText("DLG_TI_BTN_INSTALL"));
  SetControlText(kIdGetAvailableItems, LookUpText("DLG_TI_BTN_GETAVAILITEMS"));
  // The status's text as the page is made: it stays while no service runs
  // for the target (one that cannot be prepared).
  SetControlText(kIdStatus, "Synchronising...");
  CreateGrid();
  Init();
  return true;
}

void TabInstall::CreateGrid() {
  QWidget* frame = Control(kIdFrame);
  grid_ = new InstallGrid(this);  // owned by the page as its child window
  grid_->setObjectName(platform::ui::ControlObjectName(kIdGrid));
  grid_->setGeometry(frame->geometry());
  grid_->setFocusPolicy(Qt::StrongFocus);
  frame->hide();
  grid_->show();
  if (auto* status = ControlAs<QLabel>(kIdStatus)) {
    status->setAlignment(Qt::AlignCenter);
    // A veil over the grid: the rows stay visible beneath, the text readable.
    QPalette veil = status->palette();
    QColor base = veil.color(QPalette::Base);
    base.setAlpha(215);
    veil.setColor(QPalette::Window, base);
    status->setPalette(veil);
    status->setAutoFillBackground(true);
    status->setAttribute(Qt::WA_TransparentForMouseEvents);
    status->raise();  // over the grid
  }
  grid_->InitColumns();
  grid_->AttachSummary(LookUpText("DLG_TI_SIZE"), ControlAs<QLabel>(kIdSizeLabel1), LookUpText("DLG_TI_DIFFSIZE"),
                       ControlAs<QLabel>(kIdSizeLabel2), Control(kIdInstall));
}

bool TabInstall::CreateTransactionFactory(const std::string& workingFolder) {
  if (TargetIsDevice) {
    transactionFactory_ = std::make_shared<RapiPackageTransactionFactory>(workingFolder.c_str());
  } else {
    transactionFactory_ = std::make_shared<SDPackageTransactionFactory>(workingFolder.c_str());
  }
  if (!transactionFactory_->PrepareTarget()) return false;
  transactionFactory_->CopyDBtoTmp();  // a missing or unreadable database is the factory's to judge
  return true;
}

bool TabInstall::Init() {
  const std::string workingFolder = GetTempDataFolder();
  SetDataDirectory(workingFolder.c_str());
  StopService();
  synchronised_ = false;
  if (!CreateTransactionFactory(workingFolder)) return false;

  auto manager = ostrellib::network::http::HttpDownloadManager::Create();
  manager->SetFactory(std::make_unique<HttpFactoryWizard>());
  auto service = std::make_shared<updaterlib::UpdaterService>(workingFolder.c_str(), "wince", "", manager,
                                                              LocaleManager::Instance());
  service->SetTransactionFactory(transactionFactory_);
  ++generation_;
  service->taskDoneNotifier.AddListener(this, &TabInstall::OnUpdaterEvent);
  service->stateNotifier.AddListener(this, &TabInstall::OnServiceStateEvent);
  startWaiter_ = std::make_unique<StartWaiter>();
  startWaiter_->Attach(*service);
  updaterService_ = service;
  ++serviceStarts_;

  // The user-interface thread waits here until the service has opened the database.
  if (!service->CreateThread() || !startWaiter_->WaitForIdle()) {
    StopService();
    return false;
  }
  StartSynchronization();
  return true;
}

void TabInstall::StopService() {
  ++generation_;  // reports of the old service still on their way are dropped
  if (busyCursor_) {
    busyCursor_ = false;
    platform::ui::SetBusyCursor(false);
  }
  if (!updaterService_) return;
  std::shared_ptr<updaterlib::UpdaterService> service = std::move(updaterService_);
  service->taskDoneNotifier.RemoveListener(this);
  service->stateNotifier.RemoveListener(this);
  if (startWaiter_) service->stateNotifier.RemoveListener(startWaiter_.get());
  if (!service->HardStop()) KeepAbandoned(std::move(service));
}

bool TabInstall::StartSynchronization() {
  if (updaterService_ && updaterService_->GetState() == updaterlib::UpdaterService::kStateIdle) {
    updaterService_->StartSynchronization();
    ShowStatus(LookUpText("DLG_TI_SYNCING"));
    return true;
  }
  ShowStatus(LookUpText("DLG_TI_SYNCERR"));
  return false;
}

void TabInstall::ShowStatus(const QString& text) {
  SetControlText(kIdStatus, text);
  ShowControl(kIdStatus, true);
}

void TabInstall::HideStatus() {
  ShowControl(kIdStatus, false);
  SetControlText(kIdStatus, QString());
}

void TabInstall::OnUpdaterEvent(updaterlib::TaskDoneEvent* event) {
  if (event->kind != updaterlib::kKindSynchronization) return;
  {
    std::lock_guard hold(lock_);
    syncResult_.code = event->code;
    syncResult_.text = event->text;
  }
  synchronised_ = event->code == 0;
  PostTarget()->Post(kMessageSyncFinished, generation_.load());
}

void TabInstall::OnServiceStateEvent(updaterlib::StateChangedEvent* event) {
  PostTarget()->Post(kMessageServiceState, generation_.load(), event->newState);
}

void TabInstall::OnPostedMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kMessageSyncFinished) OnSyncFinished(wParam);
  if (message == kMessageServiceState) OnServiceStateMessage(wParam, static_cast<int32_t>(lParam));
}

void TabInstall::OnSyncFinished(uintptr_t generation) {
  if (generation != generation_.load()) return;
  SyncResult result;
  {
    std::lock_guard hold(lock_);
    result = syncResult_;
  }
  if (result.code == 0) {
    HideStatus();
  } else if (result.code == kCodeServerMessage) {
    ShowStatus(QString::fromUtf8(result.text.c_str()));
  } else {
    ShowStatus(LookUpText("DLG_TI_SYNCERR"));
  }
  UpdateTargetLabel();
  update();
}

void TabInstall::OnServiceStateMessage(uintptr_t generation, int32_t newState) {
  if (generation != generation_.load()) return;
  const bool idle = newState == updaterlib::UpdaterService::kStateIdle;
  EnableControl(kIdGetAvailableItems, idle);
  EnableControl(kIdChooseStorage, idle);
  const bool busy = newState == updaterlib::UpdaterService::kStateSynchronizing;
  if ((idle || busy) && busy != busyCursor_) {
    busyCursor_ = busy;
    platform::ui::SetBusyCursor(busy);
  }
  grid_->SetServiceIdle(idle);
  grid_->UpdateActionButton();
}

void TabInstall::UpdateTargetLabel() {
  if (synchronised_) grid_->Fill(updaterService_.get());
  uint64_t freeBytes = 0;
  std::string name;
  if (TargetIsDevice) {
    freeBytes = SelectedMountPoint.free;
    name = SelectedMountPoint.name.c_str();
  } else {
    freeBytes = SelectedLogicalDrive.free;
    name = SelectedLogicalDrive.root.c_str();
  }
  const std::string prefix = LookUpText("DLG_TI_TARGET").toStdString();
  const std::string label = TargetLabelText(prefix, name, freeBytes, WizardDecimalSeparator());
  SetControlText(kIdTargetLabel, QString::fromStdString(label));
}

void TabInstall::SetMode(bool uninstall) {
  grid_->SetUninstallMode(uninstall);
  if (!isVisible()) return;
  // The page shows its new mode first: the refresh asks the handheld and
  // may take a while, under the busy cursor.
  ShowControl(kIdGetAvailableItems, !uninstall);
  SetControlText(kIdInstall, LookUpText(uninstall ? "DLG_TI_BTN_UNINSTALL" : "DLG_TI_BTN_INSTALL"));
  OnRefresh();
}

bool TabInstall::IsUninstallMode() const { return grid_ != nullptr && grid_->UninstallMode(); }

void TabInstall::OnCommand(int id) {
  switch (id) {
    case kIdInstall:
      OnInstall();
      break;
    case kIdCheckInstallFiles:
      OnCheckInstallFiles();
      break;
    case kIdRefresh:
      OnRefresh();
      break;
    case kIdChooseStorage:
      OnChooseStorage();
      break;
    case kIdGetAvailableItems:
      OnGetAvailableItems();
      break;
    default:
      break;
  }
}

void TabInstall::OnInstall() {
  // The installation command (downloads, copies, the result) is plugged in
  // from outside; without it the button does nothing.
  if (installCommand_) installCommand_(*this);
}

// The installed-files check: the check dialog, then the message that the
// check found nothing wrong.
void TabInstall::OnCheckInstallFiles() {
  DlgCheckInstFiles check(this);
  if (check.RunModal() == platform::ui::kResultDone) {
    PageMessageBox(this, "MB_CAP_CHF_OK", "MB_TEXT_CHF_OK", platform::ui::kMbOk);
  }
}

void TabInstall::OnRefresh() {
  // Over the shown window: asking a slow handheld for its space takes a while.
  platform::ui::BusyCursor busy(window());
  RefreshSelectedStorage();
  UpdateTargetLabel();
  update();
}

void TabInstall::OnGetAvailableItems() { StartSynchronization(); }

void TabInstall::OnChooseStorage() {
  if (!targetChoice_) return;
  const bool wasDevice = TargetIsDevice;
  const MountPoint keptMountPoint = SelectedMountPoint;
  const LogicalDrive keptDrive = SelectedLogicalDrive;
  if (targetChoice_(false, grid_->BytesNeeded()) != 0) return;

  const BaseStorage& kept = wasDevice ? static_cast<const BaseStorage&>(keptMountPoint) : keptDrive;
  const BaseStorage& chosen =
      TargetIsDevice ? static_cast<const BaseStorage&>(SelectedMountPoint) : SelectedLogicalDrive;
  if (chosen.IsEqual(kept)) return;

  for (int attempt = 0; attempt < kStorageChangeAttempts; ++attempt) {
    // Without a service (its start failed) nothing is busy.
    if (!updaterService_ || updaterService_->GetState() == updaterlib::UpdaterService::kStateIdle) {
      if (!Init()) {
        // No service for the new target: nothing on the page may act on the old one.
        grid_->Clear();
        grid_->SetServiceIdle(false);
        grid_->UpdateActionButton();
        UpdateTargetLabel();
      }
      return;
    }
    std::this_thread::sleep_for(kStorageChangeWait);
  }
  // The service stayed busy: the old target stays.
  if (wasDevice) {
    SelectMountPoint(keptMountPoint);
  } else {
    SelectLogicalDrive(keptDrive);
  }
}
