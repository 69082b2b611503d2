#include "platform/system/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FolderLock::~FolderLock() { Unlock(); }

FolderLock::Result FolderLock::TryLock(const std::string& folder, const std::string& fileName) {
  Unlock();
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName;
  // Close-on-exec: a program started by the holder (the handheld's agent)
  // must not keep the lock alive after the holder has gone.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) return Result::kFailed;
  // flock belongs to the open file, not to the process: a second open of
  // the same file, in this process or another, is refused as well.
  int result = 0;
  do {
    result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(descriptor);
    return held ? Result::kHeldElsewhere : Result::kFailed;
  }
  descriptor_ = descriptor;
  return Result::kLocked;
}

void FolderLock::Unlock() {
  if (descriptor_ < 0) return;
  ::flock(descriptor_, LOCK_UN);
  ::close(descriptor_);
  descriptor_ = -1;
}

} // namespace platform
