// Formula parsing throughput over a mix of realistic formulas.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "vek/parser/parse.hpp"

namespace {

const std::vector<std::string_view>& formula_mix() {
  static const auto& mix = *new std::vector<std::string_view>{
      "=SUM(A1:B10)*2",
      "=A1+B1",
      "=IF(A2>0,\"positive\",IF(A2<0,\"negative\",\"zero\"))",
      "=VLOOKUP($A2,Sheet2!$A:$D,4,FALSE)",
      "=SUMIFS(C:C,A:A,\"East\",B:B,\">=\"&E1)",
      "=AVERAGE(B2:B100)",
      "=ROUND(C5*1.0825,2)",
      "=IFERROR(INDEX(Data!B:B,MATCH(A2,Data!A:A,0)),\"\")",
      "=$B$1*C7-D7/2",
      "=COUNTIF(2:2,\">0\")",
      "=TEXT(A1,\"yyyy-mm-dd\")&\" \"&B1",
      "=MAX(Sales[Amount])-MIN(Sales[Amount])",
      "=IF(AND(A1>=10,B1<5),A1*B1,0)",
      "=SUMPRODUCT((A1:A50=\"x\")*(B1:B50))",
      "=-A1^2+3*A1-7",
      "='My Sheet'!C3+'My Sheet'!C4",
      "=LET(x,A1*2,y,B1+1,x*y)",
      "={1,2,3;4,5,6}",
      "=XLOOKUP(E2,A:A,C:C,\"none\")",
      "=A1%",
  };
  return mix;
}

void BM_ParseFormulaMix(benchmark::State& state) {
  const auto& mix = formula_mix();
  std::size_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string_view text = mix[i];
    auto r = vek::parser::parse_formula(text);
    benchmark::DoNotOptimize(r);
    bytes += text.size();
    if (++i == mix.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ParseFormulaMix);

void BM_ParseSimpleSum(benchmark::State& state) {
  for (auto _ : state) {
    auto r = vek::parser::parse_formula("=SUM(A1:B10)*2");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseSimpleSum);

}  // namespace
