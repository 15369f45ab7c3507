// Conversions between the calendar record and the OLE Automation date,
// written on the C++20 calendar, for systems that lack their own.
//
// Years 100 to 9999 only. Forward, the DATE is the day number plus the time
// of day as (h * 3600 + m * 60 + s) / 86400, less it before 1899-12-30;
// wMilliseconds and wDayOfWeek are ignored. Back, the time of day is rounded
// to the nearest second, a half upwards and into the next day at 24:00, so
// the last second of a day comes back in that day; wDayOfWeek is filled and
// wMilliseconds is 0.
#pragma once

#include <platform/system_types.h>

namespace quendal::chrono_ole {

// False, with the destination untouched, when the record names no instant.
bool DateFromSystemTime(const SYSTEMTIME& record, DATE* date) noexcept;

// False, with the record untouched, for NaN and for anything outside
// 0100-01-01 00:00:00 to 9999-12-31 23:59:59 after rounding.
bool SystemTimeFromDate(DATE date, SYSTEMTIME* record) noexcept;

}  // namespace quendal::chrono_ole
