/*
 * Runs step 1 and maps its result to the caller's codes. Back and done return first, so whatever
 * else the dialog ends with counts as a cancel.
 */
#include "tools/lumavika_wizard/dialogs/InstallWizard.h"

#include "platform/ui/DialogResults.h"
#include "platform/ui/QuitMessage.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep1.h"
#include "tools/lumavika_wizard/dialogs/InstResultDialogs.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"

int RunInstallWizard(bool quitOnCancel, uint64_t requiredBytes) {
  int result = 0;
  {
    // The block destroys step 1 before the failure dialog can open.
    DlgInstStep1 step1(requiredBytes);
    result = step1.RunModal();
  }
  if (result == platform::ui::kResultBack) return kTargetChoiceBack;
  if (result == platform::ui::kResultDone) return kTargetChosen;
  if (quitOnCancel) {
    if (WizardMode == kWizardModeDirectInstall) {
      // The installer that started the wizard learns that nothing was installed.
      InstFailedDialog failed;
      failed.uninstall = false;
      failed.RunModal();
    }
    // Posted last, when the failure dialog's modal loop has already ended.
    platform::ui::PostQuitMessage();
  }
  return kTargetChoiceCancelled;
}
