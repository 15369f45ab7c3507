// The cost of the calendar work behind each command, beside the C++20
// calendar's own civil conversions as the reference.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

#include "app/day_count_commands.h"
#include "app/day_count_text.h"
#include "calendar/date_value.h"

namespace {

using namespace std::chrono;

// Rotating inputs keep the compiler from folding a constant away.
constexpr std::array<std::array<int, 3>, 4> kDates = {
    {{2009, 3, 7}, {1970, 1, 1}, {2000, 2, 29}, {9999, 12, 31}}};
constexpr std::array<DATE, 4> kDateValues = {39879.5, 25569.0, 36585.25, 2958465.75};
constexpr std::array<const char*, 4> kCountTexts = {"14310", "0", "10957", "2932896"};

year_month_day Civil(const std::array<int, 3>& date) {
  const auto& [y, m, d] = date;
  return {year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
}

void BM_FromFields(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [y, m, d] = kDates[i++ % kDates.size()];
    CDateValue value;
    value.FromFields(y, m, d, 12, 0, 0);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_FromFields);

template <int (CDateValue::*Accessor)() const>
void BM_Accessor(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    CDateValue value;
    value.date = kDateValues[i++ % kDateValues.size()];
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize((value.*Accessor)());
  }
}
BENCHMARK(BM_Accessor<&CDateValue::Year>)->Name("BM_Year");
BENCHMARK(BM_Accessor<&CDateValue::Month>)->Name("BM_Month");
BENCHMARK(BM_Accessor<&CDateValue::Day>)->Name("BM_Day");

// "/ED N" without its output: read the count, find its date, pack it.
void BM_DateFromDayCount(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const char* text = kCountTexts[i++ % kCountTexts.size()];
    benchmark::DoNotOptimize(text);
    const std::optional<std::int32_t> count = ReadDayCount(text);
    if (!count || static_cast<std::uint32_t>(*count) > kMaxDayCount) {
      state.SkipWithError("refused");
      break;
    }
    const CDateValue date = DateOfDayCount(*count);
    benchmark::DoNotOptimize(date.Year() * 10000 + date.Month() * 100 + date.Day());
  }
}
BENCHMARK(BM_DateFromDayCount);

// "/E" without its output: today from the clock reading, then its count.
void BM_ElapsedDays(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [y, m, d] = kDates[i++ % kDates.size()];
    SYSTEMTIME reading{};
    reading.wYear = static_cast<WORD>(y);
    reading.wMonth = static_cast<WORD>(m);
    reading.wDay = static_cast<WORD>(d);
    reading.wHour = 15;
    benchmark::DoNotOptimize(reading);
    CDateValue today;
    today.FromSystemTime(reading);
    benchmark::DoNotOptimize(ElapsedDays(today));
  }
}
BENCHMARK(BM_ElapsedDays);

void BM_ChronoDaysFromCivil(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const year_month_day ymd = Civil(kDates[i++ % kDates.size()]);
    benchmark::DoNotOptimize(ymd);
    benchmark::DoNotOptimize(ymd.ok() ? sys_days{ymd} : sys_days{});
  }
}
BENCHMARK(BM_ChronoDaysFromCivil);

void BM_ChronoCivilFromDays(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const sys_days day{days{static_cast<int>(kDateValues[i++ % kDateValues.size()]) - 25569}};
    benchmark::DoNotOptimize(day);
    benchmark::DoNotOptimize(year_month_day{day});
  }
}
BENCHMARK(BM_ChronoCivilFromDays);

// What FromFields does on the C++20 calendar: validate the date, go to the
// day count and back, and compare.
void BM_ChronoRoundTrip(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const year_month_day ymd = Civil(kDates[i++ % kDates.size()]);
    benchmark::DoNotOptimize(ymd);
    benchmark::DoNotOptimize(ymd.ok() && year_month_day{sys_days{ymd}} == ymd);
  }
}
BENCHMARK(BM_ChronoRoundTrip);

}  // namespace

BENCHMARK_MAIN();
