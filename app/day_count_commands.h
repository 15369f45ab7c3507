// Day counts since the epoch 1970-01-01 00:00:00 on the local clock's scale.
#pragma once

#include <cstdint>

#include "calendar/date_value.h"

// The largest count that has a date: the epoch plus it is 9999-12-31.
inline constexpr std::uint32_t kMaxDayCount = 2932896;

// The whole days from the epoch to today, truncated toward zero: negative
// only from a whole day before the epoch, so 1969-12-31 gives -1 at 00:00:00
// and 0 for the rest of that day.
[[nodiscard]] std::int32_t ElapsedDays(const CDateValue& today);

// The date that lies the count of days after the epoch.
[[nodiscard]] CDateValue DateOfDayCount(std::int32_t count);

// Writes ElapsedDays without a newline and returns it.
std::int32_t PrintElapsedDays(const CDateValue& today);

// Writes the date of the count as year-month-day without zero-fill and a
// newline, and returns it as yyyymmdd; writes the range message and returns
// 1 for a count outside 0 to kMaxDayCount or a text that is no count.
std::int32_t PrintDateFromDayCount(const char* text);
