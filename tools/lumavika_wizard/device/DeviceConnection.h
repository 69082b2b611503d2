// Connecting to the handheld interactively: a busy cursor while it runs and a
// Yes/No question to the user each time the connection fails.
#pragma once

#include <atomic>
#include <cstdint>

#include "tools/lumavika_wizard/device/RapiConnector.h"

// Message-box answers and style bits of the connection question.
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
inline constexpr uint32_t kQuestionYesNo = 0x4;
inline constexpr uint32_t kQuestionIcon = 0x20;

// Asks the user a question whose texts are localisation keys; the dialog
// layer shows it as a message box owned by the foreground window. Tests
// answer it by script.
class DevicePrompt {
public:
  virtual ~DevicePrompt() = default;
  // Returns the button chosen (kAnswerYes, kAnswerNo).
  virtual int Ask(const char* textKey, const char* captionKey, uint32_t style) = 0;
};

// Installs the prompt (not owned; null removes it). Without one every
// question is answered No, so nothing waits on an answer nobody can give.
void SetDevicePrompt(DevicePrompt* prompt);

// Set by the update page while it keeps its own busy cursor; never cleared.
// While true, EnsureDeviceConnection leaves the cursor alone.
extern std::atomic<bool> KeepBusyCursor;

// Connects; while that fails, asks "MB_TEXT_ERRCONNDEV" / "MB_CAP_ERRCONNDEV"
// (Yes/No, question icon) and connects again, once more after a No. Returns
// the connector's flag. UI thread only.
bool EnsureDeviceConnection(RapiConnector* connector);
