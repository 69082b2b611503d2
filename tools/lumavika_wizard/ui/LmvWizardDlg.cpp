#include "tools/lumavika_wizard/ui/LmvWizardDlg.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <QIcon>

#include "ostrellib/core/ProductVersion.h"
#include "platform/system/UserFolders.h"
#include "platform/system/UserLocale.h"
#include "platform/ui/IconButton.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QuitMessage.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/dialogs/InstResultDialogs.h"
#include "tools/lumavika_wizard/dialogs/InstallWizard.h"
#include "tools/lumavika_wizard/pages/InstallCommand.h"
#include "tools/lumavika_wizard/pages/TabFav.h"
#include "tools/lumavika_wizard/pages/TabInstall.h"
#include "tools/lumavika_wizard/pages/TabTracks.h"
#include "tools/lumavika_wizard/ui/CommandLine.h"
#include "tools/lumavika_wizard/ui/LmvWizardDlgTemplate.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"
#include "tools/lumavika_wizard/ui/WizardArtwork.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"
#include "tools/lumavika_wizard/ui/WizardTexts.h"

using platform::ui::IconButton;

namespace {

constexpr int kInstallPagePosition = 0;
constexpr int kFavoritesPagePosition = 2;
constexpr int kTracksPagePosition = 3;

} // namespace

LmvWizardDlg::LmvWizardDlg(std::vector<std::u16string> arguments)
    : DialogBase(MainDialogTemplate()), arguments_(std::move(arguments)),
      pages_(std::make_unique<CSubFormCollection>()) {
  setWindowIcon(QIcon(kArtWindowIcon));
}

LmvWizardDlg::~LmvWizardDlg() {
  pages_.reset();  // takes the page windows off the dialog first
  installPage_.reset();
}

bool LmvWizardDlg::OnInitDialog() {
  pages_->area = Control(kIdPageArea)->geometry();
  pages_->centre = false;

  Astring version;
  GetProductVersion(version);
  SetControlText(kIdVersion, QString::fromUtf8(version.c_str()));

  ChooseLanguage();
  setWindowTitle(QStringLiteral("Lumavika Wizard"));

  if (!DecideMode()) {
    WizardMessageBox(this, "MB_CAP_ERROR", "MB_TEXT_INVPARAMCOUNT",
                     platform::ui::kMbOk | platform::ui::kMbIconError);
    platform::ui::PostQuitMessage();
    return true;
  }
  // One wizard at a time on a working folder: a second copy would share the
  // database copy and the downloads, and could write a stale view of the
  // target back over the first copy's work. It ends, touching nothing.
  if (!HoldWorkingFolder()) {
    WizardMessageBox(this, "MB_CAP_LMV", "MB_TEXT_ALREADYRUNNING",
                     platform::ui::kMbOk | platform::ui::kMbIconError);
    EndDialog(platform::ui::kIdCancel);
    return true;
  }
  // The target comes before any page: without one there are no pages, and
  // after a cancel the quit message posted by the choice ends the wizard.
  if (RunInstallWizard(true, 0) != kTargetChosen) {
    setWindowState(windowState() | Qt::WindowMinimized);
    return true;
  }
  const bool created = RunTargetChoiceAndCreatePages();
  if (created) LookForTargetDatabase();
  return created;
}

bool LmvWizardDlg::LookForTargetDatabase() {
  Astring path;
  if (TargetIsDevice) {
    RapiConnector connector;
    if (!EnsureDeviceConnection(&connector)) return false;  // it told the user
    path = EnsureTrailingSlash(SelectedMountPoint.name, false);
    path.Append(GetProductFolder());
    path.Append("packages");
    if (DeviceFileExists(QString::fromUtf8(path.c_str()).toStdU16String())) return true;
  } else {
    path = EnsureTrailingSlash(SelectedLogicalDrive.root, false);
    path.Append(GetProductFolder());
    path.Append("packages");
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::path(path.c_str()), ignored)) return true;
  }
  // Nothing installed on the target yet: there is only installing to do.
  SetInstallPageMode(false);
  ShowTab(installPage_.get(), kInstallPagePosition);
  return false;
}

bool LmvWizardDlg::HoldWorkingFolder() {
  // A folder that cannot be locked at all (a file system without locks) is
  // used as before; only a lock held by another copy keeps this one out.
  return workingFolderLock_.TryLock(GetTempDataFolder(), kWorkingFolderLockName) !=
         platform::FolderLock::Result::kHeldElsewhere;
}

void LmvWizardDlg::ChooseLanguage() {
  RequestedLanguage = -1;
  std::string value;
  if (platform::ReadUserSetting("Language", &value) && !value.empty()) {
    RequestedLanguage = LeadingNumber(std::string_view(value));
  }
  if (RequestedLanguage == -1) RequestedLanguage = static_cast<int>(platform::GetUserDefaultLanguageId());
}

