#include "quendal_main.h"

#include <platform/framework.h>
#include <platform/system_calls.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "calendar/date_value.h"
#include "day_count_commands.h"
#include "usage.h"

namespace {

// Today's components, each -1 when it cannot be had.
struct TodayParts {
  int year;
  int month;
  int day;
};

enum class Field { Year, Month, Day };

struct DateForm {
  const char* option;
  Field first;
  Field second;
  Field third;
};

// In the order they are tried.
constexpr DateForm kDateForms[] = {
    {"/YMD", Field::Year, Field::Month, Field::Day},
    {"/YDM", Field::Year, Field::Day, Field::Month},
    {"/DMY", Field::Day, Field::Month, Field::Year},
    {"/DYM", Field::Day, Field::Year, Field::Month},
    {"/MDY", Field::Month, Field::Day, Field::Year},
    {"/MYD", Field::Month, Field::Year, Field::Day},
};

void PrintField(Field field, const TodayParts& today) {
  switch (field) {
    case Field::Year:
      // A precision pads the digits, not the field: an unreadable clock's -1
      // prints as -0001 (%04d would give -001), the -0001--01--01 that the
      // scripting guide tells scripts to test for.
      std::printf("%.4d", today.year);
      break;
    case Field::Month:
      std::printf("%.2d", today.month);
      break;
    case Field::Day:
      std::printf("%.2d", today.day);
      break;
  }
}

int PrintDateForm(const DateForm& form, const TodayParts& today) {
  PrintField(form.first, today);
  std::putchar('-');
  PrintField(form.second, today);
  std::putchar('-');
  PrintField(form.third, today);
  std::fflush(stdout);
  return 0;
}

int PrintComponent(int value) {
  std::printf("%d", value);
  std::fflush(stdout);
  return value;
}

int ShowUsage() {
  PrintUsage();
  return 0;
}

void UpperCaseInPlace(char* text) {
  const std::size_t length = std::strlen(text);
  for (std::size_t i = 0; i < length; ++i) {
    // Through unsigned char: bytes above 0x7F must not reach toupper negative.
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  }
}

bool Is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

int RunOption(const char* option, const CDateValue& today, const TodayParts& parts) {
  if (Is(option, "/?")) {
    return ShowUsage();
  }
  if (Is(option, "/Y")) {
    return PrintComponent(parts.year);
  }
  if (Is(option, "/M")) {
    return PrintComponent(parts.month);
  }
  if (Is(option, "/D")) {
    return PrintComponent(parts.day);
  }
  for (const DateForm& form : kDateForms) {
    if (Is(option, form.option)) {
      return PrintDateForm(form, parts);
    }
  }
  if (Is(option, "/E")) {
    return PrintElapsedDays(today);
  }
  return ShowUsage();
}

}  // namespace

int QuendalMain(int argc, char* argv[]) {
  LPWSTR commandLine = GetCommandLineW();
  if (AfxWinInit(GetModuleHandleW(nullptr), nullptr, commandLine, 0) == 0) {
    // As UTF-8 bytes: a wide print in the "C" locale would drop the Hangul.
    std::printf("심각한 오류: MFC를 초기화하지 못했습니다.\n");
    std::fflush(stdout);
    return 1;
  }

  SYSTEMTIME clockReading{};
  GetLocalTime(&clockReading);
  CDateValue today;
  today.FromSystemTime(clockReading);
  const TodayParts parts{today.Year(), today.Month(), today.Day()};

  // Nothing has been read or written yet. The C standard leaves flushing an
  // input stream undefined, but the Windows runtime and glibc both define it
  // as dropping what is buffered, which here is nothing.
  std::fflush(stdin);
  std::fflush(stdout);

  if (argc < 1) {
    return 0;
  }
  if (argc == 1) {
    return PrintDateForm(kDateForms[0], parts);
  }
  UpperCaseInPlace(argv[1]);
  if (argc == 2) {
    return RunOption(argv[1], today, parts);
  }
  if (argc == 3 && Is(argv[1], "/ED")) {
    return PrintDateFromDayCount(argv[2]);
  }
  return ShowUsage();
}
