// The distribution functions lifted over a column of 1,000,000 arguments:
// one density or cumulative function and the inverse distributions.
#include <benchmark/benchmark.h>

#include <vector>

#include "registered_calls.hpp"

namespace {

using vek::types::CellValue;

constexpr int kArguments = 1000000;

// A column of `count` numbers spread evenly over (low, high).
CellValue column(double low, double high, int count = kArguments) {
  std::vector<CellValue> values;
  values.reserve(count);
  for (int i = 0; i < count; ++i)
    values.push_back(CellValue::number(low + (high - low) * (i + 0.5) / count));
  return CellValue::new_array(std::move(values), 1);
}

void lifted(benchmark::State& state, const char* name, std::vector<CellValue> args) {
  vek::bench::calls(state, name, {std::move(args)}, kArguments);
}

auto n(double x) {
  return CellValue::number(x);
}

void BM_NormDist(benchmark::State& state) {
  lifted(state, "NORM.DIST", {column(-6, 6), n(0.5), n(1.5), CellValue::boolean(true)});
}
void BM_NormSInv(benchmark::State& state) {
  lifted(state, "NORM.S.INV", {column(0, 1)});
}
void BM_TInv(benchmark::State& state) {
  lifted(state, "T.INV", {column(0, 1), n(7.5)});
}
void BM_BetaInv(benchmark::State& state) {
  lifted(state, "BETA.INV", {column(0, 1), n(2.5), n(4)});
}
void BM_GammaInv(benchmark::State& state) {
  lifted(state, "GAMMA.INV", {column(0, 1), n(3.5), n(2)});
}
void BM_BinomInv(benchmark::State& state) {
  lifted(state, "BINOM.INV", {n(1000), n(0.3), column(0, 1)});
}
void BM_BinomInvManyTrials(benchmark::State& state) {
  lifted(state, "BINOM.INV", {n(1e15), n(0.3), column(0, 1)});
}

BENCHMARK(BM_NormDist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormSInv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TInv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BetaInv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaInv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinomInv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinomInvManyTrials)->Unit(benchmark::kMillisecond);

}  // namespace
