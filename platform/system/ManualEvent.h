// A manual-reset event: set, it stays signalled until reset, and every
// waiter sees it. The state is shared between threads; any thread may set,
// reset or wait.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class ManualEvent {
public:
  explicit ManualEvent(bool signalled = false) : signalled_(signalled) {}
  ManualEvent(const ManualEvent&) = delete;
  ManualEvent& operator=(const ManualEvent&) = delete;

  void Set();
  void Reset();
  // Waits at most `milliseconds` (0: just looks) for the signalled state;
  // true when it is signalled.
  bool Wait(uint32_t milliseconds);
  bool IsSignalled() { return Wait(0); }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
};

} // namespace platform
