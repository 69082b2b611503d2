/*
 * Enter and Leave bracket a wrapped call, and CloseAndWait bars new ones before it waits for the
 * running flag to clear.
 */
#include "updaterlib/JobCallGuard.h"

namespace updaterlib {

bool JobCallGuard::State::Enter() {
  std::lock_guard<std::mutex> guard(lock);
  if (closed) {
    return false;
  }
  running = true;
  return true;
}

void JobCallGuard::State::Leave() {
  {
    std::lock_guard<std::mutex> guard(lock);
    running = false;
  }
  idle.notify_all();
}

void JobCallGuard::CloseAndWait() {
  std::unique_lock<std::mutex> guard(state_->lock);
  // Set before the wait gives up the mutex, so that a call arriving meanwhile is refused.
  state_->closed = true;
  state_->idle.wait(guard, [this] { return !state_->running; });
}

} // namespace updaterlib
