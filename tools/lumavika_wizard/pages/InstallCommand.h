// The install page's installation command: the installation (or, in the
// uninstall mode, the removal) of the packages chosen in the grid, from the
// space check to the closing result. It runs on the user-interface thread
// inside nested modal loops; the long work runs on the updater service's
// thread and is shown by the download and copy dialogs.
//
//   page.SetInstallCommand(MakeInstallCommand(showResult));
#pragma once

#include <functional>

#include "tools/lumavika_wizard/pages/TabInstall.h"

class QWidget;

// Runs the closing dialog modally: the success or the failure of an
// installation or uninstallation, owned by the page.
using InstallResultRunner = std::function<void(QWidget* page, bool succeeded, bool uninstall)>;

// The space check, the download dialog, the copy dialog, the package
// database copied back to the target, the result; the main window is hidden
// meanwhile and shown again with the page refreshed.
void RunInstallCommand(TabInstall& page, const InstallResultRunner& showResult);

// The command for TabInstall::SetInstallCommand.
TabInstall::InstallCommand MakeInstallCommand(InstallResultRunner showResult);
