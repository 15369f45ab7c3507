// A point in time on the OLE Automation date scale with its status. A value
// is Valid only when its calendar record converts to a DATE and comes back
// unchanged; the accessors give -1 for anything they cannot read.
#pragma once

#include <platform/system_types.h>

#include "date_status.h"
#include "day_span.h"

// Converts the record into the destination and back again; true when the
// same date and time of day return. Throws COleException(E_FAIL) for a null
// destination. Only the forward conversion writes the destination.
bool SystemTimeToDateRoundTrip(const SYSTEMTIME& source, DATE* destination);

struct CDateValue {
  DATE date = 0.0;
  DateStatus status = DateStatus::Valid;

  void FromSystemTime(const SYSTEMTIME& source);
  void FromFields(int year, int month, int day, int hour, int minute, int second);

  [[nodiscard]] int Year() const;
  [[nodiscard]] int Month() const;  // 1 to 12, or -1
  [[nodiscard]] int Day() const;    // 1 to 31, or -1

  // This value less the other, on the day line; neither status is read.
  [[nodiscard]] CDaySpan Minus(const CDateValue& other) const;
  // This value moved by the span: always Valid, even past the end of the scale.
  [[nodiscard]] CDateValue Plus(const CDaySpan& span) const;
};
