// The financial functions: the rate searches of IRR over monthly flows, XIRR
// over dated flows and RATE, one call at a time; PMT lifted over a million
// rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "registered_calls.hpp"

namespace {

using vek::bench::calls;
using vek::bench::function;
using vek::types::CellValue;

CellValue row_of(const std::vector<double>& xs) {
  std::vector<CellValue> values;
  values.reserve(xs.size());
  for (double x : xs) values.push_back(CellValue::number(x));
  return CellValue::new_array(std::move(values), xs.size());
}

// A 30-year loan of 100,000 repaid monthly, with some noise on the
// payments so that no two calls are the same problem.
std::vector<std::vector<CellValue>> monthly_loans(std::size_t count) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> noise(-5, 5);
  std::vector<std::vector<CellValue>> out;
  for (std::size_t k = 0; k < count; ++k) {
    std::vector<double> flows = {-100000};
    for (int m = 1; m < 360; ++m) flows.push_back(536.82 + noise(rng));
    out.push_back({row_of(flows)});
  }
  return out;
}

// An investment with 1,000 dated flows, one every few days.
std::vector<std::vector<CellValue>> dated_investments(std::size_t count) {
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::vector<CellValue>> out;
  for (std::size_t k = 0; k < count; ++k) {
    std::vector<double> values = {-250000};
    std::vector<double> dates = {43831};
    for (int j = 1; j < 1000; ++j) {
      values.push_back(300 + 200 * unit(rng));
      dates.push_back(dates.back() + 1 + std::floor(unit(rng) * 6));
    }
    out.push_back({row_of(values), row_of(dates)});
  }
  return out;
}

void BM_Irr360Monthly(benchmark::State& state) {
  static const auto cases = monthly_loans(16);
  calls(state, "IRR", cases);
}
BENCHMARK(BM_Irr360Monthly);

void BM_Xirr1000Dated(benchmark::State& state) {
  static const auto cases = dated_investments(8);
  calls(state, "XIRR", cases);
}
BENCHMARK(BM_Xirr1000Dated);

// RATE of loans of 60 to 420 months, with and without a guess.
void BM_Rate(benchmark::State& state) {
  static const auto cases = [] {
    std::vector<std::vector<CellValue>> out;
    for (int n = 60; n <= 420; n += 60) {
      out.push_back({CellValue::number(n), CellValue::number(-1200 - n), CellValue::number(100000)});
      out.push_back({CellValue::number(n), CellValue::number(-1200 - n), CellValue::number(100000),
                     CellValue::number(0), CellValue::number(1), CellValue::number(0.02)});
    }
    return out;
  }();
  calls(state, "RATE", cases);
}
BENCHMARK(BM_Rate);

// PMT over a column of a million rates, the other arguments scalars.
void BM_LiftPmt(benchmark::State& state) {
  constexpr std::size_t kRows = 1000000;
  std::vector<CellValue> rates;
  rates.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) rates.push_back(CellValue::number(0.0001 + static_cast<double>(i) * 1e-8));
  const std::vector<CellValue> args = {CellValue::new_array(std::move(rates), 1), CellValue::number(360),
                                       CellValue::number(100000)};
  const auto& f = function("PMT");
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::array_lift(f, args));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}
BENCHMARK(BM_LiftPmt)->Unit(benchmark::kMillisecond);

}  // namespace
