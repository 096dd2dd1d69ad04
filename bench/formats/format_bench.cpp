// Showing cell values under their number formats: a viewport's mix of
// General, grouped decimals, percentages, dates with times, fractions and
// texts, formatted value by value as the display path does.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "vek/formats/value_format.hpp"

namespace {

using vek::formats::format_cell_value;
using vek::formats::LocaleInfo;
using vek::types::CellValue;

struct Cell {
  CellValue value;
  std::string code;
};

std::vector<Cell> viewport_mix(std::size_t n) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> amount(-1e6, 1e6);
  std::uniform_real_distribution<double> unit(0, 1);
  const char* words[] = {"North", "Widget A", "Q3 total", "pending", "Zürich", "n/a"};
  std::vector<Cell> cells;
  cells.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (i % 6) {
      case 0: cells.push_back({CellValue::number(amount(rng)), "General"}); break;
      case 1: cells.push_back({CellValue::number(amount(rng)), "#,##0.00"}); break;
      case 2: cells.push_back({CellValue::number(unit(rng)), "0%"}); break;
      case 3: cells.push_back({CellValue::number(40000 + 10000 * unit(rng)), "yyyy-mm-dd h:mm"}); break;
      case 4: cells.push_back({CellValue::number(100 * unit(rng)), "# ?/?"}); break;
      default: cells.push_back({CellValue::from_text(words[rng() % std::size(words)]), "General"}); break;
    }
  }
  return cells;
}

void BM_FormatCellValueMix(benchmark::State& state) {
  const std::vector<Cell> cells = viewport_mix(3000);  // a 100 x 30 viewport
  const LocaleInfo& locale = vek::formats::locale_or_en_us("en-US");
  for (auto _ : state) {
    for (const Cell& c : cells) benchmark::DoNotOptimize(format_cell_value(c.value, c.code, locale));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells.size()));
}
BENCHMARK(BM_FormatCellValueMix);

// One code at a time, to see which rendering costs what.
void BM_FormatCellValueByCode(benchmark::State& state, const char* code, double value) {
  const CellValue v = CellValue::number(value);
  const LocaleInfo& locale = vek::formats::locale_or_en_us("en-US");
  for (auto _ : state) benchmark::DoNotOptimize(format_cell_value(v, code, locale));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FormatCellValueByCode, general, "General", 1234.5678);
BENCHMARK_CAPTURE(BM_FormatCellValueByCode, grouped, "#,##0.00", 1234567.891);
BENCHMARK_CAPTURE(BM_FormatCellValueByCode, percent, "0%", 0.125);
BENCHMARK_CAPTURE(BM_FormatCellValueByCode, datetime, "yyyy-mm-dd h:mm", 45292.5);
BENCHMARK_CAPTURE(BM_FormatCellValueByCode, fraction, "# ?/?", 3.14159);
BENCHMARK_CAPTURE(BM_FormatCellValueByCode, accounting, "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)",
                  -1234.5);

}  // namespace
