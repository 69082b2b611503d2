/*
 * Keeps one error code for each thread, so a failure on one thread never overwrites the code of
 * another.
 */
#include "platform/rapi/DeviceError.h"

#include "platform/system/ErrorCodes.h"

namespace platform::rapi {
namespace {
thread_local uint32_t t_deviceError = 0;
} // namespace

uint32_t DeviceError() { return t_deviceError; }

void SetDeviceError(uint32_t code) { t_deviceError = code; }

void SetDeviceErrorFromErrno(int err) { t_deviceError = ErrorFromErrno(err); }

} // namespace platform::rapi
