// Helpers of the thread tests: a started thread per test, and waiting for a
// condition with a generous limit (never a speed assertion).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace lmvtest {

inline bool WaitUntil(const std::function<bool()>& condition, int limitMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

} // namespace lmvtest
