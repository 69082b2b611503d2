/*
 * Keeps one flag under a mutex and wakes all waiters when it is set; a wait re-checks the flag, so
 * a spurious wake-up does not end it.
 */
#include "platform/system/ManualEvent.h"

#include <chrono>

namespace platform {

void ManualEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  changed_.notify_all();
}

void ManualEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool ManualEvent::Wait(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; });
}

} // namespace platform
