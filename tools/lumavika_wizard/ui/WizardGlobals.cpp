/*
 * Defines the shared wizard state; start values and reset must agree.
 */
#include "tools/lumavika_wizard/ui/WizardGlobals.h"

int MainDialogResult = 0;
int WizardMode = -1;
int RequestedLanguage = 0;

void ResetWizardGlobals() {
  MainDialogResult = 0;
  WizardMode = -1;
  RequestedLanguage = 0;
}
