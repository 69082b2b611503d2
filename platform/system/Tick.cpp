/*
 * Serves the 32-bit millisecond tick from a process-wide atomic source pointer, or from the steady
 * clock while that pointer is null.
 */
#include "platform/system/Tick.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

std::atomic<const TickSource*> g_tickSource{nullptr};

uint32_t MonotonicTick() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace

uint32_t GetTickCount() {
  const TickSource* source = g_tickSource.load(std::memory_order_acquire);
  return source ? source->Now() : MonotonicTick();
}

void SetTickSource(const TickSource* source) {
  // This release store pairs with the acquire load in GetTickCount: a thread that sees the new
  // pointer also sees the source as fully constructed.
  g_tickSource.store(source, std::memory_order_release);
}

void Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
