// Process-wide state of the wizard shared by the application, the main
// dialog and the localisation manager.
#pragma once

// Result of the main dialog's modal run; decides the exit code.
extern int MainDialogResult;
// 1 direct installation started by another installer, 2 interactive, -1 not decided.
extern int WizardMode;
// The language asked for (a Windows language id), then the language in force; -1 none.
extern int RequestedLanguage;

constexpr int kWizardModeDirectInstall = 1;
constexpr int kWizardModeInteractive = 2;

// Puts the three back to their start values (a new run, and tests).
void ResetWizardGlobals();
