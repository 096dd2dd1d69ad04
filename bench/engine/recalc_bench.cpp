// Recalculation at a million formulas: a chain A(n) = A(n-1) + 1 built with
// the parallel graph build and fully recalculated, then an edit of its first
// cell; a million independent formulas fully recalculated on every core and
// on one; one checked formula write into a workbook of a million formulas;
// ten thousand formulas over tall ranges registered and their readers found
// through the range index.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "oneapi/tbb/global_control.h"
#include "vek/engine/formula_registration.hpp"
#include "vek/engine/graph_build.hpp"
#include "vek/engine/recalc_passes.hpp"
#include "vek/graph/affected_cells.hpp"
#include "vek/graph/barrier_graph.hpp"

namespace {

using namespace vek::engine;
using vek::types::CellId;
using vek::types::CellValue;
using vek::types::SheetId;

constexpr std::uint32_t kCells = 1'000'000;

std::unique_ptr<StorageEngine> new_engine(std::uint32_t rows) {
  auto engine = std::make_unique<StorageEngine>(vek::document::new_workbook_doc(11),
                                                std::make_shared<vek::types::CellIdAllocator>(11));
  vek::document::SheetSnapshot s;
  const SheetId sheet{0, 1};
  s.id = sheet.to_hex();
  s.name = "Sheet1";
  s.rows = rows;
  s.cols = 8;
  (void)engine->mirror().load_sheet_snapshot(std::move(s));
  engine->set_sheet_ids({sheet});
  return engine;
}

std::string a1(char col, std::uint32_t row) { return std::string(1, col) + std::to_string(row + 1); }

// A chain in column A (A1 a number), built with the parallel build.
std::unique_ptr<StorageEngine> chain(std::uint32_t n, double* build_seconds = nullptr) {
  auto engine = new_engine(n);
  const SheetId sheet = engine->sheet_ids()[0];
  Mirror& m = engine->mirror();
  std::vector<PendingFormula> pending;
  pending.reserve(n);
  const CellId first = m.get_or_create_cell_id(sheet, 0, 0, engine->allocator());
  m.write_cell(sheet, first, 0, 0, MirrorCell(CellValue::number(1)));
  for (std::uint32_t r = 1; r < n; ++r) {
    const CellId id = m.get_or_create_cell_id(sheet, r, 0, engine->allocator());
    pending.push_back(PendingFormula{id, sheet, "=" + a1('A', r - 1) + "+1"});
  }
  const auto start = std::chrono::steady_clock::now();
  rebuild_dependency_graph(*engine, std::move(pending));
  if (build_seconds != nullptr)
    *build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return engine;
}

void BM_ChainBuildAndFullRecalc(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    double build = 0;
    auto engine = chain(kCells, &build);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    RecalcResult r = run_full_recalc(*engine);
    const double recalc = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["build_s"] = build;
    state.counters["full_recalc_s"] = recalc;
    benchmark::DoNotOptimize(r.changedCells.size());
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChainBuildAndFullRecalc)->Unit(benchmark::kMillisecond)->Iterations(1);

// The parts of a full recalculation of the chain: ordering, evaluation.
void BM_ChainPhases(benchmark::State& state) {
  auto engine = chain(kCells);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const auto& g = engine->formulas().graph;
    bool unlocated = false;
    auto schedule = vek::graph::BarrierGraph::build(g, g.registered_cells(), engine->mirror(), unlocated);
    auto t1 = std::chrono::steady_clock::now();
    std::vector<CellChange> changes;
    std::vector<ProjectionChange> projections;
    std::vector<RecalcError> errors;
    std::vector<RegistrationChange> registrations;
    RecalcMetrics metrics;
    for (const auto& level : schedule.levels)
      evaluate_cells_sequential(*engine, level, EvalOutput{changes, projections, errors, registrations, metrics});
    auto t2 = std::chrono::steady_clock::now();
    state.counters["order_s"] = std::chrono::duration<double>(t1 - t0).count();
    state.counters["evaluate_s"] = std::chrono::duration<double>(t2 - t1).count();
  }
}
BENCHMARK(BM_ChainPhases)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ChainEditFirstCell(benchmark::State& state) {
  auto engine = chain(kCells);
  run_full_recalc(*engine);
  const SheetId sheet = engine->sheet_ids()[0];
  const CellId first = *engine->mirror().cell_id_or_virtual_at(sheet, 0, 0);
  double x = 2;
  for (auto _ : state) {
    engine->mirror().store_computed_value(first, CellValue::number(x++));
    const std::vector<CellId> edited{first};
    auto [order, flag] = vek::graph::affected_cells_in_order(engine->formulas().graph, edited, engine->mirror());
    RecalcResult r = run_incremental_recalc(*engine, order);
    benchmark::DoNotOptimize(r.changedCells.size());
  }
}
BENCHMARK(BM_ChainEditFirstCell)->Unit(benchmark::kMillisecond)->Iterations(3);

