/*
 * Builds spans from days and clock parts, tests their range, and cuts them back to whole days.
 */
#include "day_span.h"

#include <cmath>
#include <limits>

DateStatus SpanStatus(double days) {
  return days < -kMaxSpanDays || days > kMaxSpanDays ? DateStatus::Invalid : DateStatus::Valid;
}

void CDaySpan::FromDays(std::int32_t wholeDays, int hours, int minutes, int seconds) {
  double total = wholeDays + hours / 24.0;
  total = total + minutes / 1440.0;
  total = total + seconds / 86400.0;
  days = total;
  status = SpanStatus(total);
}

std::int32_t CDaySpan::WholeDays() const {
  // The half second absorbs rounding in the fractions: 2.9999999 days counts as 3, not 2.
  const double moved = days < 0 ? days - kHalfSecondDays : days + kHalfSecondDays;
  // Both bounds are exact as doubles, and whatever lies strictly between them truncates into 32
  // bits: -2147483648.5 becomes -2147483648.
  constexpr double kBelowMin = std::numeric_limits<std::int32_t>::min() - 1.0;
  constexpr double kAboveMax = std::numeric_limits<std::int32_t>::max() + 1.0;
  // No flow yields NaN or a count beyond 32 bits; saturate rather than overflow.
  if (std::isnan(moved)) {
    return 0;
  }
  if (moved <= kBelowMin) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (moved >= kAboveMax) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(moved);
}
