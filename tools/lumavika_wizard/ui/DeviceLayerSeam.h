// Where the wizard's start-up reaches the device layer. Until the device
// layer's Remote API binding is connected here, loading it does nothing and
// every device operation will report "not connected".
#pragma once

// Loads the Remote API binding (the device layer's LoadRapi); the result is
// not checked by the start-up.
bool LoadRapiThroughDeviceLayer();
