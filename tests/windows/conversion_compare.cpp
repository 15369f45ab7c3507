// Compares the project's own calendar conversions with the system's
// (oleaut32; under Wine an independent implementation) on every day of the
// scale and on a seeded random sample. Within the contract both must name
// the same instant and come back to the same second; forward values may
// differ in their last binary digits, where the two sum the time of day
// differently. Outside it the project refuses what the system may accept:
// each such class is probed and must be the only kind of difference.
// --sample compares every 97th day and a thousandth of the random sample,
// for machines that run the program under emulation.
#include <platform/system_calls.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "chrono_ole_date.h"
#include "test_records.h"

namespace {

using quendal::chrono_ole::DateFromSystemTime;
using quendal::chrono_ole::SystemTimeFromDate;

// 86 microseconds: far below a millisecond; Wine's largest is about 40.
constexpr double kForwardBoundDays = 1e-9;

int failures = 0;
double largestForwardDifference = 0.0;

void Fail(const char* what, const SYSTEMTIME& r, double date) {
  if (++failures <= 20) {
    std::printf("%s: %04d-%02d-%02d %02d:%02d:%02d (%.17g)\n", what, r.wYear, r.wMonth, r.wDay,
                r.wHour, r.wMinute, r.wSecond, date);
  }
}

bool SystemForward(const SYSTEMTIME& r, DATE* date) {
  SYSTEMTIME copy = r;
  return SystemTimeToVariantTime(&copy, date) != 0;
}

bool SystemBack(DATE date, SYSTEMTIME* r) { return VariantTimeToSystemTime(date, r) != 0; }

// A record within the contract: both convert it to nearly the same DATE, and
// each DATE comes back to the record through either conversion.
void CompareRecord(const SYSTEMTIME& r) {
  DATE ours = 0.0;
  DATE theirs = 0.0;
  if (!DateFromSystemTime(r, &ours) || !SystemForward(r, &theirs)) {
    Fail("forward refused", r, 0.0);
    return;
  }
  const double difference = std::fabs(ours - theirs);
  largestForwardDifference = std::fmax(largestForwardDifference, difference);
  const bool wholeDay = r.wHour == 0 && r.wMinute == 0 && r.wSecond == 0;
  if (wholeDay ? difference != 0.0 : difference > kForwardBoundDays) {
    Fail("forward differs", r, ours - theirs);
  }
  for (const DATE date : {ours, theirs}) {
    SYSTEMTIME viaOurs{};
    SYSTEMTIME viaTheirs{};
    if (!SystemTimeFromDate(date, &viaOurs) || !SameDateAndTime(r, viaOurs)) {
      Fail("ours back differs", r, date);
    }
    if (!SystemBack(date, &viaTheirs) || !SameDateAndTime(r, viaTheirs)) {
      Fail("system back differs", r, date);
    }
  }
}

// A DATE within the scale: both read the same record to the second, unless
// the time of day lies within a microsecond of a half second, where the two
// may round either way.
void CompareDate(DATE date) {
  SYSTEMTIME ours{};
  SYSTEMTIME theirs{};
  const bool oursOk = SystemTimeFromDate(date, &ours);
  const bool theirsOk = SystemBack(date, &theirs);
  if (oursOk && theirsOk && SameDateAndTime(ours, theirs)) {
    return;
  }
  const double seconds = std::fabs(date - std::trunc(date)) * 86400.0;
  if (std::fabs(seconds - std::floor(seconds) - 0.5) < 1e-6) {
    return;
  }
  Fail("back differs", oursOk ? ours : theirs, date);
}

// Outside the contract: the project refuses; the system may do anything.
int ProbeRefused(const char* name, const SYSTEMTIME& r) {
  DATE date = 0.0;
  if (DateFromSystemTime(r, &date)) {
    Fail(name, r, date);
  }
  return SystemForward(r, &date) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono;
  const bool sample = argc > 1 && std::strcmp(argv[1], "--sample") == 0;
  // 97 is prime: the sampled days fall on every weekday, month and leap rule.
  const days dayStep{sample ? 97 : 1};
  const int randomCount = sample ? 1000 : 1000000;
  long records = 0;
  for (sys_days d{year{100} / January / 1}; d <= sys_days{year{9999} / December / 31};
       d += dayStep) {
    const year_month_day ymd{d};
    for (const int second : {0, 43200, 86399}) {
      CompareRecord(RecordAt(ymd, second));
      ++records;
    }
  }

  std::mt19937_64 random(20261216);
  std::uniform_int_distribution<int> dayOfScale(-657434, 2958465);
  std::uniform_int_distribution<int> secondOfDay(0, 86399);
  for (int i = 0; i < randomCount; ++i) {
    const year_month_day ymd{sys_days{year{1899} / December / 30} + days{dayOfScale(random)}};
    CompareRecord(RecordAt(ymd, secondOfDay(random)));
  }
  std::uniform_real_distribution<double> dateOnScale(-657434.99, 2958465.99);
  for (int i = 0; i < randomCount; ++i) {
    CompareDate(dateOnScale(random));
  }

  // The classes the contract leaves open, with how many the system accepts.
  int twoDigitYears = 0;
  for (int y = 0; y < 100; ++y) {
    twoDigitYears += ProbeRefused("two-digit year accepted", Record(y, 1, 1));
  }
  SYSTEMTIME hour24 = Record(1970, 1, 1);
  hour24.wHour = 24;
  const int endOfDay = ProbeRefused("hour 24 accepted", hour24);
  int offScale = 0;
  for (const DATE date : {-657435.0, 2958466.0, 1e7, -1e7}) {
    SYSTEMTIME r{};
    if (SystemTimeFromDate(date, &r)) {
      Fail("date off the scale accepted", r, date);
    }
    offScale += SystemBack(date, &r) ? 1 : 0;
  }

  std::printf("%ld day records (every %d days) and %d random records compared both ways\n", records,
              static_cast<int>(dayStep.count()), randomCount);
  std::printf("%d random dates compared back\n", randomCount);
  std::printf("largest forward difference: %.3g days (%.3g s)\n", largestForwardDifference,
              largestForwardDifference * 86400.0);
  std::printf(
      "left open, refused here, accepted by the system: two-digit years %d of 100, "
      "hour 24 %d of 1, dates off the scale %d of 4\n",
      twoDigitYears, endOfDay, offScale);
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
