/*
 * Repeats the connection attempt until it succeeds or the user declines, with the cursor set busy
 * before and back to an arrow after. The prompt and the cursor flag are atomics shared by the
 * whole process.
 */
#include "tools/lumavika_wizard/device/DeviceConnection.h"

#include "tools/lumavika_wizard/device/WindowServices.h"

std::atomic<bool> KeepBusyCursor{false};

namespace {

std::atomic<DevicePrompt*> g_prompt{nullptr};

void SetCursorUnlessKept(CursorShape shape) {
  if (KeepBusyCursor.load()) {
    return;
  }
  if (WindowServices* services = GetWindowServices()) {
    services->SetCursor(shape);
  }
}

int AskToRetry() {
  DevicePrompt* prompt = g_prompt.load();
  if (prompt == nullptr) {
    return kAnswerNo;
  }
  return prompt->Ask("MB_TEXT_ERRCONNDEV", "MB_CAP_ERRCONNDEV", kQuestionYesNo | kQuestionIcon);
}

} // namespace

void SetDevicePrompt(DevicePrompt* prompt) { g_prompt.store(prompt); }

bool EnsureDeviceConnection(RapiConnector* connector) {
  if (connector == nullptr) {
    return false;
  }
  SetCursorUnlessKept(CursorShape::kBusy);
  bool cancelled = false;
  connector->Connect();
  while (!connector->connected && !cancelled) {
    if (AskToRetry() == kAnswerNo) {
      cancelled = true;
    }
    // Also runs after a No, so a handheld that became reachable while the question was open still
    // ends up connected.
    connector->Connect();
  }
  SetCursorUnlessKept(CursorShape::kArrow);
  return connector->connected;
}
