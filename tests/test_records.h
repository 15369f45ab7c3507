// Building and comparing calendar records in tests.
#pragma once

#include <platform/system_types.h>

#include <chrono>
#include <ostream>

// Checks nothing, so that tests can build impossible dates as well. The weekday and the
// milliseconds stay zero.
inline SYSTEMTIME Record(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0) {
  SYSTEMTIME record{};
  record.wYear = static_cast<WORD>(year);
  record.wMonth = static_cast<WORD>(month);
  record.wDay = static_cast<WORD>(day);
  record.wHour = static_cast<WORD>(hour);
  record.wMinute = static_cast<WORD>(minute);
  record.wSecond = static_cast<WORD>(second);
  return record;
}

// The record of a calendar day at a second of that day (0 to 86399).
inline SYSTEMTIME RecordAt(std::chrono::year_month_day date, int secondOfDay) {
  // A month or day converts only to unsigned, hence the two casts. Second 86399 gives 86399 / 3600
  // = 23, 1439 % 60 = 59 and 86399 % 60 = 59.
  return Record(static_cast<int>(date.year()),
                static_cast<int>(static_cast<unsigned>(date.month())),
                static_cast<int>(static_cast<unsigned>(date.day())), secondOfDay / 3600,
                secondOfDay / 60 % 60, secondOfDay % 60);
}

// Leaves out the weekday, which Record does not set but a conversion fills in, and the
// milliseconds.
inline bool SameDateAndTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// Lets test messages print a record, without padding, as in 1970-1-1 0:0:0.
inline std::ostream& operator<<(std::ostream& out, const SYSTEMTIME& r) {
  return out << r.wYear << '-' << r.wMonth << '-' << r.wDay << ' ' << r.wHour << ':' << r.wMinute
             << ':' << r.wSecond;
}
