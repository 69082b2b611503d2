// The handheld's last error, per calling thread, as CeGetLastError returns it.
// Kept apart from the PC's own last error.
#pragma once

#include <cstdint>

namespace platform::rapi {

uint32_t DeviceError();
void SetDeviceError(uint32_t code);
// Sets the error from an errno value.
void SetDeviceErrorFromErrno(int err);

} // namespace platform::rapi
