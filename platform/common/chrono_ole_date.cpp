#include "chrono_ole_date.h"

#include <chrono>

namespace quendal::chrono_ole {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::weekday;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr sys_days kDayZero{year{1899} / std::chrono::December / 30};
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;
constexpr int kSecondsPerDay = 86400;
constexpr double kSecondsPerDayAsDouble = 86400.0;

constexpr int DayNumber(year_month_day date) {
  return static_cast<int>((sys_days{date} - kDayZero).count());
}

constexpr int kFirstDay = DayNumber(year{kFirstYear} / std::chrono::January / 1);
constexpr int kLastDay = DayNumber(year{kLastYear} / std::chrono::December / 31);
static_assert(kFirstDay == -657434 && kLastDay == 2958465);
static_assert(DayNumber(year{1970} / std::chrono::January / 1) == 25569);

}  // namespace

bool DateFromSystemTime(const SYSTEMTIME& record, DATE* date) noexcept {
  if (record.wYear < kFirstYear || record.wYear > kLastYear || record.wHour > 23 ||
      record.wMinute > 59 || record.wSecond > 59) {
    return false;
  }
  const year_month_day calendarDate{year{record.wYear}, month{record.wMonth}, day{record.wDay}};
  if (!calendarDate.ok()) {
    return false;
  }
  const double dayNumber = DayNumber(calendarDate);
  const int secondOfDay = record.wHour * 3600 + record.wMinute * 60 + record.wSecond;
  const double timeOfDay = secondOfDay / kSecondsPerDayAsDouble;
  // Before day 0 the time of day counts by magnitude away from the day.
  *date = dayNumber >= 0 ? dayNumber + timeOfDay : dayNumber - timeOfDay;
  return true;
}

bool SystemTimeFromDate(DATE date, SYSTEMTIME* record) noexcept {
  // Also refuses NaN, and keeps the integer conversions below in range.
  if (!(date > kFirstDay - 1.0 && date < kLastDay + 1.0)) {
    return false;
  }
  // The conversion truncates toward zero: the day, on either side of day 0.
  int dayNumber = static_cast<int>(date);
  // Exact; by its magnitude below day 0.
  double timeOfDay = date - dayNumber;
  if (timeOfDay < 0) {
    timeOfDay = -timeOfDay;
  }
  // Half a second rounds upwards; the sum is positive, so truncation floors.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  int secondOfDay = static_cast<int>(timeOfDay * kSecondsPerDayAsDouble + 0.5);
  if (secondOfDay == kSecondsPerDay) {
    secondOfDay = 0;
    ++dayNumber;
  }
  if (dayNumber < kFirstDay || dayNumber > kLastDay) {
    return false;
  }
  const sys_days calendarDay = kDayZero + days{dayNumber};
  const year_month_day calendarDate{calendarDay};
  record->wYear = static_cast<WORD>(static_cast<int>(calendarDate.year()));
  record->wMonth = static_cast<WORD>(static_cast<unsigned>(calendarDate.month()));
  record->wDayOfWeek = static_cast<WORD>(weekday{calendarDay}.c_encoding());
  record->wDay = static_cast<WORD>(static_cast<unsigned>(calendarDate.day()));
  record->wHour = static_cast<WORD>(secondOfDay / 3600);
  record->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  record->wSecond = static_cast<WORD>(secondOfDay % 60);
  record->wMilliseconds = 0;
  return true;
}

}  // namespace quendal::chrono_ole
