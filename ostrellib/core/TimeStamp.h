// The library's time stamp: an unsigned 64-bit count of milliseconds on the
// (proleptic) Gregorian calendar, with conversions to and from calendar fields.
#pragma once

#include <cstdint>

using TimeStamp = uint64_t;

// Calendar date and time, field for field as the library's callers know it.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;  // 1-12
  uint16_t dayOfWeek = 0;
  uint16_t day = 0;    // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// 1970-01-01 00:00:00.000 as a stamp.
constexpr TimeStamp kUnixEpochTimeStamp = 62136547200000ull;

// The day of week is ignored.
TimeStamp SystemTimeToTimeStamp(const SystemTime& time);
// Writes every field but the day of week.
void TimeStampToSystemTime(TimeStamp stamp, SystemTime& out);
// The local time now as a stamp.
void GetLocalTimeStamp(TimeStamp& out);
TimeStamp UnixTimeToTimeStamp(int64_t seconds);

// A stamp and the buffer that receives its time of day.
struct TimeOfDayText {
  TimeStamp stamp = 0;
  char text[32] = {};  // "hh:mm:ss.mmm" needs 13; room for any field value
};

// Writes "hh:mm:ss.mmm" into the record's buffer and returns it.
const char* FormatTimeOfDay(TimeOfDayText& record);
