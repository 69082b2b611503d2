// The Windows error codes that the library's callers test, and the mapping of
// POSIX errno values onto them.
#pragma once

#include <cstdint>

namespace platform {

enum ErrorCode : uint32_t {
  kErrorSuccess = 0,
  kErrorInvalidFunction = 1,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorNoMoreFiles = 18,
  kErrorWriteFault = 29,
  kErrorReadFault = 30,
  kErrorSharingViolation = 32,
  kErrorHandleEof = 38,
  kErrorNotSupported = 50,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorBrokenPipe = 109,
  kErrorDiskFull = 112,
  kErrorInsufficientBuffer = 122,
  kErrorInvalidName = 123,
  kErrorDirNotEmpty = 145,
  kErrorBusy = 170,
  kErrorAlreadyExists = 183,
  kErrorFilenameTooLong = 206,
  kErrorTimeout = 1460,
  kErrorInvalidThreadId = 1444,
  kErrorNotEnoughQuota = 1816,
  kErrorDeviceNotConnected = 1167,
};

// The Win32 code for an errno value; unknown values give kErrorInvalidFunction.
uint32_t ErrorFromErrno(int err);

// Per-thread last error, as callers read it after a failure.
uint32_t GetLastError();
void SetLastError(uint32_t code);

// Sets the last error from errno and returns it.
uint32_t SetLastErrorFromErrno(int err);

} // namespace platform
