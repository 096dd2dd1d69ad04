#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vek/functions/call_path.hpp"
#include "vek/functions/registry.hpp"
#include "vek/functions/stat_values.hpp"

namespace {

using vek::functions::FunctionRegistry;
using vek::types::CellValue;

std::vector<std::string> written_names(bool lower, bool prefixed) {
  std::vector<std::string> out;
  for (const auto& f : FunctionRegistry::global().entries()) {
    std::string name(f.name());
    if (lower)
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    out.push_back(prefixed ? "_xlfn." + name : name);
  }
  return out;
}

void lookup_all(benchmark::State& state, bool lower, bool prefixed) {
  const FunctionRegistry& registry = FunctionRegistry::global();
  std::vector<std::string> names = written_names(lower, prefixed);
  for (auto _ : state)
    for (const std::string& name : names) benchmark::DoNotOptimize(registry.lookup(name));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}

void BM_LookupUpperCase(benchmark::State& state) { lookup_all(state, false, false); }
void BM_LookupLowerCase(benchmark::State& state) { lookup_all(state, true, false); }
void BM_LookupPrefixed(benchmark::State& state) { lookup_all(state, false, true); }
BENCHMARK(BM_LookupUpperCase);
BENCHMARK(BM_LookupLowerCase);
BENCHMARK(BM_LookupPrefixed);

// Lifting a scalar function over a 1000-element column.
void BM_LiftOverColumn(benchmark::State& state) {
  std::vector<CellValue> column;
  for (int i = 0; i < 1000; ++i) column.push_back(CellValue::number(i));
  std::vector<CellValue> args = {CellValue::new_array(std::move(column), 1)};
  const auto* abs = FunctionRegistry::global().lookup("ABS");
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::array_lift(*abs, args));
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LiftOverColumn);

// The sorted-number cache: a hit re-hashes and compares 10000 numbers.
void BM_SortedNumbersHit(benchmark::State& state) {
  std::vector<CellValue> values;
  for (int i = 0; i < 10000; ++i) values.push_back(CellValue::number((i * 7919) % 10007));
  vek::functions::sorted_cache_clear();
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::sorted_numbers_cached(values));
}
BENCHMARK(BM_SortedNumbersHit);

}  // namespace
