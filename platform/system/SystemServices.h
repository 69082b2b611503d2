// Small services of the operating system that the library's logging and
// time stamps need.
#pragma once

#include <cstdint>

namespace platform {

// The kernel's id of the calling thread (what log lines show).
uint32_t GetCurrentThreadId();

// The local date and time now, field by field.
struct LocalTime {
  uint16_t year = 0;
  uint16_t month = 0;  // 1-12
  uint16_t day = 0;    // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};
LocalTime GetLocalTime();

// Whether standard error is a terminal.
bool IsStandardErrorTerminal();

// Writes one line to the system log at debug priority.
void WriteSystemLogDebug(const char* text);

} // namespace platform
