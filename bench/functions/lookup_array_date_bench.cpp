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

#include "vek/functions/call_path.hpp"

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

void run_lifted(benchmark::State& state, std::string_view name, std::vector<CellValue> args) {
  for (auto _ : state) {
    CellValue out = vek::functions::call_registry_function(name, args);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

void BM_DateLifted(benchmark::State& state) { run_lifted(state, "DATE", {N(2024), N(1), serials()}); }
void BM_EdateLifted(benchmark::State& state) { run_lifted(state, "EDATE", {serials(), N(7)}); }
void BM_WeekdayLifted(benchmark::State& state) { run_lifted(state, "WEEKDAY", {serials(), N(2)}); }
void BM_NetworkdaysLifted(benchmark::State& state) {
  run_lifted(state, "NETWORKDAYS", {serials(), later_serials(), holidays()});
}

void run_array(benchmark::State& state, std::string_view name, const CellValue& array) {
  const std::vector<CellValue> args{array};
  for (auto _ : state) {
    CellValue out = vek::functions::call_registry_function(name, args);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

void BM_SortNumbers(benchmark::State& state) { run_array(state, "SORT", numbers()); }
void BM_SortTexts(benchmark::State& state) { run_array(state, "SORT", texts()); }
void BM_UniqueNumbers(benchmark::State& state) { run_array(state, "UNIQUE", numbers()); }
void BM_UniqueTexts(benchmark::State& state) { run_array(state, "UNIQUE", texts()); }

void run_xlookup(benchmark::State& state, double match_mode) {
  std::vector<CellValue> args{N(0), sorted_keys(), sorted_keys(), N(-1), N(match_mode), N(2)};
  std::mt19937_64 rng(9);
  for (auto _ : state) {
    args[0] = N(static_cast<double>(rng() % (3 * kRows)));
    CellValue out = vek::functions::call_registry_function("XLOOKUP", args);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_XlookupBinaryExact(benchmark::State& state) { run_xlookup(state, 0); }
void BM_XlookupBinaryNextSmaller(benchmark::State& state) { run_xlookup(state, -1); }

void BM_WorkdayLongest(benchmark::State& state) {
  const std::vector<CellValue> args{N(1), N(2147483647), holidays()};
  for (auto _ : state) {
    CellValue out = vek::functions::call_registry_function("WORKDAY", args);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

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
