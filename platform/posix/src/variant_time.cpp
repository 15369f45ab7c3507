/*
 * Serves the two oleaut32 conversions from the program's own DATE code, giving 1 for success and 0
 * for refusal.
 */
#include <platform/system_calls.h>

#include "chrono_ole_date.h"

INT SystemTimeToVariantTime(LPSYSTEMTIME record, DOUBLE* date) {
  return quendal::chrono_ole::DateFromSystemTime(*record, date) ? 1 : 0;
}

INT VariantTimeToSystemTime(DOUBLE date, LPSYSTEMTIME record) {
  return quendal::chrono_ole::SystemTimeFromDate(date, record) ? 1 : 0;
}
