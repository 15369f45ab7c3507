// Calendar dates from Julian Day Numbers, by an algorithm that shares no code
// with the program: Fliegel and Van Flandern, "A machine algorithm for
// processing calendar dates", Communications of the ACM 11(10), 1968, p. 657.
// Integer arithmetic only; valid for every Gregorian date from year 1 on.
#pragma once

#include <cstdint>

struct CivilDate {
  int year, month, day;
  bool operator==(const CivilDate&) const = default;
};

constexpr std::int64_t kJulianDayOf1970 = 2440588;
// 1899-12-30, day 0 of the DATE scale.
constexpr std::int64_t kJulianDayOfDateZero = 2415019;

constexpr CivilDate OracleDateOfJulianDay(std::int64_t julianDay) {
  std::int64_t l = julianDay + 68569;
  const std::int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t j = 80 * l / 2447;
  const std::int64_t d = l - 2447 * j / 80;
  l = j / 11;
  const std::int64_t m = j + 2 - 12 * l;
  const std::int64_t y = 100 * (n - 49) + i + l;
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// 0 for Sunday to 6 for Saturday: Julian Day 0 was a Monday.
constexpr int OracleWeekdayOfJulianDay(std::int64_t julianDay) {
  return static_cast<int>((julianDay + 1) % 7);
}

static_assert(OracleDateOfJulianDay(kJulianDayOf1970) == CivilDate{1970, 1, 1});
static_assert(OracleDateOfJulianDay(kJulianDayOfDateZero) == CivilDate{1899, 12, 30});
static_assert(OracleWeekdayOfJulianDay(kJulianDayOf1970) == 4);      // a Thursday
static_assert(OracleWeekdayOfJulianDay(kJulianDayOfDateZero) == 6);  // a Saturday
