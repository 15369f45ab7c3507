/*
 * Holds the conversion between calendar records and DATE numbers to fixed points, to its rounding
 * and refusals, and then to every day of the scale. Destinations start with a sentinel or a zeroed
 * record, so a value left over cannot pass for a result, and a refused call must leave the
 * sentinel as it was. The last test takes its dates and weekdays from the oracle, so a mistake
 * that both directions share still shows.
 */
#include "chrono_ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "julian_day_oracle.h"
#include "test_records.h"

namespace {

using quendal::chrono_ole::DateFromSystemTime;
using quendal::chrono_ole::SystemTimeFromDate;

struct ReferencePoint {
  SYSTEMTIME record;
  DATE date;
};

// Below zero the fraction still counts forward from midnight: -1.25 is day -1, 1899-12-29, plus a
// quarter of a day, so 06:00, and -1.75 is 18:00 of the same day.
const ReferencePoint kReferencePoints[] = {
    {Record(1899, 12, 30), 0.0},       {Record(1899, 12, 31), 1.0},
    {Record(1900, 1, 1), 2.0},         {Record(1970, 1, 1), 25569.0},
    {Record(1970, 1, 1, 12), 25569.5}, {Record(1970, 1, 1, 23, 59, 59), 25569.999988425927},
    {Record(2000, 2, 29), 36585.0},    {Record(2010, 1, 31, 12), 40209.5},
    {Record(9999, 12, 31), 2958465.0}, {Record(1899, 12, 29, 6), -1.25},
    {Record(1899, 12, 29, 18), -1.75}, {Record(100, 1, 1), -657434.0},
};

TEST(ChronoOleDate, ReferencePointsConvertExactlyBothWays) {
  for (const auto& [record, date] : kReferencePoints) {
    DATE converted = -99.0;
    ASSERT_TRUE(DateFromSystemTime(record, &converted)) << record;
    EXPECT_EQ(date, converted) << record;
    SYSTEMTIME back{};
    ASSERT_TRUE(SystemTimeFromDate(date, &back)) << date;
    EXPECT_TRUE(SameDateAndTime(record, back)) << record << " came back as " << back;
  }
}

TEST(ChronoOleDate, ForwardIgnoresDayOfWeekAndMilliseconds) {
  SYSTEMTIME record = Record(1970, 1, 1);  // a Thursday, given as Sunday
  record.wMilliseconds = 999;
  DATE date = 0.0;
  ASSERT_TRUE(DateFromSystemTime(record, &date));
  EXPECT_EQ(25569.0, date);
}

TEST(ChronoOleDate, ForwardRefusesWhatNamesNoInstantAndLeavesTheDestination) {
  // The years 99 and 10000 lie just outside the scale, which runs from 100 to 9999. 1900 is
  // divisible by 100 but not by 400, so it has no 29 February. The last record has every one of
  // its given fields at the 16-bit maximum.
  const SYSTEMTIME refused[] = {
      Record(2001, 2, 29),
      Record(1900, 2, 29),
      Record(1970, 13, 1),
      Record(1970, 0, 1),
      Record(1970, 1, 0),
      Record(1970, 4, 31),
      Record(99, 12, 31),
      Record(10000, 1, 1),
      Record(0, 1, 1),
      Record(1970, 1, 1, 24),
      Record(1970, 1, 1, 0, 60),
      Record(1970, 1, 1, 0, 0, 60),
      Record(65535, 65535, 65535, 65535, 65535, 65535),
  };
  for (const SYSTEMTIME& record : refused) {
    DATE date = 123.0;
    EXPECT_FALSE(DateFromSystemTime(record, &date)) << record;
    EXPECT_EQ(123.0, date) << record;
  }
}

TEST(ChronoOleDate, BackRoundsToTheNearestSecondHalfUpwards) {
  const double second = 1.0 / 86400.0;
  struct Case {
    DATE date;
    SYSTEMTIME expected;
  };
  // 86399.6 seconds round to 86400, which carries into the next day. Below zero the carry goes
  // forward in time too: -1 less that fraction is 23:59:59.6 on 1899-12-29 and becomes midnight of
  // 1899-12-30, across the change of sign.
  const Case cases[] = {
      {25569.0 + 0.49 * second, Record(1970, 1, 1, 0, 0, 0)},
      {25569.0 + 0.5 * second, Record(1970, 1, 1, 0, 0, 1)},
      {25569.0 + 86399.4 * second, Record(1970, 1, 1, 23, 59, 59)},
      {25569.0 + 86399.6 * second, Record(1970, 1, 2, 0, 0, 0)},
      {-1.0 - 86399.6 * second, Record(1899, 12, 30, 0, 0, 0)},
      {-2.0 - 86399.6 * second, Record(1899, 12, 29, 0, 0, 0)},
      {-0.5, Record(1899, 12, 30, 12)},
      {-0.0, Record(1899, 12, 30)},
      {2958465.0 + 86399.0 * second, Record(9999, 12, 31, 23, 59, 59)},
      {-657434.0 - 86399.0 * second, Record(100, 1, 1, 23, 59, 59)},
  };
  for (const auto& [date, expected] : cases) {
    SYSTEMTIME back{};
    ASSERT_TRUE(SystemTimeFromDate(date, &back)) << date;
    EXPECT_TRUE(SameDateAndTime(expected, back)) << date << " gave " << back;
    EXPECT_EQ(0, back.wMilliseconds);
  }
}

TEST(ChronoOleDate, BackRefusesNaNAndAnythingOffTheScale) {
  const double second = 1.0 / 86400.0;
  // 2958466 is the day after 9999-12-31 and -657435 the day before 0100-01-01. The infinities and
  // 1e300 fit no integer type, and C++ leaves such a cast undefined, so they have to be refused
  // before one is made.
  const DATE refused[] = {
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      2958466.0,
      2958465.0 + 86399.6 * second,  // rounds to 10000-01-01
      -657435.0,
      1e300,
      -1e300,
  };
  for (const DATE date : refused) {
    // Year 1 is outside the scale, so no conversion can have produced this record.
    SYSTEMTIME back = Record(1, 2, 3);
    EXPECT_FALSE(SystemTimeFromDate(date, &back)) << date;
    EXPECT_TRUE(SameDateAndTime(Record(1, 2, 3), back)) << date;
  }
}

// Every day of the scale, at its first, middle and last second: the day
// number and the weekday are the oracle's, and the record comes back.
TEST(ChronoOleDate, EveryDayOfTheScaleRoundTrips) {
  const int secondsOfDay[] = {0, 43200, 86399};
  for (int dayNumber = -657434; dayNumber <= 2958465; ++dayNumber) {
    const std::int64_t julianDay = kJulianDayOfDateZero + dayNumber;
    const auto [year, month, day] = OracleDateOfJulianDay(julianDay);
    for (const int s : secondsOfDay) {
      const SYSTEMTIME record = Record(year, month, day, s / 3600, s / 60 % 60, s % 60);
      DATE date = 0.0;
      ASSERT_TRUE(DateFromSystemTime(record, &date)) << record;
      // The day number is the DATE cut towards zero. For -1.25 that is -1, which ceil gives; floor
      // would give -2, the day before.
      ASSERT_EQ(dayNumber, dayNumber >= 0 ? std::floor(date) : std::ceil(date)) << record;
      SYSTEMTIME back{};
      ASSERT_TRUE(SystemTimeFromDate(date, &back)) << record;
      ASSERT_TRUE(SameDateAndTime(record, back)) << record << " came back as " << back;
      ASSERT_EQ(OracleWeekdayOfJulianDay(julianDay), back.wDayOfWeek) << record;
    }
  }
}

}  // namespace
