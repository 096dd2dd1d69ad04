// Text functions lifted over a column of 1,000,000 values, called through
// the registry as a formula's call is (items are elements):
// - LEFT, SUBSTITUTE, SEARCH with a wildcard and REGEXREPLACE over texts of
//   about 30 characters (a lifted REGEXREPLACE compiles its pattern once);
// - REGEXREPLACE called once per text, compiling its pattern every call
//   (items are calls);
// - TEXT with a date format over date serials.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "vek/functions/call_path.hpp"

namespace {

using vek::types::CellValue;

constexpr std::size_t kRows = 1'000'000;

CellValue column(std::vector<CellValue> values) { return CellValue::new_array(std::move(values), 1); }

// Texts such as "Customer 482913 order KX-40192 a", about 30 characters.
const CellValue& texts() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    out.reserve(kRows);
    std::mt19937_64 rng(17);
    for (std::size_t i = 0; i < kRows; ++i) {
      std::string s = "Customer " + std::to_string(100000 + rng() % 900000) + " order ";
      s += static_cast<char>('A' + rng() % 26);
      s += static_cast<char>('A' + rng() % 26);
      s += "-" + std::to_string(10000 + rng() % 90000) + " " + static_cast<char>('a' + rng() % 26);
      out.push_back(CellValue::from_text(s));
    }
    return column(std::move(out));
  }());
  return v;
}

// Date serials from 1990 to 2050 with a time of day.
const CellValue& serials() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    out.reserve(kRows);
    std::mt19937_64 rng(23);
    for (std::size_t i = 0; i < kRows; ++i)
      out.push_back(CellValue::number(32874 + static_cast<double>(rng() % 21915) + static_cast<double>(rng() % 1440) / 1440));
    return column(std::move(out));
  }());
  return v;
}

void run(benchmark::State& state, std::string_view name, const std::vector<CellValue>& args) {
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::call_registry_function(name, args));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

void BM_Left(benchmark::State& state) { run(state, "LEFT", {texts(), CellValue::number(8)}); }
BENCHMARK(BM_Left)->Unit(benchmark::kMillisecond);

void BM_Substitute(benchmark::State& state) {
  run(state, "SUBSTITUTE", {texts(), CellValue::from_text(" "), CellValue::from_text("_")});
}
BENCHMARK(BM_Substitute)->Unit(benchmark::kMillisecond);

void BM_SearchWildcard(benchmark::State& state) {
  run(state, "SEARCH", {CellValue::from_text("order ?x-*4"), texts()});
}
BENCHMARK(BM_SearchWildcard)->Unit(benchmark::kMillisecond);

void BM_TextDateFormat(benchmark::State& state) {
  run(state, "TEXT", {serials(), CellValue::from_text("yyyy-mm-dd hh:mm")});
}
BENCHMARK(BM_TextDateFormat)->Unit(benchmark::kMillisecond);

void BM_RegexReplace(benchmark::State& state) {
  run(state, "REGEXREPLACE", {texts(), CellValue::from_text("[0-9]+"), CellValue::from_text("#")});
}
BENCHMARK(BM_RegexReplace)->Unit(benchmark::kMillisecond);

// One call per text, each compiling its pattern (items are calls).
void BM_RegexReplaceCompilingPerCall(benchmark::State& state) {
  const auto& rows = texts().as_array().data();
  std::vector<CellValue> args{CellValue(), CellValue::from_text("[0-9]+"), CellValue::from_text("#")};
  std::size_t i = 0;
  for (auto _ : state) {
    args[0] = rows[i++ % rows.size()];
    benchmark::DoNotOptimize(vek::functions::call_registry_function("REGEXREPLACE", args));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_RegexReplaceCompilingPerCall);

}  // namespace
