// Building and comparing calendar records in tests.
#pragma once

#include <platform/system_types.h>

#include <ostream>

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

inline bool SameDateAndTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

inline std::ostream& operator<<(std::ostream& out, const SYSTEMTIME& r) {
  return out << r.wYear << '-' << r.wMonth << '-' << r.wDay << ' ' << r.wHour << ':' << r.wMinute
             << ':' << r.wSecond;
}