// A million formulas that read only literals in column A.
void BM_IndependentFullRecalc(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  auto engine = new_engine(kCells);
  const SheetId sheet = engine->sheet_ids()[0];
  Mirror& m = engine->mirror();
  std::vector<PendingFormula> pending;
  pending.reserve(kCells);
  for (std::uint32_t r = 0; r < kCells; ++r) {
    const CellId a = m.get_or_create_cell_id(sheet, r, 0, engine->allocator());
    m.write_cell(sheet, a, r, 0, MirrorCell(CellValue::number(r)));
    const CellId b = m.get_or_create_cell_id(sheet, r, 1, engine->allocator());
    pending.push_back(PendingFormula{b, sheet, "=" + a1('A', r) + "*2+1"});
  }
  rebuild_dependency_graph(*engine, std::move(pending));
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  for (auto _ : state) {
    RecalcResult r = run_full_recalc(*engine);
    benchmark::DoNotOptimize(r.changedCells.size());
  }
}
BENCHMARK(BM_IndependentFullRecalc)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CheckedWriteIntoMillionFormulas(benchmark::State& state) {
  auto engine = chain(kCells);
  const SheetId sheet = engine->sheet_ids()[0];
  const CellId target = engine->mirror().get_or_create_cell_id(sheet, 10, 3, engine->allocator());
  int i = 0;
  for (auto _ : state) {
    set_cell_formula(*engine, target, sheet, "=A" + std::to_string(500000 + (i++ % 1000)) + "*2", false);
  }
}
BENCHMARK(BM_CheckedWriteIntoMillionFormulas)->Unit(benchmark::kMicrosecond);

// Ten thousand formulas reading ranges of up to 65,536 rows; the query
// finds the readers of one cell through the interval tree.
void BM_TallRanges(benchmark::State& state) {
  constexpr std::uint32_t kFormulas = 10'000;
  auto engine = new_engine(70'000);
  const SheetId sheet = engine->sheet_ids()[0];
  Mirror& m = engine->mirror();
  for (std::uint32_t r = 0; r < 70'000; r += 97) {
    const CellId id = m.get_or_create_cell_id(sheet, r, 0, engine->allocator());
    m.write_cell(sheet, id, r, 0, MirrorCell(CellValue::number(r)));
  }
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t i = 0; i < kFormulas; ++i) {
    const std::uint32_t first = (i * 7919) % 4000;
    const std::uint32_t rows = 1 + (i * 104729) % 65'536;
    const CellId id = m.get_or_create_cell_id(sheet, i, 4, engine->allocator());
    set_cell_formula(*engine, id, sheet, "=SUM(" + a1('A', first) + ":" + a1('A', first + rows - 1) + ")", true);
  }
  state.counters["register_s"] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::uint32_t row = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    engine->formulas().graph.for_each_range_reader_at(sheet, row, 0, [&](const auto&, CellId) { ++found; });
    row = (row + 4099) % 70'000;
  }
  benchmark::DoNotOptimize(found);
  state.counters["readers_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TallRanges)->Unit(benchmark::kMicrosecond);

}  // namespace
