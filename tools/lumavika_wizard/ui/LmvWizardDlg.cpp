#include "tools/lumavika_wizard/ui/LmvWizardDlg.h"

#include <string>
#include <utility>

#include <QIcon>

#include "ostrellib/core/ProductVersion.h"
#include "platform/system/UserFolders.h"
#include "platform/system/UserLocale.h"
#include "platform/ui/IconButton.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QuitMessage.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/pages/TabInstall.h"
#include "tools/lumavika_wizard/ui/LmvWizardDlgTemplate.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"
#include "tools/lumavika_wizard/ui/WizardArtwork.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"
#include "tools/lumavika_wizard/ui/WizardTexts.h"

using platform::ui::IconButton;

namespace {

constexpr int kInstallPagePosition = 0;

// The decimal value of the leading digits; 0 when there are none.
int LeadingNumber(std::u16string_view text) {
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
  }
  return value;
}

int LeadingNumber(const std::string& text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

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
  return RunTargetChoiceAndCreatePages();
}

void LmvWizardDlg::ChooseLanguage() {
  RequestedLanguage = -1;
  std::string value;
  if (platform::ReadUserSetting("Language", &value) && !value.empty()) RequestedLanguage = LeadingNumber(value);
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
    RequestedLanguage = LeadingNumber(arguments_[3]);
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
  if (!SelectedStorageRoot().IsEmpty()) CreatePages();
  ShowTab(installPage_.get(), kInstallPagePosition);
  return true;
}

void LmvWizardDlg::CreatePages() {
  if (installPage_) return;
  installPage_ = std::make_unique<TabInstall>();
  pages_->Create(installPage_.get(), TabInstall::kTemplateId, this);
  installPage_->SetMode(uninstallMode_);
}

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
  switch (id) {
    case kIdInstall:
      SetInstallPageMode(false);
      ShowTab(installPage_.get(), kInstallPagePosition);
      break;
    case kIdUninstall:
      SetInstallPageMode(true);
      ShowTab(installPage_.get(), kInstallPagePosition);
      break;
    default:
      break;  // the favourites and tracks pages have no way in yet
  }
}

void LmvWizardDlg::OnClose() {
  const int answer = WizardMessageBox(this, "MB_CAP_LMV", "MB_TEXT_Q_INSTEND",
                                      platform::ui::kMbYesNo | platform::ui::kMbIconQuestion);
  if (answer == platform::ui::kIdYes) EndDialog(platform::ui::kIdCancel);
}
