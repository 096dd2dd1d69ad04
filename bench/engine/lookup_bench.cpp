// One recalculation pass's worth of lookups and range aggregates through the
// computed-value context with the pass's range store: 10,000
// VLOOKUP(key, Sheet2!A:B, 2, FALSE) over 100,000 rows (the column index),
// 1,000 SUMIFS(C:C, A:A, key) over 100,000 rows, 1,000 COUNTIFS(A:A, key,
// B:B, key) over 100,000 rows (the per-thread equality indexes against the
// row scan) and SUM(A:A) over 1,000,000 rows. Each iteration is a fresh pass (a new store), so the index is built
// once per iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vek/engine/eval_contexts.hpp"
#include "vek/engine/lookup_index.hpp"
#include "vek/engine/range_store.hpp"
#include "vek/engine/testing/memory_workbook.hpp"

namespace {

using vek::engine::MirrorContext;
using vek::engine::RangeStore;
using vek::engine::testing::MemoryWorkbook;
using vek::types::CellValue;

// A pass's context over the store; without a stamp the per-thread caches of
// results are bypassed.
MirrorContext pass_context(const MemoryWorkbook& wb, RangeStore& store, bool stamped = true) {
  MirrorContext::Options o;
  o.current_sheet = wb.sheet();
  o.own_cell = wb.current_cell();
  o.range_store = &store;
  if (stamped) o.data_epoch = vek::engine::EvalDataAccess::new_data_epoch();  // one stamp per pass
  return MirrorContext(wb.mirror(), std::move(o));
}

void BM_VlookupIndexed(benchmark::State& state) {
  MemoryWorkbook wb;
  const auto s1 = wb.add_sheet("Sheet1");
  const auto s2 = wb.add_sheet("Sheet2");
  constexpr int kRows = 100'000;
  for (int r = 0; r < kRows; ++r) {
    // Keys in a scattered order, so the index and not the layout finds them.
    const int key = static_cast<int>((static_cast<long long>(r) * 7919) % kRows);
    wb.set_at(s2, vek::types::GridPosition{static_cast<std::uint32_t>(r), 0}, CellValue::number(key));
    wb.set_at(s2, vek::types::GridPosition{static_cast<std::uint32_t>(r), 1}, CellValue::number(key * 2.0));
  }
  wb.at(s1, "Z1");
  constexpr int kLookups = 10'000;
  std::vector<vek::parser::ParsedFormula> formulas;
  for (int i = 0; i < kLookups; ++i)
    formulas.push_back(*wb.parse("=VLOOKUP(" + std::to_string((i * 37) % kRows) + ",Sheet2!A:B,2,FALSE)"));
  // Argument 1: the store (and its index) kept from the first pass on, so
  // that only the lookups are timed.
  const bool warm = state.range(0) == 1;
  RangeStore kept;
  std::uint64_t builds = 0;
  for (auto _ : state) {
    RangeStore fresh;
    RangeStore& store = warm ? kept : fresh;
    MirrorContext ctx = pass_context(wb, store);
    double total = 0;
    for (const auto& f : formulas) total += vek::engine::sync_block_on(f.ast.root(), ctx)->as_number();
    benchmark::DoNotOptimize(total);
    if (!warm) builds += store.lookup_indexes().builds();
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  if (!warm)
    state.counters["index_builds_per_pass"] = static_cast<double>(builds) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VlookupIndexed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SumifsWholeColumns(benchmark::State& state) {
  MemoryWorkbook wb;
  const auto s1 = wb.add_sheet("Sheet1");
  constexpr int kRows = 100'000;
  for (int r = 0; r < kRows; ++r) {
    wb.set_at(s1, vek::types::GridPosition{static_cast<std::uint32_t>(r), 0}, CellValue::number(r % 1000));
    wb.set_at(s1, vek::types::GridPosition{static_cast<std::uint32_t>(r), 2}, CellValue::number(r));
  }
  wb.at(s1, "Z1");
  constexpr int kFormulas = 1'000;
  std::vector<vek::parser::ParsedFormula> formulas;
  for (int i = 0; i < kFormulas; ++i) formulas.push_back(*wb.parse("=SUMIFS(C:C,A:A," + std::to_string(i) + ")"));
  for (auto _ : state) {
    RangeStore store;
    MirrorContext ctx = pass_context(wb, store);
    double total = 0;
    for (const auto& f : formulas) total += vek::engine::sync_block_on(f.ast.root(), ctx)->as_number();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_SumifsWholeColumns)->Unit(benchmark::kMillisecond);

// Argument 0: a context without a data stamp, so every call scans the rows;
// 1: the pass's stamp, so the calls AND the bitsets of the columns' equality
// indexes (built once per pass).
void BM_CountifsEqualityIndex(benchmark::State& state) {
  MemoryWorkbook wb;
  const auto s1 = wb.add_sheet("Sheet1");
  constexpr int kRows = 100'000;
  for (int r = 0; r < kRows; ++r) {
    wb.set_at(s1, vek::types::GridPosition{static_cast<std::uint32_t>(r), 0}, CellValue::number(r % 1000));
    wb.set_at(s1, vek::types::GridPosition{static_cast<std::uint32_t>(r), 1}, CellValue::number(r % 7));
  }
  wb.at(s1, "Z1");
  constexpr int kFormulas = 1'000;
  std::vector<vek::parser::ParsedFormula> formulas;
  for (int i = 0; i < kFormulas; ++i)
    formulas.push_back(*wb.parse("=COUNTIFS(A:A," + std::to_string(i) + ",B:B," + std::to_string(i % 7) + ")"));
  const bool indexed = state.range(0) == 1;
  for (auto _ : state) {
    RangeStore store;
    MirrorContext ctx = pass_context(wb, store, indexed);
    double total = 0;
    for (const auto& f : formulas) total += vek::engine::sync_block_on(f.ast.root(), ctx)->as_number();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_CountifsEqualityIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SumWholeColumn(benchmark::State& state) {
  MemoryWorkbook wb;
  const auto s1 = wb.add_sheet("Sheet1");
  constexpr int kRows = 1'000'000;
  for (int r = 0; r < kRows; ++r)
    wb.set_at(s1, vek::types::GridPosition{static_cast<std::uint32_t>(r), 0}, CellValue::number(r * 0.5));
  wb.at(s1, "Z1");
  auto formula = *wb.parse("=SUM(A:A)");
  for (auto _ : state) {
    RangeStore store;
    MirrorContext ctx = pass_context(wb, store);
    benchmark::DoNotOptimize(vek::engine::sync_block_on(formula.ast.root(), ctx)->as_number());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SumWholeColumn)->Unit(benchmark::kMillisecond);

}  // namespace
