#include "tools/lumavika_wizard/ui/LmvWizardApp.h"

#include <filesystem>
#include <utility>

#include "platform/system/Folders.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/MainWindow.h"
#include "tools/lumavika_wizard/ui/DeviceLayerServices.h"
#include "tools/lumavika_wizard/ui/LmvWizardDlg.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"
#include "tools/lumavika_wizard/ui/WizardTexts.h"

LmvWizardApp::LmvWizardApp(std::string localesFolder) : localesFolder_(std::move(localesFolder)) {}

LmvWizardApp::~LmvWizardApp() = default;

bool LmvWizardApp::InitInstance(const std::vector<std::u16string>& arguments) {
  // The program's folder is the current folder, as its relative paths expect.
  const std::string programFolder = platform::GetProgramFolder();
  std::error_code ignored;
  if (!programFolder.empty()) std::filesystem::current_path(programFolder, ignored);

  // Linux needs no sockets start-up; the main dialog comes next.
  LmvWizardDlg dialog(arguments);
  platform::ui::SetMainWindow(&dialog);

  ConnectDeviceLayer();
  threadManager = std::make_unique<AthrMan>(0);
  localeManager = localesFolder_.empty() ? std::make_unique<LocaleManager>()
                                         : std::make_unique<LocaleManager>(localesFolder_);
  InstallWizardTextLookup();

  MainDialogResult = dialog.RunModal();
  platform::ui::SetMainWindow(nullptr);
  return false;
}

int LmvWizardApp::ExitInstance() {
  threadManager.reset();  // stops the job threads before the texts go
  localeManager.reset();
  return MainDialogResult == platform::ui::kIdCancel ? 1 : 0;
}
