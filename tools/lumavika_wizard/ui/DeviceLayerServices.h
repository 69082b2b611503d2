// Where the wizard's start-up reaches the device layer: the Remote API
// binding is loaded, and the device layer's questions, cursor and window
// services are answered by the dialog layer.
#pragma once

// Loads the Remote API binding (without the
// library every device operation reports "not connected") and installs the
// dialog layer's prompt and window services for the device layer.
void ConnectDeviceLayer();
