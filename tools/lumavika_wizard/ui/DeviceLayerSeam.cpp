/*
 * Gives the start-up a binding step that only logs a notice and returns false.
 */
#include "tools/lumavika_wizard/ui/DeviceLayerSeam.h"

#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logWizardStart, "LmvWizardApp");

bool LoadRapiThroughDeviceLayer() {
  LMV_LOG(g_logWizardStart, ostrellib::debug::kInfo, "Remote API binding not connected to the start-up yet");
  return false;
}
