#include "vek/engine/recalc_records.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>

#include "oneapi/tbb/task_arena.h"
#include "oneapi/tbb/task_group.h"
#include "oneapi/tbb/parallel_for.h"
#include "vek/engine/evaluator.hpp"
#include "vek/functions/aggregate_pattern.hpp"
#include "vek/functions/criteria_caches.hpp"
#include "vek/json/cell_value_json.hpp"
#include "vek/json/writer.hpp"
#include "vek/document/ids.hpp"

namespace vek::engine {
namespace {

std::atomic<ClockFn>& clock_fn() {
  static auto& fn = *new std::atomic<ClockFn>(nullptr);
  return fn;
}

constexpr std::chrono::seconds kOneYear{31'536'000};

void sort_unique(std::vector<std::uint32_t>& rows) {
  if (rows.size() < 2) return;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

void write_change(json::Writer& w, const CellChange& c) {
  w.begin_object();
  w.key("cellId");
  w.string(c.cellId);
  w.key("sheetId");
  w.string(c.sheetId);
  if (c.position) {
    w.key("position");
    w.begin_object();
    w.key("row");
    w.u64(c.position->row);
    w.key("col");
    w.u64(c.position->col);
    w.end_object();
  }
  w.key("value");
  json::serialize(c.value, w);
  if (c.displayText) {
    w.key("displayText");
    w.string(*c.displayText);
  }
  if (c.formatIdx) {
    w.key("formatIdx");
    w.u64(*c.formatIdx);
  }
  w.key("extraFlags");
  w.u64(c.extraFlags);
  if (c.oldValue) {
    w.key("oldValue");
    json::serialize(*c.oldValue, w);
  }
  w.end_object();
}

void write_annotation(json::Writer& w, const ValidationAnnotation& a) {
  w.begin_object();
  w.key("cellId");
  w.string(a.cellId);
  w.key("sheetId");
  w.string(a.sheetId);
  w.key("row");
  w.u64(a.row);
  w.key("column");
  w.u64(a.column);
  w.key("errors");
  w.begin_array();
  for (const ValidationIssue& issue : a.errors) {
    w.begin_object();
    w.key("code");
    w.string(validation_error_code_name(issue.code));
    w.key("message");
    w.string(issue.message);
    w.key("severity");
    w.string(validation_severity_name(issue.severity));
    w.end_object();
  }
  w.end_array();
  w.key("expectedType");
  w.string(a.expectedType);
  w.key("actualType");
  w.string(a.actualType);
  w.end_object();
}

void write_metrics(json::Writer& w, const RecalcMetrics& m) {
  w.begin_object();
  const std::pair<std::string_view, std::uint64_t> counters[] = {
      {"cellsEvaluated", m.cellsEvaluated},
      {"cellsSkippedClean", m.cellsSkippedClean},
      {"cellsWithErrors", m.cellsWithErrors},
      {"topoLevels", m.topoLevels},
      {"maxDepsPerCell", m.maxDepsPerCell},
      {"totalDepEdges", m.totalDepEdges},
      {"rangeScans", m.rangeScans},
      {"rangeScanTotalCells", m.rangeScanTotalCells},
      {"rangeScanMaxCells", m.rangeScanMaxCells},
      {"cacheHits", m.cacheHits},
      {"cacheMisses", m.cacheMisses},
      {"cacheRebuilds", m.cacheRebuilds},
      {"cacheEvictions", m.cacheEvictions},
      {"aggPrepassGroups", m.aggPrepassGroups},
      {"aggPrepassCells", m.aggPrepassCells},
      {"levelsParallel", m.levelsParallel},
      {"levelsSequential", m.levelsSequential},
      {"parallelBatchCells", m.parallelBatchCells},
      {"hashmapInserts", m.hashmapInserts},
      {"hashmapCapacityGrows", m.hashmapCapacityGrows},
      {"projectionsRegistered", m.projectionsRegistered},
      {"projectionsMaterialized", m.projectionsMaterialized},
      {"projectionConflicts", m.projectionConflicts},
  };
  for (const auto& [key, n] : counters) {
    w.key(key);
    w.u64(n);
  }
  w.key("timedOut");
  w.boolean(m.timedOut);
  w.key("hasCircularRefs");
  w.boolean(m.hasCircularRefs);
  w.key("iterativeConverged");
  w.boolean(m.iterativeConverged);
  w.key("iterativeIterations");
  w.u64(m.iterativeIterations);
  w.key("iterativeMaxDelta");
  if (m.iterativeMaxDelta) {
    w.f64(*m.iterativeMaxDelta);
  } else {
    w.null();
  }
  w.key("circularCellCount");
  w.u64(m.circularCellCount);
  w.end_object();
}

}  // namespace

std::uint64_t next_recalc_epoch() noexcept { return functions::RECALC_EPOCH.fetch_add(1, std::memory_order_seq_cst); }

Deadline recalc_now() {
  if (ClockFn fn = clock_fn().load(std::memory_order_acquire)) return fn();
  return RecalcClock::now();
}

void set_recalc_clock(ClockFn clock) noexcept { clock_fn().store(clock, std::memory_order_release); }

Deadline deadline_after(std::chrono::nanoseconds span) {
  const Deadline now = recalc_now();
  if (span.count() >= 0 && (Deadline::max() - now) > span) return now + span;
  if ((Deadline::max() - now) > kOneYear) return now + kOneYear;
  vek::panic("overflow when adding duration to instant");
}

RecalcResult new_recalc_result(std::vector<CellChange> changes, std::vector<ProjectionChange> projections,
                               std::vector<RecalcError> errors, RecalcMetrics metrics) {
  RecalcResult r;
  r.metrics = metrics;
  r.changedCells = std::move(changes);
  r.projectionChanges = std::move(projections);
  r.errors = std::move(errors);
  return r;
}

std::string to_json(const RecalcResult& result) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("changedCells");
  w.begin_array();
  for (const CellChange& c : result.changedCells) write_change(w, c);
  w.end_array();
  w.key("projectionChanges");
  w.begin_array();
  for (const ProjectionChange& p : result.projectionChanges) {
    w.begin_object();
    w.key("sourceCellId");
    w.string(p.sourceCellId);
    w.key("sheetId");
    w.string(p.sheetId);
    if (p.isCse) {
      w.key("isCse");
      w.boolean(true);
    }
    w.key("projectionCells");
    w.begin_array();
    for (const ProjectionCell& c : p.projectionCells) {
      w.begin_object();
      w.key("cellId");
      w.string(c.cellId);
      w.key("row");
      w.u64(c.row);
      w.key("col");
      w.u64(c.col);
      w.key("value");
      json::serialize(c.value, w);
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.key("errors");
  w.begin_array();
  for (const RecalcError& e : result.errors) {
    w.begin_object();
    w.key("cellId");
    w.string(e.cellId);
    w.key("sheetId");
    w.string(e.sheetId);
    w.key("error");
    w.string(e.error);
    w.end_object();
  }
  w.end_array();
  w.key("validationAnnotations");
  w.begin_array();
  for (const ValidationAnnotation& a : result.validationAnnotations) write_annotation(w, a);
  w.end_array();
  w.key("metrics");
  write_metrics(w, result.metrics);
  if (!result.oldValues.empty()) {
    w.key("oldValues");
    w.begin_object();
    std::vector<const std::pair<const std::string, CellValue>*> entries;
    for (const auto& e : result.oldValues) entries.push_back(&e);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* e : entries) {
      w.key(e->first);
      json::serialize(e->second, w);
    }
    w.end_object();
  }
  w.end_object();
  w.flush();
  return out;
}

void append_recalc_result(RecalcResult& destination, RecalcResult&& source) {
  const auto move_onto = [](auto& to, auto& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
  };
  move_onto(destination.changedCells, source.changedCells);
  move_onto(destination.projectionChanges, source.projectionChanges);
  move_onto(destination.errors, source.errors);
  move_onto(destination.validationAnnotations, source.validationAnnotations);
  for (auto& [key, value] : source.oldValues) destination.oldValues.try_emplace(key, std::move(value));
  source.oldValues.clear();
}

std::optional<CellChange> make_cell_change(const Mirror& mirror, CellId cell, const CellValue& value) {
  const std::optional<SheetId> sheet = mirror.sheet_of_cell(cell);
  if (!sheet) return std::nullopt;
  CellChange c;
  c.cellId = cell.to_hex();
  c.sheetId = sheet->to_hex();
  c.value = value;
  c.position = mirror.cell_position(*sheet, cell);
  return c;
}

ChangedPositions changed_positions(const std::vector<CellChange>& changes,
                                   const std::vector<ProjectionChange>& projections) {
  ChangedPositions out;
  for (const CellChange& c : changes) {
    if (!c.position) continue;
    const auto sheet = document::parse_hex_id(c.sheetId);
    if (!sheet) continue;
    out[{SheetId(*sheet), c.position->col}].push_back(c.position->row);
  }
  for (const ProjectionChange& p : projections) {
    const auto sheet = document::parse_hex_id(p.sheetId);
    if (!sheet) continue;
    for (const ProjectionCell& cell : p.projectionCells) out[{SheetId(*sheet), cell.col}].push_back(cell.row);
  }
  for (auto& [key, rows] : out) sort_unique(rows);
  return out;
}

void clear_evaluation_caches() {
  clear_thread_evaluation_caches();
  // One job on every pool thread; the arena waits for all of them.
  const int threads = tbb::this_task_arena::max_concurrency();
  std::atomic<int> arrived{0};
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(0, threads, [&](int) {
      clear_thread_evaluation_caches();
      // Hold each job until every thread has one, so no thread runs two.
      arrived.fetch_add(1);
      const auto give_up = RecalcClock::now() + std::chrono::milliseconds(10);
      while (arrived.load() < threads && RecalcClock::now() < give_up) std::this_thread::yield();
    }, tbb::static_partitioner());
  });
}

