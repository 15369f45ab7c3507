/*
 * Tests spans of days and the arithmetic that joins them to dates. A DATE below zero counts its
 * fraction forward from a negative whole day, so sums on the raw numbers go wrong there; the dates
 * are unfolded to a straight scale and the result folded back. The fold is tested alone first,
 * then the spans, then Minus and Plus, which need both. A span that Minus returns takes its status
 * from its own length, not from the operands.
 */
#include "calendar/day_span.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "calendar/date_value.h"
#include "calendar/day_line.h"

namespace {

TEST(DayLine, UnfoldsAndFoldsBackTheNegativeScale) {
  struct Case {
    DATE date;
    double linear;
    DATE folded;
  };
  // -1.25 is 06:00 on day -1, so it unfolds to -1 + 0.25 = -0.75. -0.25 and 0.25 both name 06:00
  // on day 0, so the way back gives the positive form.
  const Case cases[] = {
      {-0.25, 0.25, 0.25},   {-0.5, 0.5, 0.5},   {-1.0, -1.0, -1.0},
      {-1.25, -0.75, -1.25}, {-1.5, -0.5, -1.5}, {-1.75, -0.25, -1.75},
      {-2.0, -2.0, -2.0},    {0.0, 0.0, 0.0},    {40209.5, 40209.5, 40209.5},
  };
  for (const auto& [date, linear, folded] : cases) {
    EXPECT_EQ(linear, LinearDaysFromDate(date)) << date;
    EXPECT_EQ(folded, DateFromLinearDays(LinearDaysFromDate(date))) << date;
  }
}

TEST(CDaySpan, FromDaysAddsTheTimeOfDayAndTestsTheRange) {
  struct Case {
    std::int32_t days;
    int hours, minutes, seconds;
    double expected;
    DateStatus status;
  };
  // 3615897 days is the last valid length in either direction. One day more is Invalid, yet the
  // span keeps its number. The time parts may have the other sign: 2 days and -12 hours make 1.5.
  const Case cases[] = {
      {0, 0, 0, 0, 0.0, DateStatus::Valid},
      {3615897, 0, 0, 0, 3615897.0, DateStatus::Valid},
      {-3615897, 0, 0, 0, -3615897.0, DateStatus::Valid},
      {3615898, 0, 0, 0, 3615898.0, DateStatus::Invalid},
      {-3615898, 0, 0, 0, -3615898.0, DateStatus::Invalid},
      {1, 12, 0, 0, 1.5, DateStatus::Valid},
      {0, 0, 0, 1, 1.1574074074074073e-05, DateStatus::Valid},
      {2, -12, 0, 0, 1.5, DateStatus::Valid},
  };
  for (const Case& c : cases) {
    CDaySpan span;
    span.FromDays(c.days, c.hours, c.minutes, c.seconds);
    EXPECT_EQ(c.expected, span.days) << c.days;
    EXPECT_EQ(c.status, span.status) << c.days;
  }
}

TEST(CDaySpan, HalfSecondIsTheDoubleNearestOneIn172800) {
  // The bits are compared because this constant sets the exact edge at which WholeDays moves to
  // the next day.
  EXPECT_EQ(0x3ED845C8A0CE5129U, std::bit_cast<std::uint64_t>(kHalfSecondDays));
}

TEST(CDaySpan, WholeDaysCountsWithinHalfASecondOfAWholeDay) {
  // The edge below 1 is 1 - 1/172800 = 0.999994212962963: that value counts as 1 and the next
  // double down as 0. Farther from a whole day the fraction is dropped towards zero, so -2.5 gives
  // -2. 14640.999988425923 is a full second short of the next day and stays 14640.
  const struct {
    double days;
    std::int32_t whole;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.5, 0},
      {0.999994212962963, 1},
      {std::nextafter(0.999994212962963, 0.0), 0},
      {2.999999, 3},
      {-0.5, 0},
      {-1.0, -1},
      {-0.999994212962963, -1},
      {-2.5, -2},
      {14640.999988425923, 14640},
      {1e12, 2147483647},  // beyond 32 bits: saturated, not undefined
      {-1e12, -2147483647 - 1},
      {std::nan(""), 0},
  };
  for (const auto& [days, whole] : cases) {
    CDaySpan span;
    span.days = days;
    EXPECT_EQ(whole, span.WholeDays()) << days;
  }
}

