// The millisecond tick and sleep of the platform layer.
#pragma once

#include <cstdint>

namespace platform {

// Source of the 32-bit millisecond tick. The tick wraps after about 49.7 days,
// so code that compares ticks must use signed differences; tests install their
// own source to drive a clock across the wrap-around.
class TickSource {
public:
  virtual ~TickSource() = default;
  virtual uint32_t Now() const = 0;
};

// Milliseconds of the monotonic clock, truncated to 32 bits.
uint32_t GetTickCount();

// Replaces the process-wide tick source (null restores the monotonic clock).
// The caller keeps ownership and must keep the source alive while it is set.
void SetTickSource(const TickSource* source);

// Suspends the calling thread for the given number of milliseconds.
void Sleep(uint32_t milliseconds);

} // namespace platform
