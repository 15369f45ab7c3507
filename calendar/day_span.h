// A signed length of time in days (0.5 is twelve hours), valid within
// kMaxSpanDays either way; an out-of-range span keeps the days computed.
#pragma once

#include <cstdint>

#include "date_status.h"

// A fixed limit, not one taken from the date scale: it falls two days short
// of the distance between the scale's first and last days, 0100-01-01 and
// 9999-12-31 (657434 + 2958465 = 3615899 days), so a span between dates
// within two days of both ends is invalid.
inline constexpr double kMaxSpanDays = 3615897.0;

// Half a second in days; the division rounds to the nearest double.
inline constexpr double kHalfSecondDays = 0.5 / (24 * 60 * 60);

struct CDaySpan {
  double days = 0.0;
  DateStatus status = DateStatus::Valid;

  void FromDays(std::int32_t wholeDays, int hours, int minutes, int seconds);

  // The days moved half a second away from zero, then truncated toward zero.
  [[nodiscard]] std::int32_t WholeDays() const;
};

// The range test that every span made from days goes through.
[[nodiscard]] DateStatus SpanStatus(double days);
