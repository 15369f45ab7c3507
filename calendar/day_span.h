// A signed length of time in days (0.5 is twelve hours), valid within
// kMaxSpanDays either way; an out-of-range span keeps the days computed.
#pragma once

#include <cstdint>

#include "date_status.h"

inline constexpr double kMaxSpanDays = 3615897.0;

// Half a second in days, the double nearest to 1 / 172800.
inline constexpr double kHalfSecondDays = 5.787037037037037e-06;

struct CDaySpan {
  double days = 0.0;
  DateStatus status = DateStatus::Valid;

  void FromDays(std::int32_t wholeDays, int hours, int minutes, int seconds);

  // The days moved half a second away from zero, then truncated toward zero.
  [[nodiscard]] std::int32_t WholeDays() const;
};

// The range test that every span made from days goes through.
[[nodiscard]] DateStatus SpanStatus(double days);
