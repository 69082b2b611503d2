#include "ostrellib/core/TimeStamp.h"

#include <cstdio>

#include "platform/system/SystemServices.h"

namespace {

constexpr uint64_t kMsPerDay = 86400000ull;

// The library's day numbers put 1970-01-01 at day 719,173 (so that the Unix
// epoch is the stamp 62,136,547,200,000, which stored stamps and the Unix time
// conversion rely on); counted from 0001-01-01 it is day 719,162.
constexpr int64_t kDayNumberOffset = 11;

// Days from 0001-01-01 (day 0) to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Count years from March so that the leap day ends the year.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // era * 146097 + doe counts from 0000-03-01; 0001-01-01 lies 306 days later.
  return era * 146097 + doe - 306;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 306;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

TimeStamp SystemTimeToTimeStamp(const SystemTime& time) {
  const int64_t days = DaysFromCivil(time.year, time.month, time.day);
  return static_cast<TimeStamp>(days + kDayNumberOffset) * kMsPerDay + time.hour * 3600000ull + time.minute * 60000ull +
         time.second * 1000ull + time.milliseconds;
}

void TimeStampToSystemTime(TimeStamp stamp, SystemTime& out) {
  const int64_t days = static_cast<int64_t>(stamp / kMsPerDay) - kDayNumberOffset;
  uint64_t rest = stamp % kMsPerDay;
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, year, month, day);
  out.year = static_cast<uint16_t>(year);
  out.month = static_cast<uint16_t>(month);
  out.day = static_cast<uint16_t>(day);
  out.hour = static_cast<uint16_t>(rest / 3600000);
  rest %= 3600000;
  out.minute = static_cast<uint16_t>(rest / 60000);
  rest %= 60000;
  out.second = static_cast<uint16_t>(rest / 1000);
  out.milliseconds = static_cast<uint16_t>(rest % 1000);
}

void GetLocalTimeStamp(TimeStamp& out) {
  const platform::LocalTime now = platform::GetLocalTime();
  SystemTime time;
  time.year = now.year;
  time.month = now.month;
  time.day = now.day;
  time.hour = now.hour;
  time.minute = now.minute;
  time.second = now.second;
  time.milliseconds = now.milliseconds;
  out = SystemTimeToTimeStamp(time);
}

TimeStamp UnixTimeToTimeStamp(int64_t seconds) {
  return static_cast<TimeStamp>((seconds + 62136547200ll) * 1000);
}

const char* FormatTimeOfDay(TimeOfDayText& record) {
  SystemTime time;
  TimeStampToSystemTime(record.stamp, time);
  std::snprintf(record.text, sizeof record.text, "%02u:%02u:%02u.%03u", unsigned{time.hour},
                unsigned{time.minute}, unsigned{time.second}, unsigned{time.milliseconds});
  return record.text;
}
