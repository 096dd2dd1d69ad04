// Value lookups, dynamic arrays and date functions over large inputs, called
// through the registry as a formula's call is:
// - DATE, EDATE, WEEKDAY and NETWORKDAYS lifted over 1,000,000 serials
//   (items are calls);
// - SORT and UNIQUE of 1,000,000 rows (numbers, and texts);
// - XLOOKUP with binary search (exact, and next smaller) over 1,000,000
//   sorted keys, one lookup a call (items are lookups);
// - WORKDAY of 2,147,483,647 working days, with holidays.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "registered_calls.hpp"

namespace {

using vek::types::CellValue;

constexpr std::size_t kRows = 1'000'000;

CellValue N(double x) { return CellValue::number(x); }
CellValue column(std::vector<CellValue> values) { return CellValue::new_array(std::move(values), 1); }

// Serials from 1990 to 2050, one per row.
const CellValue& serials() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    out.reserve(kRows);
    std::mt19937_64 rng(3);
    for (std::size_t i = 0; i < kRows; ++i) out.push_back(N(32874 + static_cast<double>(rng() % 21915)));
    return column(std::move(out));
  }());
  return v;
}

const CellValue& later_serials() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    out.reserve(kRows);
    std::mt19937_64 rng(4);
    for (const CellValue& s : serials().as_array().data())
      out.push_back(N(s.as_number() + static_cast<double>(rng() % 400)));
    return column(std::move(out));
  }());
  return v;
}

const CellValue& holidays() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    for (int i = 0; i < 12; ++i) out.push_back(N(45292 + 30.0 * i));
    return column(std::move(out));
  }());
  return v;
}

// Random numbers with about one row in four a repeat, and texts alike.
const CellValue& numbers() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    out.reserve(kRows);
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i < kRows; ++i) out.push_back(N(static_cast<double>(rng() % 750'000) / 7));
    return column(std::move(out));
  }());
  return v;
}

const CellValue& texts() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    out.reserve(kRows);
    std::mt19937_64 rng(8);
    for (std::size_t i = 0; i < kRows; ++i)
      out.push_back(CellValue::from_text("Item " + std::to_string(rng() % 750'000) + (rng() % 2 ? "a" : "B")));
    return column(std::move(out));
  }());
  return v;
}

const CellValue& sorted_keys() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    out.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i) out.push_back(N(static_cast<double>(i) * 3));
    return column(std::move(out));
  }());
  return v;
}

using vek::bench::calls;

void BM_DateLifted(benchmark::State& state) { calls(state, "DATE", {{N(2024), N(1), serials()}}, kRows); }
void BM_EdateLifted(benchmark::State& state) { calls(state, "EDATE", {{serials(), N(7)}}, kRows); }
void BM_WeekdayLifted(benchmark::State& state) { calls(state, "WEEKDAY", {{serials(), N(2)}}, kRows); }
void BM_NetworkdaysLifted(benchmark::State& state) {
  calls(state, "NETWORKDAYS", {{serials(), later_serials(), holidays()}}, kRows);
}

void BM_SortNumbers(benchmark::State& state) { calls(state, "SORT", {{numbers()}}, kRows); }
void BM_SortTexts(benchmark::State& state) { calls(state, "SORT", {{texts()}}, kRows); }
void BM_UniqueNumbers(benchmark::State& state) { calls(state, "UNIQUE", {{numbers()}}, kRows); }
void BM_UniqueTexts(benchmark::State& state) { calls(state, "UNIQUE", {{texts()}}, kRows); }

// Lookups of random values, a third of them among the keys.
void run_xlookup(benchmark::State& state, double match_mode) {
  std::vector<std::vector<CellValue>> cases;
  std::mt19937_64 rng(9);
  for (int i = 0; i < 4096; ++i)
    cases.push_back({N(static_cast<double>(rng() % (3 * kRows))), sorted_keys(), sorted_keys(), N(-1), N(match_mode),
                     N(2)});
  calls(state, "XLOOKUP", cases);
}

void BM_XlookupBinaryExact(benchmark::State& state) { run_xlookup(state, 0); }
void BM_XlookupBinaryNextSmaller(benchmark::State& state) { run_xlookup(state, -1); }

void BM_WorkdayLongest(benchmark::State& state) { calls(state, "WORKDAY", {{N(1), N(2147483647), holidays()}}); }

BENCHMARK(BM_DateLifted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdateLifted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekdayLifted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkdaysLifted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniqueNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniqueTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlookupBinaryExact);
BENCHMARK(BM_XlookupBinaryNextSmaller);
BENCHMARK(BM_WorkdayLongest)->Unit(benchmark::kMicrosecond);

}  // namespace
