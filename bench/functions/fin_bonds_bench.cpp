// The bond functions one call at a time, as a cell's formula makes them:
// PRICE and YIELD over bonds of a few months to thirty years, semi-annual and
// quarterly, across the day-count bases.
#include <benchmark/benchmark.h>

#include <vector>

#include "registered_calls.hpp"

namespace {

using vek::bench::calls;
using vek::bench::function;
using vek::types::CellValue;

// Settlement 2008-02-15; maturities from three months to thirty years.
constexpr double kSettle = 39493;
constexpr double kSpans[] = {90, 700, 1827, 3561, 7305, 10957};

// A set of bonds: settlement, maturity, rate, then `fourth` (a yield or a
// price), redemption 100, the frequency and the basis.
std::vector<std::vector<CellValue>> bonds(bool yields) {
  std::vector<std::vector<CellValue>> out;
  int i = 0;
  for (const double span : kSpans)
    for (const double rate : {0.0, 0.04, 0.0575})
      for (const double y : {0.01, 0.065, 0.12}) {
        const double frequency = i % 2 == 0 ? 2 : 4;
        const double basis = i % 5;
        ++i;
        std::vector<CellValue> args = {
            CellValue::number(kSettle), CellValue::number(kSettle + span),
            CellValue::number(rate),    CellValue::number(y),
            CellValue::number(100),     CellValue::number(frequency),
            CellValue::number(basis)};
        if (yields) {
          // The price of that yield, so YIELD searches for y.
          const auto& price = function("PRICE");
          args[3] = vek::functions::array_lift(price, args);
        }
        out.push_back(std::move(args));
      }
  return out;
}

void BM_Price(benchmark::State& state) {
  calls(state, "PRICE", bonds(false));
}
void BM_Yield(benchmark::State& state) {
  calls(state, "YIELD", bonds(true));
}
BENCHMARK(BM_Price);
BENCHMARK(BM_Yield);

}  // namespace
