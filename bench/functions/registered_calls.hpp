#pragma once
// Calls of registered functions as a cell's formula makes them, for the
// function benchmarks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vek/functions/call_path.hpp"
#include "vek/functions/registry.hpp"

namespace vek::bench {

inline const functions::RegisteredFunction& function(const char* name) {
  return *functions::FunctionRegistry::global().lookup(name);
}

// One call at a time, cycling through the cases; each call counts as
// `items_per_call` items (the elements of a lifted call, say).
inline void calls(benchmark::State& state, const char* name, const std::vector<std::vector<types::CellValue>>& cases,
                  std::int64_t items_per_call = 1) {
  const auto& f = function(name);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(functions::array_lift(f, cases[i]));
    i = i + 1 == cases.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations() * items_per_call);
}

}  // namespace vek::bench
