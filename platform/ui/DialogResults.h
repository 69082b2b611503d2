// The results with which dialogs end.
#pragma once

namespace platform::ui {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// The wizard's dialogs: back, cancelled or failed, done.
constexpr int kResultBack = 1;
constexpr int kResultCancelled = 2;
constexpr int kResultDone = 3;

// A modal loop ended by the quit message.
constexpr int kResultQuit = -1;

} // namespace platform::ui
