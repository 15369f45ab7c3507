// The system's types that the program is written against, laid out as
// Windows lays them out, for systems that do not have them.
#pragma once

#include <cstdint>

using WORD = std::uint16_t;
using BOOL = int;
using INT = int;
using DOUBLE = double;
using SCODE = std::int32_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;

struct HINSTANCE__;  // NOLINT(bugprone-reserved-identifier): the system's own name
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// OLE Automation date: days since 1899-12-30 00:00; the fraction is the time
// of day, counted by its magnitude below zero (-1.25 is 1899-12-29 06:00).
using DATE = double;

// Calendar record; the field order is part of the layout.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 is Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

inline constexpr SCODE E_FAIL = static_cast<SCODE>(0x80004005U);