void clear_thread_evaluation_caches() {
  functions::function_caches_clear();
  subexpr_cache_clear();
}

CellValue computed_value(const Mirror& mirror, CellId cell) {
  const CellValue* v = mirror.get_value_by_cell_id(cell);
  return v == nullptr ? CellValue() : *v;
}

bool cell_values_equal(const CellValue& a, const CellValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case CellValue::Kind::Number:
      return a.as_number() == b.as_number() || (std::isnan(a.as_number()) && std::isnan(b.as_number()));
    case CellValue::Kind::Text:
      return a.text() == b.text();
    case CellValue::Kind::Boolean:
      return a.as_boolean() == b.as_boolean();
    case CellValue::Kind::Error:
      return !a.has_error_message() && !b.has_error_message() && a.error_kind() == b.error_kind();
    case CellValue::Kind::Null:
      return true;
    case CellValue::Kind::Array: {
      const types::CellArray& x = a.as_array();
      const types::CellArray& y = b.as_array();
      if (x.cols() != y.cols() || x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!cell_values_equal(x.data()[i], y.data()[i])) return false;
      return true;
    }
    default:
      return false;
  }
}

void stamp_epoch(StorageEngine& engine) {
  FormulaState& fs = engine.formulas();
  fs.epoch_stamp = EpochStamp{fs.token, next_recalc_epoch()};
}

