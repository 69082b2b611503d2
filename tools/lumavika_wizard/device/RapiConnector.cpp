/*
 * Brings up the Remote API session in steps: library present, initialisation accepted, event
 * signalled in time, result not negative. The first step that fails ends the attempt.
 */
#include "tools/lumavika_wizard/device/RapiConnector.h"

#include "platform/rapi/RapiTypes.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"

namespace {

constexpr uint32_t kConnectWaitMs = 500;

} // namespace

bool RapiConnector::Connect() {
  if (!IsRapiLoadAttempted()) {
    LoadRapi();
  }
  if (!IsRapiLoaded()) {
    return false;
  }
  RapiInit init{12, nullptr, 1};
  if (rapicall::CeRapiInitEx(&init) < 0) {
    connected = false;
    return false;
  }
  if (RapiWaitForEvent(init.event, kConnectWaitMs) != RAPI_WAIT_OBJECT_0) {
    connected = false;
    return false;
  }
  if (init.result < 0) {
    // The initialisation call itself was accepted, so it is undone before the failure is reported.
    rapicall::CeRapiUninit();
    connected = false;
    return false;
  }
  connected = true;
  return true;
}
