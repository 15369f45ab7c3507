/*
 * Converts calendar records to DATE values and back through the two system calls, and does date
 * arithmetic on the day line. Filling a value ends in the round trip, whose result becomes the
 * status that the accessors test before they convert the DATE again.
 */
#include "date_value.h"

#include <platform/framework.h>
#include <platform/system_calls.h>

#include "day_line.h"

namespace {

// Milliseconds and day of week are left out: a DATE made from whole seconds cannot return the
// first, and callers need not fill the second.
bool SameDateAndTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// The value's calendar record, read afresh; false when there is none.
bool ReadRecord(const CDateValue& value, SYSTEMTIME& record) {
  return value.status == DateStatus::Valid && VariantTimeToSystemTime(value.date, &record) != 0;
}

}  // namespace

bool SystemTimeToDateRoundTrip(const SYSTEMTIME& source, DATE* destination) {
  if (destination == nullptr) {
    AfxThrowOleException(E_FAIL);
  }
  SYSTEMTIME forward = source;  // the system's call takes a mutable record
  if (SystemTimeToVariantTime(&forward, destination) == 0) {
    return false;
  }
  SYSTEMTIME back{};
  if (VariantTimeToSystemTime(*destination, &back) == 0) {
    return false;
  }
  return SameDateAndTime(source, back);
}

void CDateValue::FromSystemTime(const SYSTEMTIME& source) {
  status = SystemTimeToDateRoundTrip(source, &date) ? DateStatus::Valid : DateStatus::Invalid;
}

void CDateValue::FromFields(int year, int month, int day, int hour, int minute, int second) {
  // Nothing is checked here: the round trip refuses what names no instant.
  SYSTEMTIME record{};
  // A negative field wraps to a large one, -1 to 65535, which the conversion then refuses.
  record.wYear = static_cast<WORD>(year);
  record.wMonth = static_cast<WORD>(month);
  record.wDay = static_cast<WORD>(day);
  record.wHour = static_cast<WORD>(hour);
  record.wMinute = static_cast<WORD>(minute);
  record.wSecond = static_cast<WORD>(second);
  FromSystemTime(record);
}

int CDateValue::Year() const {
  SYSTEMTIME record{};
  return ReadRecord(*this, record) ? record.wYear : -1;
}

int CDateValue::Month() const {
  SYSTEMTIME record{};
  return ReadRecord(*this, record) ? record.wMonth : -1;
}

int CDateValue::Day() const {
  SYSTEMTIME record{};
  return ReadRecord(*this, record) ? record.wDay : -1;
}

CDaySpan CDateValue::Minus(const CDateValue& other) const {
  CDaySpan span;
  // Noon on 1970-01-02 less the epoch is 25570.5 - 25569 = 1.5 days.
  span.days = LinearDaysFromDate(date) - LinearDaysFromDate(other.date);
  span.status = SpanStatus(span.days);
  return span;
}

CDateValue CDateValue::Plus(const CDaySpan& span) const {
  CDateValue moved;
  // The epoch plus 14310 days is 25569 + 14310 = 39879, which is 2009-03-07. Past the scale's end
  // the accessors still give -1, because the conversion in ReadRecord fails.
  moved.date = DateFromLinearDays(LinearDaysFromDate(date) + span.days);
  return moved;
}
