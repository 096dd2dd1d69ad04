// The math and engineering families: scalar functions lifted over a million
// elements, complex numbers as text, unit conversion, matrix products.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "registered_calls.hpp"

namespace {

using vek::bench::calls;
using vek::bench::function;
using vek::types::CellValue;

constexpr std::size_t kLifted = 1000000;

CellValue column_of_numbers(std::size_t n) {
  std::vector<CellValue> values;
  values.reserve(n);
  for (std::size_t i = 0; i < n; ++i) values.push_back(CellValue::number(static_cast<double>(i) * 0.37 - 1234.5));
  return CellValue::new_array(std::move(values), 1);
}

// One function lifted over a column of a million numbers (the second
// argument, when there is one, a scalar).
void lift(benchmark::State& state, const char* name, std::vector<CellValue> rest) {
  std::vector<CellValue> args = {column_of_numbers(kLifted)};
  args.insert(args.end(), rest.begin(), rest.end());
  const auto& f = function(name);
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::array_lift(f, args));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLifted));
}

void BM_LiftRound(benchmark::State& state) { lift(state, "ROUND", {CellValue::number(2)}); }
void BM_LiftMod(benchmark::State& state) { lift(state, "MOD", {CellValue::number(7.5)}); }
void BM_LiftSin(benchmark::State& state) { lift(state, "SIN", {}); }
BENCHMARK(BM_LiftRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiftMod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiftSin)->Unit(benchmark::kMillisecond);

CellValue text(const char* s) { return CellValue::from_text(s); }

void BM_ImProduct(benchmark::State& state) {
  calls(state, "IMPRODUCT",
        {{text("3+4i"), text("-1.5-2.25i")}, {text("0.5+i"), text("2-7i"), text("i")}, {text("12.75-0.125i"), text("8")}});
}
void BM_ImPower(benchmark::State& state) {
  calls(state, "IMPOWER", {{text("3+4i"), CellValue::number(3)}, {text("-1.5-2.25i"), CellValue::number(0.5)},
                           {text("2.5e-3+7i"), CellValue::number(-2)}});
}
void BM_ConvertPrefixed(benchmark::State& state) {
  calls(state, "CONVERT", {{CellValue::number(12.5), text("km"), text("mi")},
                           {CellValue::number(3), text("kibyte"), text("Mbit")},
                           {CellValue::number(0.25), text("mg"), text("ozm")},
                           {CellValue::number(7), text("GPa"), text("kpsi")}});
}
BENCHMARK(BM_ImProduct);
BENCHMARK(BM_ImPower);
BENCHMARK(BM_ConvertPrefixed);

CellValue square_matrix(std::size_t n, double seed) {
  std::vector<CellValue> values;
  values.reserve(n * n);
  for (std::size_t i = 0; i < n * n; ++i) values.push_back(CellValue::number(seed + static_cast<double>(i % 97) * 0.01));
  return CellValue::new_array(std::move(values), n);
}

void BM_Mmult500(benchmark::State& state) {
  std::vector<CellValue> args = {square_matrix(500, 1), square_matrix(500, -2)};
  const auto& f = function("MMULT");
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::array_lift(f, args));
}
BENCHMARK(BM_Mmult500)->Unit(benchmark::kMillisecond);

}  // namespace
