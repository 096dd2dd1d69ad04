// The write side of an edit: one batch of 100,000 typed inputs (numbers,
// dates, percentages, texts) into an empty sheet with one registered
// 100 x 30 viewport, and an edit of the head of a chain of a million
// formulas with the same viewport. Counters: `total_s` the whole batch edit
// (placement, the computed side, the recalculation and the answer); then,
// run again on their own from the same seeds, `recalc_s` the recalculation,
// `change_record_s` the completion of its change record and `delta_s` the
// viewport delta batch; `write_s` what is left of the total.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "vek/document/snapshot_build.hpp"
#include "vek/engine/batch_edit.hpp"
#include "vek/engine/change_results.hpp"
#include "vek/engine/graph_build.hpp"
#include "vek/engine/recalc_after_edit.hpp"
#include "vek/engine/recalc_passes.hpp"

namespace {

using namespace vek::engine;
using vek::types::CellId;
using vek::types::CellValue;
using vek::types::SheetId;

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

const SheetId kSheet{0, 1};

// A sheet in the document, the grid index and the mirror, its axes the same
// ids in all three; the mirror holds `mirror_rows` rows.
std::unique_ptr<StorageEngine> new_engine(std::uint32_t rows, std::uint32_t cols, std::uint32_t mirror_rows) {
  auto engine = std::make_unique<StorageEngine>(vek::document::new_workbook_doc(11),
                                                std::make_shared<vek::types::CellIdAllocator>(11));
  vek::document::WorkbookSnapshot wb;
  vek::document::SheetSnapshot s;
  s.id = kSheet.to_hex();
  s.name = "Sheet1";
  s.rows = rows;
  s.cols = cols;
  wb.sheets.push_back(s);
  (void)vek::document::build_doc_from_snapshot(engine->doc(), wb);
  vek::types::GridIndex grid = vek::types::GridIndex::create(kSheet, rows, cols, engine->shared_allocator());
  {
    auto txn = engine->doc().doc->write();
    (void)vek::document::write_axis_identity(&grid, engine->doc().sheets, txn, kSheet);
  }
  s.rows = mirror_rows;
  (void)engine->mirror().load_sheet_snapshot(s);
  engine->grid_indexes().insert_or_assign(kSheet, std::move(grid));
  engine->set_sheet_ids({kSheet});
  RegisteredViewport& vp = engine->viewports().entry("main");
  vp = RegisteredViewport{kSheet, 0, 0, 100, 30, 0};
  return engine;
}

std::string typed_input(std::uint32_t i) {
  switch (i % 4) {
    case 0: return std::to_string(i) + ".5";
    case 1: return "2024-03-" + std::to_string(1 + i % 28);
    case 2: return std::to_string(i % 100) + "%";
    default: return "item " + std::to_string(i);
  }
}

// Runs the recalculation and the answer again from the seeds, each timed.
void report(benchmark::State& state, StorageEngine& engine, double total, const std::vector<CellId>& seeds) {
  const auto t0 = Clock::now();
  auto again = recalc_after_edit(engine, seeds);
  const double recalc = seconds_since(t0);
  if (!again) state.SkipWithError("the recalculation failed");
  const auto t1 = Clock::now();
  build_change_result(engine, *again);
  const double change = seconds_since(t1);
  const auto t2 = Clock::now();
  const std::vector<std::uint8_t> deltas = build_viewport_change_result(engine);
  const double delta = seconds_since(t2);
  benchmark::DoNotOptimize(deltas.data());
  state.counters["total_s"] = total;
  state.counters["recalc_s"] = recalc;
  state.counters["change_record_s"] = change;
  state.counters["delta_s"] = delta;
  state.counters["write_s"] = total - recalc - change - delta;
}

void BM_BatchOfTypedInputs(benchmark::State& state) {
  constexpr std::uint32_t kInputs = 100'000, kCols = 10;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = new_engine(1, 1, 1);
    std::vector<CellEditRecord> edits;
    edits.reserve(kInputs);
    for (std::uint32_t i = 0; i < kInputs; ++i)
      edits.push_back(CellEditRecord{kSheet, engine->allocator().allocate(), i / kCols, i % kCols,
                                     entry_input::Parse{typed_input(i)}});
    state.ResumeTiming();
    const auto t0 = Clock::now();
    auto result = apply_cell_edit_batch(*engine, edits, false);
    const double total = seconds_since(t0);
    if (!result) state.SkipWithError("the batch failed");
    std::vector<CellId> seeds;
    for (const CellEditRecord& e : edits) seeds.push_back(e.cell);
    report(state, *engine, total, seeds);
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BatchOfTypedInputs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChainHeadEdit(benchmark::State& state) {
  constexpr std::uint32_t kCells = 1'000'000;
  auto engine = new_engine(1, 1, kCells);
  Mirror& m = engine->mirror();
  std::vector<PendingFormula> pending;
  pending.reserve(kCells);
  const CellId head = m.get_or_create_cell_id(kSheet, 0, 0, engine->allocator());
  m.write_cell(kSheet, head, 0, 0, MirrorCell(CellValue::number(1)));
  (void)engine->grid_indexes().at(kSheet).insert_with_id(head, 0, 0);
  for (std::uint32_t r = 1; r < kCells; ++r) {
    const CellId id = m.get_or_create_cell_id(kSheet, r, 0, engine->allocator());
    pending.push_back(PendingFormula{id, kSheet, "=A" + std::to_string(r) + "+1"});
  }
  rebuild_dependency_graph(*engine, std::move(pending));
  run_full_recalc(*engine);
  double x = 2;
  for (auto _ : state) {
    const std::vector<CellEditRecord> edits{CellEditRecord{kSheet, head, 0, 0, entry_input::Value{CellValue::number(x++)}}};
    const auto t0 = Clock::now();
    auto result = apply_cell_edit_batch(*engine, edits, false);
    const double total = seconds_since(t0);
    if (!result || result->mutation.recalc.changedCells.size() != kCells) state.SkipWithError("the chain did not follow");
    engine->mirror().store_computed_value(head, CellValue::number(x++));
    report(state, *engine, total, std::vector<CellId>{head});
  }
}
BENCHMARK(BM_ChainHeadEdit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
