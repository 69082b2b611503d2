// An exclusive advisory lock on a folder, held by one process at a time: a
// lock file in the folder, locked for the object's lifetime. The system
// drops the lock when the holding process ends, however it ends, so a
// crashed holder never keeps the next one out; processes the holder starts
// do not inherit it.
//
//   platform::FolderLock lock;
//   if (lock.TryLock(folder, "app.lock") == platform::FolderLock::Result::kHeldElsewhere) ...
#pragma once

#include <string>

namespace platform {

class FolderLock {
public:
  enum class Result {
    kLocked,         // this object holds the lock now
    kHeldElsewhere,  // another holder has it (another process, or another object)
    kFailed,         // the lock file could not be opened or locked
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on the file of that name in the folder (created when
  // missing, never deleted), without waiting. A lock held already is
  // released first.
  Result TryLock(const std::string& folder, const std::string& fileName);
  // Releases the lock; harmless when none is held.
  void Unlock();
  bool Held() const { return descriptor_ >= 0; }

private:
  int descriptor_ = -1;
};

} // namespace platform
