// The target choice: step 1 (the kind of target) and step 2 (the storage),
// run modally without an owner.
#pragma once

#include <cstdint>

// Results of RunInstallWizard.
inline constexpr int kTargetChosen = 0;
inline constexpr int kTargetChoiceBack = 1;
inline constexpr int kTargetChoiceCancelled = -1;

// requiredBytes: what the coming installation needs (0: no size; step 1's
// Back is hidden then). quitOnCancel: a cancel ends the wizard: in the
// direct-install mode the installation-failed dialog is shown first, then
// the quit message is posted. Returns kTargetChosen when a storage was
// stored as the target, kTargetChoiceBack when the user went back out of
// step 1, kTargetChoiceCancelled when the choice was cancelled.
int RunInstallWizard(bool quitOnCancel, uint64_t requiredBytes);
