/*
 * Tests how a CDateValue is filled and read, and how SystemTimeToDateRoundTrip tells real dates
 * from impossible ones. A value pairs a DATE with a status: the components can be read only if the
 * status is Valid and the DATE lies on the scale, and are -1 otherwise. Some tests fill the value
 * through its methods, others set the members directly to reach states that the methods would not
 * leave.
 */
#include "calendar/date_value.h"

#include <platform/framework.h>

#include <gtest/gtest.h>

#include "test_records.h"

namespace {

// The system's conversions may sum the time of day differently in the last
// binary digits; a millionth of a second is far below what any output shows.
constexpr double kSameInstantDays = 1e-11;

struct FieldsCase {
  int year, month, day, hour, minute, second;
  DATE date;
  int expectedYear, expectedMonth, expectedDay;
};

TEST(CDateValue, FromFieldsSetsTheDateAndItsComponents) {
  const FieldsCase cases[] = {
      {1970, 1, 1, 0, 0, 0, 25569.0, 1970, 1, 1},
      {1970, 1, 1, 12, 0, 0, 25569.5, 1970, 1, 1},
      {1970, 1, 1, 23, 59, 59, 25569.999988425927, 1970, 1, 1},
      {9999, 12, 31, 0, 0, 0, 2958465.0, 9999, 12, 31},
      {2000, 2, 29, 0, 0, 0, 36585.0, 2000, 2, 29},
      {1899, 12, 29, 6, 0, 0, -1.25, 1899, 12, 29},
  };
  for (const FieldsCase& c : cases) {
    CDateValue value;
    value.FromFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(DateStatus::Valid, value.status) << c.year << '-' << c.month << '-' << c.day;
    EXPECT_NEAR(c.date, value.date, kSameInstantDays);
    EXPECT_EQ(c.expectedYear, value.Year());
    EXPECT_EQ(c.expectedMonth, value.Month());
    EXPECT_EQ(c.expectedDay, value.Day());
  }
}

TEST(CDateValue, FieldsThatNameNoInstantAreInvalidWithNoComponents) {
  // Month 13, hour 24 and second 60 are each one past the largest allowed, and year 99 is one
  // below the first year of the scale.
  const SYSTEMTIME records[] = {Record(2001, 2, 29), Record(1970, 13, 1), Record(1970, 1, 1, 24),
                                Record(1970, 1, 1, 0, 0, 60), Record(99, 1, 1)};
  for (const SYSTEMTIME& r : records) {
    CDateValue value;
    value.FromFields(r.wYear, r.wMonth, r.wDay, r.wHour, r.wMinute, r.wSecond);
    EXPECT_EQ(DateStatus::Invalid, value.status) << r;
    EXPECT_EQ(-1, value.Year()) << r;
    EXPECT_EQ(-1, value.Month()) << r;
    EXPECT_EQ(-1, value.Day()) << r;
  }
}

TEST(CDateValue, ClockReadingKeepsItsDayWhateverItsMillisecondsAndWeekday) {
  SYSTEMTIME reading = Record(2010, 1, 31, 23, 59, 59);
  // If the milliseconds counted, 23:59:59.999 would round up to midnight and the reading would
  // move to 1 February.
  reading.wMilliseconds = 999;
  reading.wDayOfWeek = 3;  // it was a Sunday
  CDateValue today;
  today.FromSystemTime(reading);
  EXPECT_EQ(DateStatus::Valid, today.status);
  EXPECT_EQ(2010, today.Year());
  EXPECT_EQ(1, today.Month());
  EXPECT_EQ(31, today.Day());
}

TEST(CDateValue, AccessorsGiveMinusOneWhenInvalidOrUnreadable) {
  CDateValue invalid;
  // This DATE alone is readable, as 1970-01-01, so the -1 can come only from the status.
  invalid.date = 25569.0;
  invalid.status = DateStatus::Invalid;
  // Here the status stays Valid, as in a new value, and the DATE is one day past 9999-12-31, so
  // the -1 comes from the failed conversion.
  CDateValue offTheScale;
  offTheScale.date = 2958466.0;
  for (const CDateValue& value : {invalid, offTheScale}) {
    EXPECT_EQ(-1, value.Year());
    EXPECT_EQ(-1, value.Month());
    EXPECT_EQ(-1, value.Day());
  }
}

TEST(CDateValue, NewValueIsValidDayZero) {
  const CDateValue value;
  EXPECT_EQ(DateStatus::Valid, value.status);
  EXPECT_EQ(0.0, value.date);
  EXPECT_EQ(1899, value.Year());
  EXPECT_EQ(12, value.Month());
  EXPECT_EQ(30, value.Day());
}

TEST(SystemTimeToDateRoundTrip, TrueOnlyWhenTheRecordComesBackUnchanged) {
  DATE date = -5.0;
  EXPECT_TRUE(SystemTimeToDateRoundTrip(Record(1970, 1, 2), &date));
  EXPECT_EQ(25570.0, date);
  // Refused forward, or turned into 1 March: either way no such day.
  EXPECT_FALSE(SystemTimeToDateRoundTrip(Record(2001, 2, 29), &date));
  // The call for 29 February may have written the date or not, depending on the conversion beneath
  // it, so the sentinel is set again before the next check.
  date = -5.0;
  EXPECT_FALSE(SystemTimeToDateRoundTrip(Record(1970, 13, 1), &date));
  EXPECT_EQ(-5.0, date);  // only a conversion writes it
}

TEST(SystemTimeToDateRoundTrip, MissingDestinationRaisesEFail) {
  try {
    (void)SystemTimeToDateRoundTrip(Record(1970, 1, 1), nullptr);
    FAIL() << "no exception";
  } catch (const COleException& e) {
    // SCODE is a signed type, so the unsigned constant is cast to it to compare equal to the
    // stored code.
    EXPECT_EQ(static_cast<SCODE>(0x80004005U), e.m_sc);
  }
}

}  // namespace
