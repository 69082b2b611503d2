#include "tools/lumavika_wizard/pages/InstallCommand.h"

#include <cstdint>
#include <utility>

#include <QWidget>

#include "platform/ui/DialogResults.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/dialogs/ConnDevSplashDlg.h"
#include "tools/lumavika_wizard/dialogs/DlgDownload.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep3.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "tools/lumavika_wizard/pages/PagePrompts.h"
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

namespace {

using platform::ui::kResultCancelled;
using platform::ui::kResultDone;

// Whether the storage takes what the selection adds (negative when it frees
// space): signed 64-bit comparisons with its free and with its total bytes.
bool StorageHasRoom(const BaseStorage& storage, int64_t needed) {
  return static_cast<int64_t>(storage.free) >= needed && static_cast<int64_t>(storage.total) >= needed;
}

} // namespace

void RunInstallCommand(TabInstall& page, const InstallResultRunner& showResult) {
  const BaseStorage& storage =
      TargetIsDevice ? static_cast<const BaseStorage&>(SelectedMountPoint) : SelectedLogicalDrive;
  // A selection that adds to the target needs room for what the run writes
  // besides the packages, the database and "package.dat", too: without it
  // the run would fail half-way. One that frees space passes as it is,
  // however full the storage.
  int64_t needed = page.Grid().BytesNeeded();
  if (needed > 0 && page.Factory()) needed += static_cast<int64_t>(page.Factory()->BytesWrittenBesidePackages());
  if (!StorageHasRoom(storage, needed)) {
    PageMessageBox(&page, "MB_CAP_ERROR", "MB_TEXT_NOSPACE", platform::ui::kMbOk | platform::ui::kMbIconError);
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
        // copy as well. On a slow handheld that takes seconds, with the main
        // window still hidden: the splash says what the wizard does.
        if (page.Factory()) {
          BusySplash busy("SPLASH_WRITEDB_1");
          page.Factory()->CopyDBtoTarget();
        }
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
