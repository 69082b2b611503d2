// An operating-system thread with a chosen stack reservation. Never killed:
// an owner that gives up on a thread detaches it.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

class NativeThread {
public:
  NativeThread() = default;
  // Joins a thread that was neither joined nor detached.
  ~NativeThread();
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;

  // Starts `body` on a new thread with a stack of `stackBytes` (raised to the
  // platform's minimum). False, with the last error set, when it cannot start.
  bool Start(uint32_t stackBytes, std::function<void()> body);
  // Waits for the thread to end.
  void Join();
  // Lets the thread run on by itself.
  void Detach();
  bool Joinable() const { return started_; }

  // The stack size a request gets: the platform's minimum at least.
  static std::size_t ClampStackSize(std::size_t bytes);

private:
  unsigned long handle_ = 0;
  bool started_ = false;
};

} // namespace platform
