/*
 * Checks the conversions between calendar fields, Unix seconds and TimeStamp, a count of
 * milliseconds, and the time-of-day text made from a stamp. Date builds the calendar values, which
 * are compared with fixed stamps, with their neighbours a day apart, or by converting there and
 * back. The last tests cover the product version and the platform name.
 */
#include "ostrellib/core/ProductVersion.h"
#include "ostrellib/core/TimeStamp.h"

#include <cstring>

#include <gtest/gtest.h>

#include "ProductVersionDefs.h"

namespace {

// A date given alone means midnight.
SystemTime Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SystemTime t;
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint16_t>(m);
  t.day = static_cast<uint16_t>(d);
  t.hour = static_cast<uint16_t>(h);
  t.minute = static_cast<uint16_t>(mi);
  t.second = static_cast<uint16_t>(s);
  t.milliseconds = static_cast<uint16_t>(ms);
  return t;
}

// 24 * 60 * 60 * 1000 milliseconds.
constexpr TimeStamp kDay = 86400000ull;

TEST(TimeStamp, UnixEpoch) {
  EXPECT_EQ(SystemTimeToTimeStamp(Date(1970, 1, 1)), 62136547200000ull);
  EXPECT_EQ(UnixTimeToTimeStamp(0), 62136547200000ull);
  // The input is in seconds: 86400 of them make 86400000 milliseconds.
  EXPECT_EQ(UnixTimeToTimeStamp(86400) - UnixTimeToTimeStamp(0), kDay);
  EXPECT_EQ(UnixTimeToTimeStamp(0) / kDay, 719173u);
}

TEST(TimeStamp, ConsecutiveDaysAcrossMonthAndYearEnds) {
  const struct {
    SystemTime a, b;
  } pairs[] = {
      {Date(2000, 2, 29), Date(2000, 3, 1)},  // century leap year
      {Date(2000, 12, 31), Date(2001, 1, 1)},
      {Date(1900, 2, 28), Date(1900, 3, 1)},  // century, not a leap year
      {Date(2024, 2, 29), Date(2024, 3, 1)},
      {Date(2023, 2, 28), Date(2023, 3, 1)},
      {Date(1969, 12, 31), Date(1970, 1, 1)},
  };
  for (const auto& p : pairs) {
    // A leap day left out or put in wrongly would make the difference something other than one
    // day.
    EXPECT_EQ(SystemTimeToTimeStamp(p.b) - SystemTimeToTimeStamp(p.a), kDay)
        << p.a.year << "-" << p.a.month << "-" << p.a.day;
  }
}

TEST(TimeStamp, RoundTripsEveryDayOfFourCenturies) {
  // A time just before midnight, so that any rounding up would move the stamp into the next day.
  TimeStamp stamp = SystemTimeToTimeStamp(Date(1800, 1, 1, 23, 59, 58, 999));
  // 146097 days are one full Gregorian cycle, 400 * 365 + 97 leap days, here from 1800 to the end
  // of 2199.
  for (int i = 0; i < 146097; ++i, stamp += kDay) {
    SystemTime t;
    TimeStampToSystemTime(stamp, t);
    ASSERT_EQ(SystemTimeToTimeStamp(t), stamp) << i;
    ASSERT_EQ(t.hour, 23);
    ASSERT_EQ(t.milliseconds, 999);
  }
}

TEST(TimeStamp, FormatTimeOfDay) {
  TimeOfDayText record;
  record.stamp = SystemTimeToTimeStamp(Date(2026, 12, 17, 9, 5, 3, 40));
  EXPECT_STREQ(FormatTimeOfDay(record), "09:05:03.040");
  // Compares pointers: the text lives in the record itself, so it is good only as long as the
  // record.
  EXPECT_EQ(FormatTimeOfDay(record), record.text);
}

TEST(TimeStamp, LocalTimeIsAfterTheEpoch) {
  TimeStamp now = 0;
  GetLocalTimeStamp(now);
  EXPECT_GT(now, SystemTimeToTimeStamp(Date(2020, 1, 1)));
}

TEST(ProductVersion, ComesFromTheBuild) {
  Astring version;
  ASSERT_TRUE(GetProductVersion(version));
  EXPECT_STREQ(version.c_str(), LMV_PRODUCT_VERSION_TEXT);
}

TEST(ProductVersion, EmptyVersionLeavesOutputUnchanged) {
  // A refused version must neither clear nor overwrite the output, and the text put in beforehand
  // would show it.
  Astring out("keep");
  EXPECT_FALSE(GetProductVersionFrom("", out));
  EXPECT_FALSE(GetProductVersionFrom(nullptr, out));
  EXPECT_STREQ(out.c_str(), "keep");
}

TEST(PlatformInfo, NamesTheInstallerPlatformOnce) {
  const Astring* first = GetPlatformInfo();
  EXPECT_STREQ(first->c_str(), "WIN32");
  // Both calls must return the same object, not a new one each time.
  EXPECT_EQ(GetPlatformInfo(), first);
}

} // namespace
