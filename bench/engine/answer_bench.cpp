// The answer of an edit of 100,000 cells on a sheet with one registered
// 100 x 30 viewport: the change record completed (display texts under the
// cells' number formats) and the delta batch made from its pending copy,
// timed apart and together.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vek/document/cell_properties.hpp"
#include "vek/document/snapshot_build.hpp"
#include "vek/engine/change_results.hpp"

namespace {

using namespace vek;
using engine::RecalcResult;
using engine::StorageEngine;

constexpr std::uint32_t kCells = 100'000;
const types::SheetId kSheet{0, 0xBE};

struct Book {
  StorageEngine engine{document::new_workbook_doc(7), std::make_shared<types::CellIdAllocator>(7)};
  RecalcResult edit;

  Book() {
    document::SheetSnapshot s;
    s.id = kSheet.to_hex();
    s.name = "S";
    s.rows = kCells;
    s.cols = 30;
    document::WorkbookSnapshot wb;
    wb.sheets.push_back(s);
    (void)document::build_doc_from_snapshot(engine.doc(), wb);
    types::GridIndex grid = types::GridIndex::create(kSheet, kCells, 30, engine.shared_allocator());
    std::vector<types::CellId> ids;
    ids.reserve(kCells);
    for (std::uint32_t r = 0; r < kCells; ++r) {
      ids.push_back(grid.get_or_allocate(r, 0).value());
      document::CellData c;
      c.cell_id = ids.back().to_hex();
      c.row = r;
      c.value = types::CellValue::number(r * 1.25);
      s.cells.push_back(std::move(c));
    }
    engine.grid_indexes().insert_or_assign(kSheet, std::move(grid));
    (void)engine.mirror().load_sheet_snapshot(s);
    // Every tenth cell carries a number format of its own.
    const char* codes[] = {"#,##0.00", "0%", "yyyy-mm-dd", "$#,##0_);[Red]($#,##0)"};
    for (std::uint32_t r = 0; r < kCells; r += 10) {
      document::CellFormat f;
      f.number_format = codes[(r / 10) % 4];
      document::write_cell_properties(engine.doc(), kSheet, ids[r].to_hex(), {f});
    }
    engine.viewports().entry("v") = engine::RegisteredViewport{kSheet, 0, 0, 100, 30, 0};
    for (std::uint32_t r = 0; r < kCells; ++r) {
      engine::ChangedCell c;
      c.cellId = ids[r].to_hex();
      c.sheetId = kSheet.to_hex();
      c.position = types::GridPosition{r, 0};
      c.value = types::CellValue::number(r * 2.5);
      edit.changedCells.push_back(std::move(c));
    }
  }
};

Book& book() {
  static Book& b = *new Book();
  return b;
}

// What each run times: the change record, the delta batch, or both.
enum class Timed { Record, Batch, Both };

void run_answers(benchmark::State& state, Timed timed) {
  Book& b = book();
  for (auto _ : state) {
    state.PauseTiming();
    RecalcResult record = b.edit;
    if (timed != Timed::Batch) state.ResumeTiming();
    engine::build_change_result(b.engine, record);
    if (timed == Timed::Record) state.PauseTiming();
    if (timed == Timed::Batch) state.ResumeTiming();
    auto batch = engine::build_viewport_change_result(b.engine);
    if (timed == Timed::Record) state.ResumeTiming();
    benchmark::DoNotOptimize(batch);
  }
}

void BM_ChangeRecord(benchmark::State& state) { run_answers(state, Timed::Record); }
void BM_DeltaBatch(benchmark::State& state) { run_answers(state, Timed::Batch); }
void BM_WholeAnswer(benchmark::State& state) { run_answers(state, Timed::Both); }
BENCHMARK(BM_ChangeRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeltaBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
