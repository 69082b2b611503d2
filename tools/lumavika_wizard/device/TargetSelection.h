// The process-wide choice of the target: the handheld or a card in the PC's
// card reader, and the root of the chosen storage on it. The target choice
// writes it on the UI thread; everything working on the target reads it.
#pragma once

#include <atomic>

#include "ostrellib/core/Astring.h"

// True when the target is the handheld; false (at start) for a card drive.
extern std::atomic<bool> TargetIsDevice;

// The chosen storage's root: the handheld storage's name as the agent
// reports it (such as "\Storage Card"), or the card drive's root path with
// its trailing '/'. Empty at start.
const Astring& SelectedStorageRoot();
void SetSelectedStorageRoot(const Astring& root);