bool LmvWizardDlg::DecideMode() {
  LocaleManager* locale = LocaleManager::Instance();
  if (arguments_.size() <= 3) {
    WizardMode = kWizardModeInteractive;
    if (locale != nullptr) RequestedLanguage = static_cast<int>(locale->SetLanguage());
    ApplyLanguage();
    for (int id : {kIdInstall, kIdUninstall, kIdFavorites, kIdTracks}) EnableControl(id, true);
    return true;
  }
  if (arguments_[1] == u"only_install") {
    WizardMode = kWizardModeDirectInstall;
    RequestedLanguage = LeadingNumber(std::u16string_view(arguments_[3]));
    if (locale != nullptr) RequestedLanguage = static_cast<int>(locale->SetLanguage());
    ApplyLanguage();
    EnableControl(kIdInstall, true);
    return true;
  }
  return false;
}

void LmvWizardDlg::ApplyLanguage() {
  // The controls exist already: their texts follow the language now in force.
  ApplyTemplateTexts();
  ApplyLanguageToQt();
}

bool LmvWizardDlg::RunTargetChoiceAndCreatePages() {
  SetControlText(kIdInstall, WizardText("DLG_LMV_INSTALL"));
  SetControlText(kIdUninstall, WizardText("DLG_LMV_UNINSTALL"));
  SetControlText(kIdFavorites, WizardText("DLG_LMV_FAV"));
  SetControlText(kIdTracks, WizardText("DLG_LMV_TRACKS"));
  CreatePages();
  ShowTab(installPage_.get(), kInstallPagePosition);
  return true;
}

void LmvWizardDlg::CreatePages() {
  if (installPage_) return;
  installPage_ = std::make_unique<TabInstall>();
  pages_->Create(installPage_.get(), TabInstall::kTemplateId, this);
  // The install command, closing with the success or the failure dialog.
  installPage_->SetInstallCommand(MakeInstallCommand([](QWidget* page, bool succeeded, bool uninstall) {
    if (succeeded) {
      InstSuccessDialog success(page);
      success.uninstall = uninstall;
      success.RunModal();
    } else {
      InstFailedDialog failed(page);
      failed.uninstall = uninstall;
      failed.RunModal();
    }
  }));
  installPage_->SetMode(uninstallMode_);
  // The page's "choose storage" runs the same two steps as the start-up; a
  // selection that frees space needs none.
  installPage_->SetTargetChoice([](bool endWizardOnCancel, int64_t bytesNeeded) {
    return RunInstallWizard(endWizardOnCancel, bytesNeeded > 0 ? static_cast<uint64_t>(bytesNeeded) : 0);
  });
  // The other pages exist, but their buttons stay hidden and the update page
  // has none.
  updatePage_ = std::make_unique<TabUpdate>(static_cast<UpdatePageHost*>(this));
  pages_->Create(updatePage_.get(), TabUpdate::kTemplateId, this);
  favoritesPage_ = std::make_unique<TabFav>();
  pages_->Create(favoritesPage_.get(), TabFav::kTemplateId, this);
  tracksPage_ = std::make_unique<TabTracks>();
  pages_->Create(tracksPage_.get(), TabTracks::kTemplateId, this);
}

void LmvWizardDlg::ReshowMainWindow() {
  hide();
  show();
}

void LmvWizardDlg::RefreshInstallPage() {
  if (installPage_) installPage_->OnRefresh();
}

void LmvWizardDlg::SetInstallPageInstallMode() { SetInstallPageMode(false); }

void LmvWizardDlg::ShowInstallPage() { ShowTab(installPage_.get(), kInstallPagePosition); }

void LmvWizardDlg::ShowTab(platform::ui::DialogBase* page, int position) {
  for (platform::ui::DialogBase* form : pages_->forms) {
    if (form != nullptr) form->hide();
  }
  if (page != nullptr) page->show();
  if (position == kInstallPagePosition) {
    if (auto* install = ControlAs<IconButton>(kIdInstall)) install->SetSelectedMark(!uninstallMode_);
    if (auto* uninstall = ControlAs<IconButton>(kIdUninstall)) uninstall->SetSelectedMark(uninstallMode_);
  }
  if (position < pages_->Count()) pages_->current = position;
}

void LmvWizardDlg::SetInstallPageMode(bool uninstall) {
  uninstallMode_ = uninstall;
  if (installPage_) installPage_->SetMode(uninstall);
}

void LmvWizardDlg::OnCommand(int id) {
  // Without a target there are no pages, and no button acts on one.
  if (installPage_ == nullptr) return;
  switch (id) {
    case kIdInstall:
    case kIdUninstall:
      // The buttons show the new mode before the page refreshes (which asks
      // the handheld, under the busy cursor).
      uninstallMode_ = id == kIdUninstall;
      ShowTab(installPage_.get(), kInstallPagePosition);
      SetInstallPageMode(uninstallMode_);
      break;
    case kIdFavorites:
      ShowTab(favoritesPage_.get(), kFavoritesPagePosition);
      break;
    case kIdTracks:
      ShowTab(tracksPage_.get(), kTracksPagePosition);
      break;
    default:
      break;
  }
}

void LmvWizardDlg::OnClose() {
  const int answer = WizardMessageBox(this, "MB_CAP_LMV", "MB_TEXT_Q_INSTEND",
                                      platform::ui::kMbYesNo | platform::ui::kMbIconQuestion);
  if (answer == platform::ui::kIdYes) EndDialog(platform::ui::kIdCancel);
}
