// Every day count the program accepts, both ways, against an oracle that
// shares no code with it: the Julian Day Number to Gregorian date algorithm
// of Fliegel and Van Flandern, "A machine algorithm for processing calendar
// dates", Communications of the ACM 11(10), 1968, p. 657.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "app/day_count_commands.h"

namespace {

struct CivilDate {
  int year, month, day;
  bool operator==(const CivilDate&) const = default;
};

constexpr std::int64_t kJulianDayOf1970 = 2440588;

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

static_assert(OracleDateOfJulianDay(kJulianDayOf1970) == CivilDate{1970, 1, 1});
static_assert(OracleDateOfJulianDay(kJulianDayOf1970 + 2932896) == CivilDate{9999, 12, 31});

TEST(DayCountSweep, EveryCountGivesTheOraclesDateAndComesBack) {
  for (std::int32_t count = 0; count <= static_cast<std::int32_t>(kMaxDayCount); ++count) {
    const CivilDate expected = OracleDateOfJulianDay(kJulianDayOf1970 + count);
    const CDateValue date = DateOfDayCount(count);
    ASSERT_EQ(expected, (CivilDate{date.Year(), date.Month(), date.Day()})) << count;
    for (const auto [hour, minute, second] :
         {std::array{0, 0, 0}, std::array{12, 0, 0}, std::array{23, 59, 59}}) {
      CDateValue today;
      today.FromFields(expected.year, expected.month, expected.day, hour, minute, second);
      ASSERT_EQ(count, ElapsedDays(today)) << count << " at " << hour << ':' << minute;
    }
  }
}

}  // namespace
