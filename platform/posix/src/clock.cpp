#include <platform/system_calls.h>

#include <ctime>

// A 32-bit count of seconds ends on 2038-01-19, within the years that
// unattended scripts run.
static_assert(sizeof(time_t) >= 8, "time_t must have 64 bits: build with -D_TIME_BITS=64");

void GetLocalTime(LPSYSTEMTIME record) {
  timespec now{};
  std::tm local{};
  *record = SYSTEMTIME{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &local) == nullptr) {
    return;
  }
  const long long fullYear = local.tm_year + 1900LL;
  if (fullYear < 0 || fullYear > 0xFFFF) {
    return;
  }
  record->wYear = static_cast<WORD>(fullYear);
  record->wMonth = static_cast<WORD>(local.tm_mon + 1);  // tm_mon is 0 - 11
  record->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  record->wDay = static_cast<WORD>(local.tm_mday);
  record->wHour = static_cast<WORD>(local.tm_hour);
  record->wMinute = static_cast<WORD>(local.tm_min);
  // Zones that count leap seconds report a 60th second; a calendar record has none.
  record->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  record->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}
