/*
 * Translates errno values into Windows error codes and keeps the last error of each thread. A
 * failing call passes its errno to SetLastErrorFromErrno, which looks it up and stores the result
 * for a later GetLastError on the same thread.
 */
#include "platform/system/ErrorCodes.h"

#include <cerrno>

namespace platform {
namespace {

struct ErrnoMapping {
  int err;
  uint32_t code;
};

// One table for the whole program: every errno a file, folder or thread call
// can give, mapped to the code its Windows counterpart would have set.
constexpr ErrnoMapping kErrnoTable[] = {
    {0, kErrorSuccess},
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {ELOOP, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EROFS, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {EIO, kErrorWriteFault},
    {ETXTBSY, kErrorSharingViolation},
    {EBUSY, kErrorBusy},
    {EEXIST, kErrorAlreadyExists},
    {EINVAL, kErrorInvalidParameter},
    {EPIPE, kErrorBrokenPipe},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {EFBIG, kErrorDiskFull},
    {ENAMETOOLONG, kErrorFilenameTooLong},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {ETIMEDOUT, kErrorTimeout},
    {ENOTSUP, kErrorNotSupported},
    {ENODEV, kErrorDeviceNotConnected},
    {ENXIO, kErrorDeviceNotConnected},
};

// One copy per thread, so a failure on one thread cannot overwrite the code another is about to
// read. A new thread starts with success.
thread_local uint32_t t_lastError = kErrorSuccess;

} // namespace

uint32_t ErrorFromErrno(int err) {
  // The first match wins, so each errno needs just one row: ENOTEMPTY gives 145, for example.
  for (const ErrnoMapping& m : kErrnoTable) {
    if (m.err == err) {
      return m.code;
    }
  }
  // An errno without a row still yields a non-zero code, so a failure cannot look like success.
  return kErrorInvalidFunction;
}

uint32_t GetLastError() { return t_lastError; }

void SetLastError(uint32_t code) { t_lastError = code; }

uint32_t SetLastErrorFromErrno(int err) {
  t_lastError = ErrorFromErrno(err);
  return t_lastError;
}

} // namespace platform
