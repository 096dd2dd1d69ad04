// Evaluation throughput over the in-memory workbook: a million simple
// formulas (=A1*2+B1) and ten thousand SUM(A1:A1000).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../../compute/engine/tests/memory_workbook.hpp"

namespace {

using vek::engine::testing::MemoryWorkbook;

struct Book {
  Book() {
    wb.add_sheet("Sheet1");
    for (int r = 1; r <= 1000; ++r) {
      wb.set("A" + std::to_string(r), r * 0.5);
      wb.set("B" + std::to_string(r), r);
    }
    wb.at(wb.sheet(), "D1");
  }
  MemoryWorkbook wb;
};

void BM_SimpleFormulas(benchmark::State& state) {
  Book book;
  std::vector<vek::parser::ParsedFormula> formulas;
  for (int r = 1; r <= 1000; ++r)
    formulas.push_back(*book.wb.parse("=A" + std::to_string(r) + "*2+B" + std::to_string(r)));
  constexpr int kEvaluations = 1'000'000;
  for (auto _ : state) {
    double total = 0;
    for (int i = 0; i < kEvaluations; ++i) {
      auto v = vek::engine::sync_block_on(formulas[i % 1000].ast.root(), book.wb);
      total += v->as_number();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_SimpleFormulas)->Unit(benchmark::kMillisecond);

// road 0: the general road (the range read as an array); 1: the stored
// column values of the recalculation context; 2: the dense column cache.
void BM_Sum1000(benchmark::State& state) {
  Book book;
  int road = static_cast<int>(state.range(0));
  book.wb.set_recalc_context(road == 1);
  if (road == 2) {
    vek::engine::DenseColumnEntry dense;
    for (int r = 1; r <= 1000; ++r) dense.values.push_back(r * 0.5);
    book.wb.mutable_mirror().dense_column_cache[vek::engine::ColumnKey{book.wb.sheet(), 0}] = dense;
  }
  auto formula = *book.wb.parse("=SUM(A1:A1000)");
  constexpr int kEvaluations = 10'000;
  for (auto _ : state) {
    double total = 0;
    for (int i = 0; i < kEvaluations; ++i)
      total += vek::engine::sync_block_on(formula.ast.root(), book.wb)->as_number();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_Sum1000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
