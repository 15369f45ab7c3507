#include "day_count_commands.h"

#include <cstdio>
#include <string_view>

#include "day_count_text.h"

// The refusal names the range in fixed text, which scripts match; one
// literal keeps it a single write, and the check below keeps its bound
// kMaxDayCount.
#define QUENDAL_RANGE_MESSAGE "Value must be 0 ~ 2932896\n"

namespace {

constexpr std::uint32_t LastNumber(std::string_view text) {
  const std::size_t end = text.find_last_of("0123456789") + 1;
  std::size_t start = end;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') {
    --start;
  }
  std::uint32_t number = 0;
  for (const char digit : text.substr(start, end - start)) {
    number = number * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  return number;
}
static_assert(LastNumber(QUENDAL_RANGE_MESSAGE) == kMaxDayCount);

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
  // As unsigned, a negative count wraps to 2^31 or more, above
  // kMaxDayCount: one comparison refuses both ends of the range.
  if (!count || static_cast<std::uint32_t>(*count) > kMaxDayCount) {
    std::printf(QUENDAL_RANGE_MESSAGE);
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
