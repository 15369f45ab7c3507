// Test clock: the reading is QUENDAL_TEST_CLOCK, the eight fields of the
// calendar record in their order (year month day-of-week day hour minute
// second millisecond), any 16-bit values. Unset or unreadable: all zero.
#include <platform/system_calls.h>

#include <cstdio>
#include <cstdlib>

void GetLocalTime(LPSYSTEMTIME record) {
  *record = SYSTEMTIME{};
  const char* reading = std::getenv("QUENDAL_TEST_CLOCK");
  if (reading == nullptr) {
    return;
  }
  std::sscanf(reading, "%hu %hu %hu %hu %hu %hu %hu %hu", &record->wYear, &record->wMonth,
              &record->wDayOfWeek, &record->wDay, &record->wHour, &record->wMinute,
              &record->wSecond, &record->wMilliseconds);
}
