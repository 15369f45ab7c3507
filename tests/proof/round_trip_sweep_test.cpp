// Every second of a day survives the round trip through the DATE scale and
// comes back in its own day: around day 0, at both ends of the scale, on a
// leap day, and on random days.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

#include "calendar/date_value.h"
#include "test_records.h"

namespace {

using namespace std::chrono;

std::vector<year_month_day> DaysToSweep() {
  std::vector<year_month_day> sweep = {
      1899y / December / 29,      1899y / December / 30, 1899y / December / 31,
      year{100} / January / 1,    1970y / January / 1,   2000y / February / 29,
      year{9999} / December / 31,
  };
  std::mt19937 random(1216);
  std::uniform_int_distribution<int> dayOfScale(-657434, 2958465);
  const sys_days dayZero{1899y / December / 30};
  for (int i = 0; i < 200; ++i) {
    sweep.emplace_back(dayZero + days{dayOfScale(random)});
  }
  return sweep;
}

TEST(RoundTripSweep, EverySecondOfTheDayComesBackInThatDay) {
  for (const year_month_day ymd : DaysToSweep()) {
    const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    for (int second = 0; second < 86400; ++second) {
      const SYSTEMTIME record = RecordAt(ymd, second);
      CDateValue value;
      value.FromSystemTime(record);
      ASSERT_EQ(DateStatus::Valid, value.status) << record;
      ASSERT_EQ(d, value.Day()) << record;
    }
  }
}

}  // namespace
