// Evaluation throughput over the in-memory workbook: a million simple
// formulas (=A1*2+B1), ten thousand SUM(A1:A1000), formulas made of nested
// function calls and of lambdas applied by MAP, and long chains of &.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vek/engine/testing/memory_workbook.hpp"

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
// column values of the recalculation context; 2: the column summary cache.
void BM_Sum1000(benchmark::State& state) {
  Book book;
  int road = static_cast<int>(state.range(0));
  book.wb.set_recalc_context(road == 1);
  if (road == 2) {
    vek::engine::ColumnSummary dense;
    for (int r = 1; r <= 1000; ++r) dense.values.push_back(r * 0.5);
    book.wb.mutable_mirror().set_column_summary(book.wb.sheet(), 0, std::move(dense));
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

// Every function call is looked at by the sub-expression cache; every MAP
// looks for the lambda-invariant parts of its body.
void run_formulas(benchmark::State& state, const std::vector<std::string>& texts, int evaluations) {
  Book book;
  std::vector<vek::parser::ParsedFormula> formulas;
  for (const std::string& t : texts) formulas.push_back(*book.wb.parse(t));
  for (auto _ : state) {
    double total = 0;
    for (int i = 0; i < evaluations; ++i) {
      auto v = vek::engine::sync_block_on(formulas[i % formulas.size()].ast.root(), book.wb);
      if (v && v->is_number()) total += v->as_number();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * evaluations);
}

void BM_FunctionCalls(benchmark::State& state) {
  std::vector<std::string> texts;
  for (int r = 1; r <= 1000; ++r) {
    std::string a = "A" + std::to_string(r);
    std::string b = "B" + std::to_string(r);
    texts.push_back("=IF(" + a + ">100,ROUND(" + a + "*2,1),MAX(" + a + "," + b + "))+SUM(" + a + "," + b +
                    ",1)+ABS(MIN(" + a + ",-" + b + "))+IF(AND(" + a + ">1," + b + "<900),LEN(\"ab\"&" + b +
                    "),0)");
  }
  run_formulas(state, texts, 100'000);
}
BENCHMARK(BM_FunctionCalls)->Unit(benchmark::kMillisecond);

void BM_MapLambda(benchmark::State& state) {
  std::vector<std::string> texts;
  for (int r = 1; r <= 990; ++r) {
    std::string range = "A" + std::to_string(r) + ":A" + std::to_string(r + 9);
    texts.push_back("=SUM(MAP(" + range + ",LAMBDA(x,IF(x>B" + std::to_string(r) + ",x*2,ROUND(x/3,2))+B1)))");
  }
  run_formulas(state, texts, 20'000);
}
BENCHMARK(BM_MapLambda)->Unit(benchmark::kMillisecond);

// ="ab"&"ab"&... with the given number of terms: the text grows linearly.
void BM_ConcatenationChain(benchmark::State& state) {
  Book book;
  std::string text = "=\"ab\"";
  for (std::int64_t i = 1; i < state.range(0); ++i) text += "&\"ab\"";
  auto formula = *book.wb.parse(text);
  for (auto _ : state) {
    auto v = vek::engine::sync_block_on(formula.ast.root(), book.wb);
    benchmark::DoNotOptimize(v->text().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConcatenationChain)->Arg(80'000)->Arg(320'000)->Unit(benchmark::kMillisecond);

}  // namespace
