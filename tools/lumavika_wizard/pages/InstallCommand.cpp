#include "tools/lumavika_wizard/pages/InstallCommand.h"

#include <cstdint>
#include <utility>

#include <QWidget>

#include "platform/ui/DialogResults.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/dialogs/DlgDownload.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep3.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"
#include "platform/ui/DialogTexts.h"

namespace {

using platform::ui::kResultCancelled;
using platform::ui::kResultDone;

// Whether the storage takes what the selection adds (negative when it frees
// space): signed 64-bit comparisons with its free and with its total bytes.
bool StorageHasRoom(const BaseStorage& storage, int64_t needed) {
  return static_cast<int64_t>(storage.free) >= needed && static_cast<int64_t>(storage.total) >= needed;
}

void ShowNoSpaceBox(QWidget* parent) {
  platform::ui::MessageBoxRequest request;
  request.captionKey = "MB_CAP_ERROR";
  request.textKey = "MB_TEXT_NOSPACE";
  request.caption = platform::ui::LookUpText("MB_CAP_ERROR");
  request.text = platform::ui::LookUpText("MB_TEXT_NOSPACE");
  request.style = platform::ui::kMbOk | platform::ui::kMbIconError;
  platform::ui::CurrentPrompts().ShowMessageBox(parent, request);
}

} // namespace

void RunInstallCommand(TabInstall& page, const InstallResultRunner& showResult) {
  const BaseStorage& storage =
      TargetIsDevice ? static_cast<const BaseStorage&>(SelectedMountPoint) : SelectedLogicalDrive;
  if (!StorageHasRoom(storage, page.Grid().BytesNeeded())) {
    ShowNoSpaceBox(&page);
    return;
  }
  const bool uninstall = page.IsUninstallMode();
  auto result = [&](bool succeeded) {
    if (showResult) showResult(&page, succeeded, uninstall);
  };

  QWidget* mainWindow = page.window();
  mainWindow->hide();
  {
    DlgDownload download(nullptr, page.Service());
    download.SetPackages(page.Grid().GetSelection());
    const int downloaded = download.RunModal();
    if (downloaded == kResultCancelled) {
      result(false);  // nothing has reached the target
    } else if (downloaded == kResultDone) {
      DlgInstStep3 copy(page.Service());
      const int copied = copy.RunModal();
      if (copied == kResultDone || copied == kResultCancelled) {
        // The copy dialog ends only once the service has stopped, so the
        // database goes back true of the files, after a failed or cancelled
        // copy as well.
        if (page.Factory()) page.Factory()->CopyDBtoTarget();
        result(copied == kResultDone);
      }
    }
  }
  mainWindow->show();
  page.OnRefresh();
}

TabInstall::InstallCommand MakeInstallCommand(InstallResultRunner showResult) {
  return [showResult = std::move(showResult)](TabInstall& page) { RunInstallCommand(page, showResult); };
}