RecalcRangeStore::RecalcRangeStore(StorageEngine& engine)
    : formulas_(engine.formulas()), store_(std::make_unique<RangeStore>()), displaced_(formulas_.range_store) {
  formulas_.range_store = store_.get();
}

RecalcRangeStore::~RecalcRangeStore() {
  if (displaced_ != nullptr) displaced_->clear();
  formulas_.range_store = displaced_;
}

RecalcRun open_recalc(StorageEngine& engine) {
  stamp_epoch(engine);
  clear_evaluation_caches();
  RecalcRun run;
  run.ranges = std::make_unique<RecalcRangeStore>(engine);
  const graph::DependencyGraph& g = engine.formulas().graph;
  run.metrics.maxDepsPerCell = g.max_precedents();
  run.metrics.totalDepEdges = g.total_edges();
  run.formula_capacity = engine.formulas().parsed_formulas.capacity();
  return run;
}

RecalcResult close_recalc(StorageEngine& engine, RecalcRun run) {
  const FormulaMap& formulas = engine.formulas().parsed_formulas;
  const std::size_t now = formulas.capacity();
  if (now > run.formula_capacity && now >= 2) {
    std::size_t m = std::max<std::size_t>(run.formula_capacity, 1);
    while (m < now) {
      m *= 2;
      ++run.metrics.hashmapCapacityGrows;
    }
  }
  run.metrics.hashmapInserts = formulas.size();
  run.ranges.reset();
  return new_recalc_result(std::move(run.changes), std::move(run.projections), std::move(run.errors), run.metrics);
}

}  // namespace vek::engine
