/*
 * Reads a file through a plain descriptor and retries opens and reads that a signal interrupted. A
 * failure is recorded in the object and in the thread's last error, a success only in the object.
 */
#include "platform/system/SequentialFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/ErrorCodes.h"

namespace platform {

SequentialFile::~SequentialFile() {
  Close();
}

bool SequentialFile::Open(const std::string& path) {
  // An object reopened without Close gives up its old descriptor here instead of leaking it.
  Close();
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    lastError_ = SetLastErrorFromErrno(errno);
    return false;
  }
  lastError_ = kErrorSuccess;
  return true;
}

int32_t SequentialFile::Read(void* buffer, int32_t length) {
  if (fd_ < 0) {
    lastError_ = kErrorInvalidHandle;
    SetLastError(lastError_);
    return -1;
  }
  ssize_t got;
  do {
    // A negative length asks for zero bytes, so it never turns into a huge unsigned size.
    got = ::read(fd_, buffer, length < 0 ? 0 : static_cast<std::size_t>(length));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    lastError_ = SetLastErrorFromErrno(errno);
    return -1;
  }
  lastError_ = kErrorSuccess;
  return static_cast<int32_t>(got);
}

void SequentialFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

} // namespace platform
