// The list statistics over a column of 1,000,000 numbers, called as a
// formula's call reaches the registered bodies (count check and lifting
// included): the moments, the paired statistics, the order statistics with
// the per-thread sorted-number cache cold and warm, and LINEST over
// 1,000,000 rows of 3 variables.
#include <benchmark/benchmark.h>

#include <random>
#include <string_view>
#include <vector>

#include "vek/functions/call_path.hpp"
#include "vek/functions/stat_values.hpp"

namespace {

using vek::types::CellValue;

constexpr std::size_t kRows = 1'000'000;

CellValue column(unsigned seed, double offset) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal(0, 1);
  std::vector<CellValue> cells;
  cells.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) cells.push_back(CellValue::number(offset + normal(rng)));
  return CellValue::new_array(std::move(cells), 1);
}

const CellValue& xs() {
  static const CellValue& c = *new CellValue(column(1, 1e3));
  return c;
}

const CellValue& ys() {
  static const CellValue& c = *new CellValue(column(2, -50));
  return c;
}

void call(benchmark::State& state, std::string_view name, std::vector<CellValue> args) {
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::call_registry_function(name, args));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

void BM_VarS(benchmark::State& state) { call(state, "VAR.S", {xs()}); }
void BM_StdevS(benchmark::State& state) { call(state, "STDEV.S", {xs()}); }
void BM_Skew(benchmark::State& state) { call(state, "SKEW", {xs()}); }
void BM_Kurt(benchmark::State& state) { call(state, "KURT", {xs()}); }
void BM_Correl(benchmark::State& state) { call(state, "CORREL", {ys(), xs()}); }
void BM_Slope(benchmark::State& state) { call(state, "SLOPE", {ys(), xs()}); }
BENCHMARK(BM_VarS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdevS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Skew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kurt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Correl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Slope)->Unit(benchmark::kMillisecond);

// Cold: the sorted-number cache is emptied before every call, so each call
// collects and sorts the column; warm: the column's sorted list is served
// from the cache.
void order_statistic(benchmark::State& state, std::string_view name, std::vector<CellValue> args, bool cold) {
  vek::functions::sorted_cache_clear();
  benchmark::DoNotOptimize(vek::functions::call_registry_function(name, args));
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      vek::functions::sorted_cache_clear();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(vek::functions::call_registry_function(name, args));
  }
}

void BM_MedianCold(benchmark::State& state) { order_statistic(state, "MEDIAN", {xs()}, true); }
void BM_MedianWarm(benchmark::State& state) { order_statistic(state, "MEDIAN", {xs()}, false); }
void BM_PercentileIncCold(benchmark::State& state) {
  order_statistic(state, "PERCENTILE.INC", {xs(), CellValue::number(0.9)}, true);
}
void BM_PercentileIncWarm(benchmark::State& state) {
  order_statistic(state, "PERCENTILE.INC", {xs(), CellValue::number(0.9)}, false);
}
BENCHMARK(BM_MedianCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PercentileIncCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PercentileIncWarm)->Unit(benchmark::kMicrosecond);

// y = 1 + 2 a - 3 b + 0.5 c + noise over 1,000,000 rows.
void BM_Linest3(benchmark::State& state) {
  std::mt19937_64 rng(7);
  std::normal_distribution<double> normal(0, 1);
  std::vector<CellValue> x;
  std::vector<CellValue> y;
  x.reserve(3 * kRows);
  y.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    const double a = normal(rng), b = normal(rng) + 10, c = normal(rng) * 100;
    x.push_back(CellValue::number(a));
    x.push_back(CellValue::number(b));
    x.push_back(CellValue::number(c));
    y.push_back(CellValue::number(1 + 2 * a - 3 * b + 0.5 * c + normal(rng)));
  }
  const std::vector<CellValue> args = {CellValue::new_array(std::move(y), 1), CellValue::new_array(std::move(x), 3),
                                       CellValue::boolean(true), CellValue::boolean(true)};
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::call_registry_function("LINEST", args));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_Linest3)->Unit(benchmark::kMillisecond);

}  // namespace
