#include "day_count_commands.h"

#include <cstdio>

#include "day_count_text.h"

namespace {

CDateValue Epoch() {
  CDateValue epoch;
  epoch.FromFields(1970, 1, 1, 0, 0, 0);
  return epoch;
}

}  // namespace

std::int32_t ElapsedDays(const CDateValue& today) { return today.Minus(Epoch()).WholeDays(); }

CDateValue DateOfDayCount(std::int32_t count) {
  CDaySpan span;
  span.FromDays(count, 0, 0, 0);
  return Epoch().Plus(span);
}

std::int32_t PrintElapsedDays(const CDateValue& today) {
  const std::int32_t count = ElapsedDays(today);
  std::printf("%d", count);
  std::fflush(stdout);
  return count;
}

std::int32_t PrintDateFromDayCount(const char* text) {
  const std::optional<std::int32_t> count = ReadDayCount(text);
  // As unsigned, a negative count is out of range too.
  if (!count || static_cast<std::uint32_t>(*count) > kMaxDayCount) {
    std::printf("Value must be 0 ~ 2932896\n");
    std::fflush(stdout);
    return 1;
  }
  const CDateValue date = DateOfDayCount(*count);
  const int year = date.Year();
  const int month = date.Month();
  const int day = date.Day();
  std::printf("%d-%d-%d\n", year, month, day);
  std::fflush(stdout);
  return year * 10000 + month * 100 + day;
}
