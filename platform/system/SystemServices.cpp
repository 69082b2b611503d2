/*
 * Thin wrappers over system calls for the thread id, the wall clock, the terminal check and the
 * system log.
 */
#include "platform/system/SystemServices.h"

#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include <ctime>

namespace platform {

uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

LocalTime GetLocalTime() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  // Seconds and milliseconds come from one clock reading, so they cannot straddle a second
  // boundary.
  const time_t seconds = now.tv_sec;
  tm local{};
  ::localtime_r(&seconds, &local);
  LocalTime time;
  // tm counts years from 1900 and months from 0: a tm_year of 124 becomes 2024.
  time.year = static_cast<uint16_t>(local.tm_year + 1900);
  time.month = static_cast<uint16_t>(local.tm_mon + 1);
  time.day = static_cast<uint16_t>(local.tm_mday);
  time.hour = static_cast<uint16_t>(local.tm_hour);
  time.minute = static_cast<uint16_t>(local.tm_min);
  time.second = static_cast<uint16_t>(local.tm_sec);
  time.milliseconds = static_cast<uint16_t>(now.tv_usec / 1000);
  return time;
}

bool IsStandardErrorTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// Passing the text through "%s" keeps percent signs in it from being read as format directives.
void WriteSystemLogDebug(const char* text) { ::syslog(LOG_DEBUG, "%s", text); }

} // namespace platform
