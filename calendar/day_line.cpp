/*
 * Unfolds a DATE into linear days and folds it back, leaving values from zero up unchanged.
 */
#include "day_line.h"

#include <cmath>

double LinearDaysFromDate(DATE date) {
  if (date >= 0) {
    return date;
  }
  const double day = std::ceil(date);
  return day - (date - day);
}

DATE DateFromLinearDays(double linearDays) {
  if (linearDays >= 0) {
    return linearDays;
  }
  // -0.75 floors to -1, then -1 - 0.25 gives -1.25.
  const double day = std::floor(linearDays);
  return day + (day - linearDays);
}
