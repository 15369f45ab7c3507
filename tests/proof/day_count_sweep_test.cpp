// Every day count the program accepts, both ways, against an oracle that
// shares no code with it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "app/day_count_commands.h"
#include "julian_day_oracle.h"

namespace {

// 2440588 + 2932896 = 5373484 is the Julian Day of the last date on the scale.
static_assert(OracleDateOfJulianDay(kJulianDayOf1970 + 2932896) == CivilDate{9999, 12, 31});

TEST(DayCountSweep, EveryCountGivesTheOraclesDateAndComesBack) {
  for (std::int32_t count = 0; count <= static_cast<std::int32_t>(kMaxDayCount); ++count) {
    const CivilDate expected = OracleDateOfJulianDay(kJulianDayOf1970 + count);
    const CDateValue date = DateOfDayCount(count);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    ASSERT_EQ(expected, (CivilDate{date.Year(), date.Month(), date.Day()})) << count;
    // The time of day must not change the count. At 23:59:59 the next whole day is one second off,
    // and rounding must not reach it.
    for (const auto [hour, minute, second] :
         {std::array{0, 0, 0}, std::array{12, 0, 0}, std::array{23, 59, 59}}) {
      CDateValue today;
      today.FromFields(expected.year, expected.month, expected.day, hour, minute, second);
      ASSERT_EQ(count, ElapsedDays(today)) << count << " at " << hour << ':' << minute;
    }
  }
}

}  // namespace