CDateValue Epoch() {
  CDateValue epoch;
  epoch.FromFields(1970, 1, 1, 0, 0, 0);
  return epoch;
}

// Sets the DATE without a conversion, so the value may lie off the scale while its status stays
// Valid.
CDateValue At(DATE date) {
  CDateValue value;
  value.date = date;
  return value;
}

TEST(CDateValue, EpochPlusWholeDaysIsExactToTheEndOfTheScale) {
  const struct {
    std::int32_t count;
    DATE date;
  } cases[] = {{0, 25569.0}, {10957, 36526.0}, {14640, 40209.0}, {2932896, 2958465.0}};
  for (const auto& [count, date] : cases) {
    CDaySpan span;
    span.FromDays(count, 0, 0, 0);
    const CDateValue moved = Epoch().Plus(span);
    EXPECT_EQ(date, moved.date) << count;
    EXPECT_EQ(DateStatus::Valid, moved.status);
  }
}

TEST(CDateValue, MinusMeasuresFromTheEpoch) {
  const CDaySpan noon = At(40209.5).Minus(Epoch());
  EXPECT_EQ(14640.5, noon.days);
  EXPECT_EQ(DateStatus::Valid, noon.status);
  EXPECT_EQ(14640, noon.WholeDays());

  CDateValue lastSecond;
  lastSecond.FromFields(2010, 1, 31, 23, 59, 59);
  const CDaySpan late = lastSecond.Minus(Epoch());
  EXPECT_NEAR(14640.999988425923, late.days, 1e-11);
  EXPECT_EQ(14640, late.WholeDays());
}

TEST(CDateValue, ArithmeticRunsStraightAcrossTheFold) {
  // -1.25 unfolds to -0.75, and 1.25 + 0.75 = 2. Subtracting the raw numbers would give 2.5.
  EXPECT_EQ(2.0, At(1.25).Minus(At(-1.25)).days);
  CDaySpan back;
  back.days = -0.5;
  // 0.25 - 0.5 = -0.25 on the straight scale, which is 18:00 on day -1 and folds to -1.75. Left
  // unfolded, -0.25 would read as 06:00 on day 0.
  EXPECT_EQ(-1.75, At(0.25).Plus(back).date);
}

TEST(CDateValue, DifferenceBeyondTheSpanRangeIsInvalid) {
  // The whole scale is 2958465 + 657434 = 3615899 days long, two more than a span may hold.
  const CDaySpan span = At(2958465.0).Minus(At(-657434.0));
  EXPECT_EQ(3615899.0, span.days);
  EXPECT_EQ(DateStatus::Invalid, span.status);
}

TEST(CDateValue, ArithmeticIgnoresStatuses) {
  CDateValue a = At(10.0);
  CDateValue b = At(4.0);
  a.status = b.status = DateStatus::Invalid;
  const CDaySpan span = a.Minus(b);
  EXPECT_EQ(6.0, span.days);
  EXPECT_EQ(DateStatus::Valid, span.status);

  CDaySpan tooLong;
  tooLong.FromDays(3615898, 0, 0, 0);
  // Plus neither takes over the span's Invalid status nor tests its own result. The date past the
  // end shows only when a component is read.
  const CDateValue moved = Epoch().Plus(tooLong);
  EXPECT_EQ(DateStatus::Valid, moved.status);
  EXPECT_EQ(25569.0 + 3615898.0, moved.date);
  EXPECT_EQ(-1, moved.Year());  // past the end of the scale
}

}  // namespace
