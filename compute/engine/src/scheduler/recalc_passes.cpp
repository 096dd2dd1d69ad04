#include "vek/engine/recalc_passes.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "absl/container/flat_hash_map.h"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "aggregate_groups.hpp"
#include "data_tables.hpp"
#include "vek/document/ids.hpp"
#include "vek/engine/evaluator.hpp"
#include "vek/engine/formula_registration.hpp"
#include "vek/engine/reference_extraction.hpp"
#include "vek/functions/criteria_caches.hpp"
#include "vek/graph/affected_cells.hpp"
#include "vek/graph/barrier_graph.hpp"
#include "vek/graph/cell_only_order.hpp"

namespace vek::engine {
namespace {

bool has_formula(const StorageEngine& engine, CellId cell) {
  return engine.formulas().parsed_formulas.contains(cell);
}

std::optional<CellId> parse_cell(std::string_view text) {
  auto id = document::parse_hex_id(text);
  if (!id) return std::nullopt;
  return CellId(*id);
}

template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void append(std::vector<CellChange>& changes, std::vector<ProjectionChange>& projections,
            std::vector<RecalcError>& errors, FixupOutput&& more) {
  append(changes, std::move(more.changed_cells));
  append(projections, std::move(more.projection_changes));
  append(errors, std::move(more.errors));
}

// Evaluates one batch, choosing the pool for batches of 500 cells or more.
void evaluate_batch(StorageEngine& engine, std::span<const CellId> cells, EvalOutput out, bool count_level) {
  if (cells.size() < kParallelLevelCells) {
    if (count_level) ++out.metrics.levelsSequential;
    evaluate_cells_sequential(engine, cells, out);
  } else {
    if (count_level) {
      ++out.metrics.levelsParallel;
      out.metrics.parallelBatchCells += cells.size();
    }
    evaluate_cells_parallel(engine, cells, out);
  }
}

// #CALC! with the timeout message for every cell of the levels from `from` on.
void apply_timeout(StorageEngine& engine, const std::vector<std::vector<CellId>>& levels, std::size_t from,
                   PassOutput& out, RecalcMetrics& metrics) {
  metrics.timedOut = true;
  Mirror& mirror = engine.mirror();
  const CellValue calc = CellValue::error(CellErrorKind::Calc);
  for (std::size_t i = from; i < levels.size(); ++i) {
    for (CellId cell : levels[i]) {
      mirror.store_computed_value(cell, calc);
      if (auto c = make_cell_change(mirror, cell, calc)) out.changed_cells.push_back(std::move(*c));
      if (auto sheet = mirror.sheet_of_cell(cell))
        out.errors.push_back(RecalcError{cell.to_hex(), sheet->to_hex(), std::string(kTimeoutMessage)});
    }
  }
}

void count_projections(const PassOutput& out, RecalcMetrics& metrics) {
  for (const RegistrationChange& r : out.registration_changes) {
    if (r.after) {
      ++metrics.projectionsRegistered;
    } else if (r.before) {
      ++metrics.projectionConflicts;
    }
  }
  metrics.projectionsMaterialized += out.projection_changes.size();
}

// The level loop shared by the topological and the full pass.
void evaluate_levels(StorageEngine& engine, const std::vector<std::vector<CellId>>& levels, Deadline deadline,
                     PassOutput& out, RecalcMetrics& metrics, const SumifsResultSet* sumifs = nullptr) {
  EvalOutput sink{out.changed_cells, out.projection_changes, out.errors, out.registration_changes, metrics, sumifs};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i].empty()) continue;
    if (deadline_passed(deadline)) {
      apply_timeout(engine, levels, i, out, metrics);
      return;
    }
    evaluate_batch(engine, levels[i], sink, true);
  }
}

// Cells per chunk of the parallel formula look-up.
constexpr std::size_t kLookupChunk = 16'384;

// Drops the level's cells without a formula, keeping the order, and appends
// the others with their records to `entries`; large levels look up on the
// pool.
void keep_formula_cells(const StorageEngine& engine, std::vector<CellId>& level, std::vector<FormulaEntry>& entries) {
  const FormulaMap& formulas = engine.formulas().parsed_formulas;
  if (level.size() < 2 * kLookupChunk) {
    std::erase_if(level, [&](CellId c) {
      auto it = formulas.find(c);
      if (it == formulas.end()) return true;
      entries.emplace_back(c, &it->second);
      return false;
    });
    return;
  }
  std::vector<const FormulaRecord*> records(level.size());
  const std::size_t chunks = (level.size() + kLookupChunk - 1) / kLookupChunk;
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t k) {
      for (std::size_t i = k * kLookupChunk; i < std::min(level.size(), (k + 1) * kLookupChunk); ++i) {
        auto it = formulas.find(level[i]);
        records[i] = it == formulas.end() ? nullptr : &it->second;
      }
    });
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < level.size(); ++i) {
    if (records[i] == nullptr) continue;
    entries.emplace_back(level[i], records[i]);
    level[kept++] = level[i];
  }
  level.resize(kept);
}

// Stores a value settled outside the evaluators and reports its change.
void store_settled(StorageEngine& engine, CellId cell, CellValue value, std::vector<CellChange>& changes) {
  if (value.is_null()) value = CellValue::number(0);
  const std::optional<Mirror::ComputedExchange> stored = engine.mirror().exchange_computed_value(cell, value);
  if (cell_values_equal(stored ? stored->before : CellValue(), value)) return;
  forget_written_cell(engine, cell);
  if (!stored) return;
  CellChange& c = changes.emplace_back();
  c.cellId = cell.to_hex();
  c.sheetId = stored->sheet.to_hex();
  c.value = std::move(value);
  c.position = stored->position;
}

// Settles the data-table bodies among `dirty`; answers the settled cells.
CellSet settle_data_tables(StorageEngine& engine, const CellSet& dirty, std::vector<CellChange>& changes) {
  CellSet done;
  for (auto& [cell, value] : evaluate_data_tables(engine, dirty)) {
    store_settled(engine, cell, std::move(value), changes);
    done.insert(cell);
  }
  return done;
}

// Replaces the earlier reports of cells that `later` reports again.
void merge_changes(std::vector<CellChange>& changes, std::vector<CellChange>&& later) {
  absl::flat_hash_set<std::string> ids;
  for (const CellChange& c : later) ids.insert(c.cellId);
  std::erase_if(changes, [&](const CellChange& c) { return ids.contains(c.cellId); });
  append(changes, std::move(later));
}

}  // namespace

bool sort_by_position(const Mirror& mirror, std::vector<CellId>& cells) {
  if (cells.size() == 1) return !graph::locate_cell(mirror, cells[0]).has_value();
  struct Keyed {
    bool located;
    types::U128 sheet;
    std::uint32_t row, col;
    CellId cell;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(cells.size());
  bool unlocated = false;
  for (CellId c : cells) {
    if (auto at = graph::locate_cell(mirror, c)) {
      keyed.push_back({true, at->sheet.value(), at->row, at->col, c});
    } else {
      unlocated = true;
      keyed.push_back({false, 0, 0, 0, c});
    }
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.located != b.located) return a.located;
    if (!a.located) return false;
    if (a.sheet != b.sheet) return a.sheet < b.sheet;
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = keyed[i].cell;
  return unlocated;
}

namespace {

// schedule_cells over the set the caller already holds; without
// `with_flag` the schedule's `unlocated` flag is left unanswered (false).
CellSchedule schedule_set(const graph::DependencyGraph& graph, const graph::CellSet& seeds, const Mirror& mirror,
                          bool with_flag) {
  CellSchedule out;
  if (seeds.empty()) return out;
  graph::BarrierSchedule s = with_flag ? graph::BarrierGraph::build(graph, seeds, mirror, out.unlocated)
                                       : graph::BarrierGraph::build(graph, seeds, mirror);
  out.levels.reserve(s.levels.size() + s.blocked_levels.size());
  for (auto* lists : {&s.levels, &s.blocked_levels}) {
    for (std::vector<CellId>& level : *lists) {
      // A level of one cell is in order; the build already flagged it when
      // the mirror cannot place it.
      if (level.size() > 1) out.unlocated = sort_by_position(mirror, level) || out.unlocated;
      out.levels.push_back(std::move(level));
    }
  }
  for (const std::vector<CellId>& cycle : s.cycles) out.cyclic_cells.insert(out.cyclic_cells.end(), cycle.begin(), cycle.end());
  out.unlocated = sort_by_position(mirror, out.cyclic_cells) || out.unlocated;
  return out;
}

}  // namespace

CellSchedule schedule_cells(const graph::DependencyGraph& graph, std::span<const CellId> cells, const Mirror& mirror) {
  if (cells.empty()) return CellSchedule{};
  return schedule_set(graph, graph::CellSet(cells.begin(), cells.end()), mirror, true);
}

PassOutput topo_evaluation_pass(StorageEngine& engine, std::span<const CellId> cells, Deadline deadline,
                                RecalcMetrics& metrics) {
  if (!engine.formulas().epoch_stamp) vek::panic("SUMIFS cache epoch must be initialized before topo evaluation");
  PassOutput out;
  out.changed_cells.reserve(cells.size());
  std::vector<CellId> seeds(cells.begin(), cells.end());
  std::vector<FormulaEntry> entries;
  keep_formula_cells(engine, seeds, entries);
  CellSet dirty(seeds.begin(), seeds.end());
  CellSet fresh;
  const std::vector<PatternGroup> groups = detect_pattern_groups(engine, std::span<const FormulaEntry>(entries));
  entries = {};
  if (!groups.empty()) {
    // The formulas the groups read are brought up to date first.
    CellSet group_cells;
    for (const PatternGroup& g : groups) group_cells.insert(g.cells.begin(), g.cells.end());
    const std::vector<CellId> closure = collect_group_precedents(engine, group_cells, {});
    EvalOutput sink{out.changed_cells, out.projection_changes, out.errors, out.registration_changes, metrics};
    for (const std::vector<CellId>& level : schedule_cells(engine.formulas().graph, closure, engine.mirror()).levels)
      evaluate_cells_sequential(engine, level, sink);
    fresh.insert(closure.begin(), closure.end());
  }
  CellSet done;
  // Detection depends on the formulas and their places alone: without groups
  // above, the prepass finds none either and only pre-builds SUMIFS maps.
  const auto [group_values, sumifs] = prepass_group_values(engine, dirty, fresh, !groups.empty());
  metrics.aggPrepassCells += group_values.size();
  for (const auto& [cell, value] : group_values) {
    store_settled(engine, cell, value, out.changed_cells);
    done.insert(cell);
    dirty.erase(cell);
  }
  const CellSet tables = settle_data_tables(engine, dirty, out.changed_cells);
  done.insert(tables.begin(), tables.end());
  if (!done.empty()) std::erase_if(seeds, [&](CellId c) { return done.contains(c); });
  // The set schedule_cells would build from `seeds`: `dirty` itself unless
  // something was settled. The pass has no use for the unlocated flag.
  if (!done.empty()) dirty = CellSet(seeds.begin(), seeds.end());
  CellSchedule schedule = schedule_set(engine.formulas().graph, dirty, engine.mirror(), false);
  metrics.topoLevels = schedule.levels.size();
  out.cyclic_cells = std::move(schedule.cyclic_cells);
  evaluate_levels(engine, schedule.levels, deadline, out, metrics, sumifs ? &*sumifs : nullptr);
  count_projections(out, metrics);
  return out;
}

void drop_disabled_sheet_cells(const StorageEngine& engine, std::vector<std::vector<CellId>>& levels) {
  const auto& off = engine.formulas().calculation_off;
  if (!off.empty()) {
    const Mirror& mirror = engine.mirror();
    for (std::vector<CellId>& level : levels) {
      std::erase_if(level, [&](CellId c) {
        auto sheet = mirror.sheet_of_cell(c);
        return sheet && mirror.has_sheet(*sheet) && off.contains(*sheet);
      });
    }
  }
  std::erase_if(levels, [](const std::vector<CellId>& l) { return l.empty(); });
}

PassOutput agg_prepass(StorageEngine& engine, std::vector<std::vector<CellId>> levels, Deadline deadline,
                       RecalcMetrics& metrics) {
  PassOutput out;
  std::size_t total = 0;
  std::vector<FormulaEntry> entries;
  for (std::vector<CellId>& level : levels) {
    keep_formula_cells(engine, level, entries);
    total += level.size();
  }
  std::erase_if(levels, [](const std::vector<CellId>& l) { return l.empty(); });
  out.changed_cells.reserve(total);
  CellSet done;
  // Without data-table regions there is nothing to settle.
  if (!engine.mirror().data_table_regions().empty()) {
    CellSet dirty;
    for (const std::vector<CellId>& level : levels) dirty.insert(level.begin(), level.end());
    done = settle_data_tables(engine, dirty, out.changed_cells);
  }
  if (!done.empty()) {
    for (std::vector<CellId>& level : levels) std::erase_if(level, [&](CellId c) { return done.contains(c); });
    std::erase_if(levels, [](const std::vector<CellId>& l) { return l.empty(); });
    std::erase_if(entries, [&](const FormulaEntry& e) { return done.contains(e.first); });
  }
  // The group shortcut runs just before the first level that holds a cell
  // of a group, when everything before it is up to date.
  CellSet group_cells;
  for (const PatternGroup& g : detect_pattern_groups(engine, std::span<const FormulaEntry>(entries)))
    group_cells.insert(g.cells.begin(), g.cells.end());
  entries = {};
  constexpr std::size_t kNoTrigger = std::numeric_limits<std::size_t>::max();
  std::size_t trigger = kNoTrigger;
  for (std::size_t i = 0; i < levels.size() && trigger == kNoTrigger && !group_cells.empty(); ++i)
    for (CellId c : levels[i])
      if (group_cells.contains(c)) trigger = i;
  metrics.topoLevels = levels.size();
  CellSet evaluated;
  std::optional<SumifsResultSet> sumifs;
  EvalOutput sink{out.changed_cells, out.projection_changes, out.errors, out.registration_changes, metrics};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (trigger != kNoTrigger && i >= trigger) {
      trigger = kNoTrigger;
      const std::vector<CellId> closure = collect_group_precedents(engine, group_cells, evaluated);
      if (!closure.empty()) {
        evaluate_cells_sequential(engine, closure, sink);
        evaluated.insert(closure.begin(), closure.end());
      }
      if (!engine.formulas().epoch_stamp) vek::panic("SUMIFS cache epoch must be initialized before agg prepass");
      CellSet pending;
      for (std::size_t j = i; j < levels.size(); ++j) {
        std::erase_if(levels[j], [&](CellId c) { return evaluated.contains(c); });
        pending.insert(levels[j].begin(), levels[j].end());
      }
      auto [group_values, pre_built] = prepass_group_values(engine, pending, evaluated);
      sumifs = std::move(pre_built);
      sink.sumifs = sumifs ? &*sumifs : nullptr;
      metrics.aggPrepassCells += group_values.size();
      CellSet settled;
      for (const auto& [cell, value] : group_values) {
        store_settled(engine, cell, value, out.changed_cells);
        settled.insert(cell);
      }
      for (std::size_t j = i; j < levels.size(); ++j)
        std::erase_if(levels[j], [&](CellId c) { return settled.contains(c); });
    }
    if (levels[i].empty()) continue;
    if (deadline_passed(deadline)) {
      apply_timeout(engine, levels, i, out, metrics);
      break;
    }
    evaluate_batch(engine, levels[i], sink, true);
    if (trigger != kNoTrigger) evaluated.insert(levels[i].begin(), levels[i].end());
  }
  count_projections(out, metrics);
  return out;
}

FixupOutput selective_fixup(StorageEngine& engine, RecalcMetrics& metrics, const CellSet* restriction,
                            const ChangedPositions& written) {
  FixupOutput out;
  const FormulaState& fs = engine.formulas();
  const graph::DependencyGraph& g = fs.graph;
  if (written.empty() || g.lookup_ranges().empty()) return out;
  auto contains_written = [&](const graph::RangeKey& k) {
    if (k.start_col > k.end_col) return false;
    for (std::uint32_t c = k.start_col;; ++c) {
      auto it = written.find({k.sheet, c});
      if (it != written.end()) {
        auto r = std::lower_bound(it->second.begin(), it->second.end(), k.start_row);
        if (r != it->second.end() && *r <= k.end_row) return true;
      }
      if (c == k.end_col) break;
    }
    return false;
  };
  CellSet lookup_hits;
  for (const auto& [cell, ranges] : g.lookup_ranges())
    if (std::any_of(ranges.begin(), ranges.end(), contains_written)) lookup_hits.insert(cell);
  std::vector<CellId> first_batch;
  for (CellId c : lookup_hits)
    if (has_formula(engine, c) && (restriction == nullptr || restriction->contains(c))) first_batch.push_back(c);
  if (first_batch.empty()) return out;

  std::vector<RegistrationChange> registrations;
  EvalOutput sink{out.changed_cells, out.projection_changes, out.errors, registrations, metrics};
  evaluate_batch(engine, first_batch, sink, false);

  std::vector<CellId> changed_ids;
  for (const CellChange& c : out.changed_cells)
    if (auto id = parse_cell(c.cellId)) changed_ids.push_back(*id);

  CellSet closure;
  std::deque<CellId> queue;
  for (CellId c : changed_ids)
    if (closure.insert(c).second) queue.push_back(c);
  while (!queue.empty()) {
    const CellId c = queue.front();
    queue.pop_front();
    if (const graph::CellSet* readers = g.cell_dependents_of(c))
      for (CellId d : *readers)
        if (closure.insert(d).second) queue.push_back(d);
  }
  const CellSet changed_set(changed_ids.begin(), changed_ids.end());
  const Mirror& mirror = engine.mirror();
  std::vector<CellId> candidates;
  for (CellId c : closure) {
    if (!has_formula(engine, c) || lookup_hits.contains(c) || changed_set.contains(c)) continue;
    const auto sheet = mirror.sheet_of_cell(c);
    if (sheet && mirror.has_sheet(*sheet) && fs.calculation_off.contains(*sheet)) continue;
    candidates.push_back(c);
  }
  if (candidates.empty()) return out;

  CellSet settled = changed_set;
  for (const std::vector<CellId>& level : graph::cell_only_topo_order(candidates, g)) {
    std::vector<CellId> ready;
    for (CellId c : level) {
      const std::vector<graph::Precedent>* list = g.precedents_of(c);
      if (list == nullptr) continue;
      if (std::any_of(list->begin(), list->end(),
                      [&](const graph::Precedent& p) { return p.is_cell() && settled.contains(p.cell); }))
        ready.push_back(c);
    }
    if (ready.empty()) continue;
    const std::size_t before = out.changed_cells.size();
    evaluate_batch(engine, ready, sink, false);
    for (std::size_t i = before; i < out.changed_cells.size(); ++i)
      if (auto id = parse_cell(out.changed_cells[i].cellId)) settled.insert(*id);
  }
  return out;
}

FixupOutput propagate_spill_changes(StorageEngine& engine, const std::vector<RegistrationChange>& changes,
                                    Deadline deadline, std::uint32_t depth) {
  FixupOutput out;
  if (depth > 4 || deadline_passed(deadline)) return out;
  absl::flat_hash_map<SheetId, std::vector<graph::RangeKey>> rects;
  for (const RegistrationChange& c : changes) {
    for (const auto* side : {&c.after, &c.before}) {
      if (!*side) continue;
      const ProjectionRegistration& r = **side;
      rects[r.sheet].push_back(graph::RangeKey{r.sheet, r.start_row, r.start_col,
                                               r.start_row + std::max<std::uint32_t>(r.rows, 1) - 1,
                                               r.start_col + std::max<std::uint32_t>(r.cols, 1) - 1});
    }
  }
  FormulaState& fs = engine.formulas();
  graph::DependencyGraph& g = fs.graph;
  CellSet readers;
  std::vector<CellId> reader_list;
  for (const auto& [sheet, list] : rects) {
    const graph::RangeTree* tree = g.sheet_range_tree(sheet);
    if (tree == nullptr) continue;
    for (const graph::RangeKey& rect : list) {
      for (const graph::RangeKey* key : tree->query_rect(rect.start_row, rect.start_col, rect.end_row, rect.end_col)) {
        if (const graph::CellSet* set = g.range_dependents_of(*key))
          for (CellId d : *set)
            if (readers.insert(d).second) reader_list.push_back(d);
      }
    }
  }
  if (reader_list.empty()) return out;
  Mirror& mirror = engine.mirror();
  std::vector<CellId> found_volatile;
  for (CellId cell : reader_list) {
    auto it = fs.parsed_formulas.find(cell);
    if (it == fs.parsed_formulas.end()) continue;
    const std::optional<SheetId> sheet = mirror.sheet_of_cell(cell);
    if (!sheet) continue;
    const std::shared_ptr<const parser::Ast> tree = it->second.tree;
    const std::optional<GridPosition> pos = mirror.cell_position(cell);
    ExtractionResult refs = extract_references(tree->root(), *sheet, mirror, engine.sheet_ids(),
                                               pos ? std::optional<std::uint32_t>(pos->row) : std::nullopt);
    g.remove_precedents(cell, false);
    g.set_precedents(cell, std::move(refs.precedents), false);
    fs.watch_index.set_keys(cell, std::move(refs.watch_keys));
    if (refs.is_volatile) found_volatile.push_back(cell);
  }
  g.rebuild_range_index();
  for (CellId c : found_volatile) g.add_volatile(c);
  RecalcMetrics scratch;
  PassOutput pass = topo_evaluation_pass(engine, reader_list, deadline, scratch);
  out.changed_cells = std::move(pass.changed_cells);
  out.projection_changes = std::move(pass.projection_changes);
  out.errors = std::move(pass.errors);
  if (!pass.registration_changes.empty()) {
    append(out.changed_cells, out.projection_changes, out.errors, propagate_spill_changes(engine, pass.registration_changes, deadline, depth + 1));
  }
  return out;
}

// ---- circular references ----

namespace {

struct IterationOutcome {
  double max_delta = 0;
  std::uint32_t iterations = 0;
  bool converged = false;
};

Deadline iteration_budget(const StorageEngine& engine) {
  return deadline_after(engine.formulas().time_limit / 2);
}

void mark_circular(Mirror& mirror, const std::vector<CellId>& cells) {
  for (CellId c : cells) {
    const CellValue* v = mirror.get_value_by_cell_id(c);
    if (v == nullptr || v->is_null()) mirror.store_computed_value(c, CellValue::error(CellErrorKind::Circ));
  }
}

void seed_iteration(Mirror& mirror, const std::vector<CellId>& cells) {
  for (CellId c : cells) {
    const CellValue* v = mirror.get_value_by_cell_id(c);
    if (v == nullptr || v->is_null() || v->is_text() || v->is_boolean() || v->is_error())
      mirror.store_computed_value(c, CellValue::number(0));
  }
}

IterationOutcome iterate_cycle(StorageEngine& engine, const std::vector<CellId>& cells) {
  const Deadline budget = iteration_budget(engine);
  const CalculationSettings& settings = engine.formulas().calculation;
  constexpr double kLargest = std::numeric_limits<double>::max();
  if (settings.max_iterations == 0) return {kLargest, 0, false};
  Mirror& mirror = engine.mirror();
  const FormulaState& fs = engine.formulas();
  double previous = kLargest;
  std::uint32_t stall = 0;
  for (std::uint32_t k = 1;; ++k) {
    if (recalc_now() > budget) return {previous, k, false};
    clear_thread_evaluation_caches();
    for (CellId c : cells) {
      const CellValue* v = mirror.get_value_by_cell_id(c);
      if (v != nullptr && v->is_error()) mirror.store_computed_value(c, CellValue::number(0));
    }
    double max_delta = 0;
    for (CellId c : cells) {
      auto it = fs.parsed_formulas.find(c);
      if (it == fs.parsed_formulas.end()) continue;
      const std::optional<SheetId> sheet = mirror.sheet_of_cell(c);
      if (!sheet) continue;
      const CellValue old = computed_value(mirror, c);
      const std::shared_ptr<const parser::Ast> tree = it->second.tree;
      const MirrorContext ctx = recalc_context(engine, c, *sheet, nullptr);
      auto result = sync_block_on(tree->root(), ctx);
      if (!result) continue;
      CellValue now = result->is_null() ? CellValue::number(0) : std::move(*result);
      const double change = old.is_number() && now.is_number() ? std::abs(now.as_number() - old.as_number())
                                                               : std::numeric_limits<double>::infinity();
      mirror.store_computed_value(c, std::move(now));
      max_delta = std::max(max_delta, change);
    }
    if (max_delta < 1.0 && std::abs(previous - max_delta) < 1e-10) {
      ++stall;
    } else {
      stall = 0;
    }
    if (settings.max_change > max_delta) return {max_delta, k, true};
    if (stall > 2) return {max_delta, k, false};
    if (k == settings.max_iterations) return {max_delta, k, false};
    previous = max_delta;
  }
}

std::vector<CellId> extend_with_upstream(const StorageEngine& engine, const std::vector<CellId>& cells,
                                         const CellSet& excluded, const std::vector<CellId>& candidates) {
  if (candidates.empty()) return cells;
  const CellSet candidate_set(candidates.begin(), candidates.end());
  const graph::DependencyGraph& g = engine.formulas().graph;
  CellSet entered;
  std::vector<CellId> stack(cells.begin(), cells.end());
  while (!stack.empty()) {
    const CellId c = stack.back();
    stack.pop_back();
    const std::vector<graph::Precedent>* list = g.precedents_of(c);
    if (list == nullptr) continue;
    for (const graph::Precedent& p : *list) {
      if (!p.is_cell() || excluded.contains(p.cell) || !candidate_set.contains(p.cell)) continue;
      if (entered.insert(p.cell).second) stack.push_back(p.cell);
    }
  }
  if (entered.empty()) return cells;
  std::vector<CellId> out;
  CellSet seen;
  for (CellId c : cells)
    if (seen.insert(c).second) out.push_back(c);
  for (CellId c : candidates)
    if (entered.contains(c) && seen.insert(c).second) out.push_back(c);
  return out;
}

void record_final_values(const Mirror& mirror, std::vector<CellChange>& changes, const std::vector<CellId>& cells,
                         const CellSet& skip) {
  absl::flat_hash_set<std::string> ids;
  for (CellId c : cells)
    if (!skip.contains(c)) ids.insert(c.to_hex());
  std::erase_if(changes, [&](const CellChange& c) { return ids.contains(c.cellId); });
  for (CellId c : cells) {
    if (skip.contains(c)) continue;
    if (auto change = make_cell_change(mirror, c, computed_value(mirror, c))) changes.push_back(std::move(*change));
  }
}

// Cells that reach a circle through `order`, limited to formula cells that
// are not circular themselves.
std::vector<CellId> downstream_of(const StorageEngine& engine, const CellSet& circular) {
  const std::vector<CellId> seeds(circular.begin(), circular.end());
  auto [order, flag] = graph::affected_cells_in_order(engine.formulas().graph, seeds, engine.mirror());
  std::erase_if(order, [&](CellId c) { return circular.contains(c) || !has_formula(engine, c); });
  return order;
}

struct CircleResult {
  std::vector<CellChange> changes;
  std::vector<ProjectionChange> projections;
  std::vector<RecalcError> errors;
  std::vector<RegistrationChange> registrations;
  std::optional<IterationOutcome> outcome;
  std::size_t circular_count = 0;
};

// Iterates the circle (with the upstream cells among `downstream`) or marks
// its empty cells.
void settle_circle(StorageEngine& engine, const std::vector<CellId>& cells, const CellSet& circular,
                   const std::vector<CellId>& downstream, CircleResult& r) {
  Mirror& mirror = engine.mirror();
  if (engine.formulas().calculation.enable_iterative_calculation) {
    const std::vector<CellId> list = extend_with_upstream(engine, cells, circular, downstream);
    seed_iteration(mirror, cells);
    r.outcome = iterate_cycle(engine, list);
    record_final_values(mirror, r.changes, list, circular);
  } else {
    mark_circular(mirror, cells);
  }
  // The circle was written outside any batch.
  if (RangeStore* ranges = engine.formulas().range_store) ranges->clear();
}

// Settles the circle and reports its cells (steps shared by both forms).
void settle_and_report(StorageEngine& engine, const CellSet& circular, const std::vector<CellId>& circular_order,
                       const std::vector<CellId>& downstream, CircleResult& r) {
  Mirror& mirror = engine.mirror();
  settle_circle(engine, circular_order, circular, downstream, r);
  for (CellId c : circular_order) {
    CellValue v = computed_value(mirror, c);
    if (v.is_null()) v = CellValue::error(CellErrorKind::Circ);
    if (auto sheet = mirror.sheet_of_cell(c))
      r.errors.push_back(RecalcError{c.to_hex(), sheet->to_hex(), std::string(kCircularMessage)});
    if (auto change = make_cell_change(mirror, c, v)) r.changes.push_back(std::move(*change));
  }
}

void take_pass(CircleResult& r, PassOutput&& pass, bool merge) {
  if (merge) {
    merge_changes(r.changes, std::move(pass.changed_cells));
  } else {
    append(r.changes, std::move(pass.changed_cells));
  }
  append(r.projections, std::move(pass.projection_changes));
  append(r.errors, std::move(pass.errors));
  append(r.registrations, std::move(pass.registration_changes));
}

RecalcMetrics circle_metrics(const CircleResult& r) {
  RecalcMetrics m;
  m.hasCircularRefs = true;
  m.circularCellCount = static_cast<std::uint32_t>(r.circular_count);
  if (r.outcome) {
    m.iterativeIterations = r.outcome->iterations;
    m.iterativeConverged = r.outcome->converged;
    if (std::isfinite(r.outcome->max_delta)) m.iterativeMaxDelta = r.outcome->max_delta == 0 ? 0.0 : r.outcome->max_delta;
  }
  return m;
}

// The level form inside the full driver.
CircleResult resolve_circles_in_levels(StorageEngine& engine, std::vector<std::vector<CellId>> levels,
                                       const std::vector<std::vector<CellId>>& cycles,
                                       std::vector<std::vector<CellId>> blocked, Deadline deadline) {
  drop_disabled_sheet_cells(engine, blocked);
  stamp_epoch(engine);
  clear_evaluation_caches();
  CircleResult r;
  CellSet circular;
  for (const auto& cycle : cycles) circular.insert(cycle.begin(), cycle.end());
  const std::vector<CellId> circular_order = order_cycle_cells(engine, circular);
  auto strip = [&](std::vector<std::vector<CellId>>& ls) {
    for (auto& l : ls) std::erase_if(l, [&](CellId c) { return circular.contains(c) || !has_formula(engine, c); });
    std::erase_if(ls, [](const std::vector<CellId>& l) { return l.empty(); });
  };
  strip(levels);
  clear_evaluation_caches();
  RecalcMetrics scratch;
  take_pass(r, agg_prepass(engine, std::move(levels), deadline, scratch), false);
  strip(blocked);
  std::vector<CellId> downstream;
  for (const auto& l : blocked) downstream.insert(downstream.end(), l.begin(), l.end());
  settle_and_report(engine, circular, circular_order, downstream, r);
  clear_evaluation_caches();
  if (!blocked.empty()) take_pass(r, agg_prepass(engine, std::move(blocked), deadline, scratch), true);
  r.circular_count = circular.size();
  return r;
}

}  // namespace

std::vector<CellId> order_cycle_cells(const StorageEngine& engine, const CellSet& cells) {
  const Mirror& mirror = engine.mirror();
  const std::span<const SheetId> order = engine.sheet_ids();
  auto key = [&](CellId c) {
    struct Key {
      bool located;
      std::size_t sheet;
      std::uint32_t row, col;
      types::U128 id;
    };
    if (auto at = graph::locate_cell(mirror, c)) {
      const auto it = std::find(order.begin(), order.end(), at->sheet);
      return Key{true, static_cast<std::size_t>(it - order.begin()), at->row, at->col, 0};
    }
    return Key{false, 0, 0, 0, c.value()};
  };
  auto sort = [&](std::vector<CellId>& list) {
    std::stable_sort(list.begin(), list.end(), [&](CellId a, CellId b) {
      const auto ka = key(a), kb = key(b);
      if (ka.located != kb.located) return ka.located;
      if (!ka.located) return ka.id < kb.id;
      if (ka.sheet != kb.sheet) return ka.sheet < kb.sheet;
      return ka.row != kb.row ? ka.row < kb.row : ka.col < kb.col;
    });
  };
  const graph::DependencyGraph& g = engine.formulas().graph;
  absl::flat_hash_map<CellId, std::vector<CellId>> successors;
  absl::flat_hash_map<CellId, std::uint32_t> in_degree;
  for (CellId c : cells) in_degree[c];
  for (CellId c : cells) {
    const std::vector<graph::Precedent>* list = g.precedents_of(c);
    if (list == nullptr) continue;
    for (const graph::Precedent& p : *list) {
      if (!p.is_cell() || !cells.contains(p.cell)) continue;
      successors[p.cell].push_back(c);
      ++in_degree[c];
    }
  }
  std::vector<CellId> start;
  for (const auto& [c, d] : in_degree)
    if (d == 0) start.push_back(c);
  sort(start);
  std::deque<CellId> queue(start.begin(), start.end());
  std::vector<CellId> out;
  CellSet placed;
  while (!queue.empty()) {
    const CellId c = queue.front();
    queue.pop_front();
    out.push_back(c);
    placed.insert(c);
    std::vector<CellId> freed;
    if (auto it = successors.find(c); it != successors.end())
      for (CellId s : it->second)
        if (--in_degree[s] == 0) freed.push_back(s);
    sort(freed);
    queue.insert(queue.end(), freed.begin(), freed.end());
  }
  std::vector<CellId> rest;
  for (CellId c : cells)
    if (!placed.contains(c)) rest.push_back(c);
  sort(rest);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

RecalcResult run_recalc_passes(StorageEngine& engine, const std::vector<std::vector<CellId>>& groups,
                               Deadline deadline) {
  stamp_epoch(engine);
  clear_thread_evaluation_caches();
  Mirror& mirror = engine.mirror();
  const FormulaState& fs = engine.formulas();
  CellSet circular;
  for (const auto& group : groups) circular.insert(group.begin(), group.end());
  const std::vector<CellId> circular_order = order_cycle_cells(engine, circular);

  std::vector<CellId> non_circular_keys;
  for (const auto& [cell, record] : fs.parsed_formulas)
    if (!circular.contains(cell)) non_circular_keys.push_back(cell);
  auto [ordered, flag] = graph::affected_cells_in_order(fs.graph, non_circular_keys, mirror);
  if (!ordered.empty() && !non_circular_keys.empty())
    std::erase_if(ordered, [&](CellId c) { return circular.contains(c) || !has_formula(engine, c); });

  clear_thread_evaluation_caches();
  const RecalcRangeStore ranges(engine);
  CircleResult r;
  RecalcMetrics scratch;
  PassOutput main = topo_evaluation_pass(engine, ordered, deadline, scratch);
  for (CellId c : main.cyclic_cells) circular.insert(c);
  main.cyclic_cells.clear();
  take_pass(r, std::move(main), false);

  const std::vector<CellId> downstream = downstream_of(engine, circular);
  settle_and_report(engine, circular, circular_order, downstream, r);

  clear_thread_evaluation_caches();
  std::vector<CellId> late;
  if (!downstream.empty()) {
    PassOutput after = topo_evaluation_pass(engine, downstream, deadline, scratch);
    for (CellId c : after.cyclic_cells)
      if (!circular.contains(c)) late.push_back(c);
    take_pass(r, std::move(after), true);
  }
  if (!late.empty()) {
    for (CellId c : late) {
      circular.insert(c);
      const CellValue* v = mirror.get_value_by_cell_id(c);
      if (v == nullptr || v->is_null()) mirror.store_computed_value(c, CellValue::number(0));
    }
    const std::vector<CellId> all(circular.begin(), circular.end());
    settle_circle(engine, all, circular, downstream, r);
  }
  if (!r.registrations.empty()) {
    append(r.changes, r.projections, r.errors, propagate_spill_changes(engine, r.registrations, deadline, 0));
  }
  r.circular_count = circular.size();
  const RecalcMetrics metrics = circle_metrics(r);
  return new_recalc_result(std::move(r.changes), std::move(r.projections), std::move(r.errors), metrics);
}

RecalcResult run_full_recalc(StorageEngine& engine) {
  const Deadline deadline = deadline_after(engine.formulas().time_limit);
  FormulaState& fs = engine.formulas();
  Mirror& mirror = engine.mirror();
  // Formulas whose text is known but whose tree is not: register them now.
  std::vector<std::pair<CellId, std::string>> pending;
  for (const auto& [cell, text] : fs.source_texts)
    if (!fs.parsed_formulas.contains(cell)) pending.emplace_back(cell, text);
  for (const auto& [cell, text] : pending) {
    const std::optional<SheetId> sheet = mirror.sheet_of_cell(cell);
    if (!sheet) continue;
    mirror.store_computed_value(cell, CellValue());
    set_cell_formula(engine, cell, *sheet, text, true);
  }
  fs.graph_built = true;

  const graph::DependencyGraph& g = fs.graph;
  graph::CellSet all;
  all.reserve(2 * g.registered_cells().size() + g.volatile_cells().size());
  all.insert(g.registered_cells().begin(), g.registered_cells().end());
  all.insert(g.volatile_cells().begin(), g.volatile_cells().end());
  for (const auto& [cell, list] : g.precedents())
    for (const graph::Precedent& p : list)
      if (p.is_cell()) all.insert(p.cell);
  graph::BarrierSchedule schedule = graph::BarrierGraph::build(g, all, mirror);
  drop_disabled_sheet_cells(engine, schedule.levels);

  auto finish = [&](std::vector<CellChange>& changes, std::vector<ProjectionChange>& projections,
                    std::vector<RecalcError>& errors, const std::vector<RegistrationChange>& registrations,
                    RecalcMetrics& metrics) {
    if (!deadline_passed(deadline) && !engine.formulas().graph.lookup_ranges().empty()) {
      const ChangedPositions written = changed_positions(changes, projections);
      append(changes, projections, errors, selective_fixup(engine, metrics, nullptr, written));
    }
    if (!registrations.empty()) {
      append(changes, projections, errors, propagate_spill_changes(engine, registrations, deadline, 0));
    }
  };

  if (schedule.cycles.empty()) {
    RecalcRun run = open_recalc(engine);
    PassOutput pass = agg_prepass(engine, std::move(schedule.levels), deadline, run.metrics);
    run.changes = std::move(pass.changed_cells);
    run.projections = std::move(pass.projection_changes);
    run.errors = std::move(pass.errors);
    finish(run.changes, run.projections, run.errors, pass.registration_changes, run.metrics);
    return close_recalc(engine, std::move(run));
  }
  const RecalcRangeStore ranges(engine);
  CircleResult r = resolve_circles_in_levels(engine, std::move(schedule.levels), schedule.cycles,
                                             std::move(schedule.blocked_levels), deadline);
  RecalcMetrics scratch;
  finish(r.changes, r.projections, r.errors, r.registrations, scratch);
  const RecalcMetrics metrics = circle_metrics(r);
  return new_recalc_result(std::move(r.changes), std::move(r.projections), std::move(r.errors), metrics);
}

RecalcResult run_incremental_recalc(StorageEngine& engine, std::span<const CellId> cells) {
  const Deadline deadline = deadline_after(std::chrono::seconds(31'536'000));
  RecalcRun run = open_recalc(engine);
  run.changes.reserve(cells.size());
  const std::vector<CellId> list(cells.begin(), cells.end());
  PassOutput pass = topo_evaluation_pass(engine, list, deadline, run.metrics);
  run.changes = std::move(pass.changed_cells);
  run.projections = std::move(pass.projection_changes);
  run.errors = std::move(pass.errors);
  if (!pass.cyclic_cells.empty()) {
    RecalcResult circles = run_recalc_passes(engine, {pass.cyclic_cells}, deadline);
    merge_changes(run.changes, std::move(circles.changedCells));
    append(run.projections, std::move(circles.projectionChanges));
    append(run.errors, std::move(circles.errors));
    run.metrics.iterativeMaxDelta = circles.metrics.iterativeMaxDelta;
    run.metrics.iterativeIterations = circles.metrics.iterativeIterations;
    run.metrics.circularCellCount = circles.metrics.circularCellCount;
    run.metrics.hasCircularRefs = circles.metrics.hasCircularRefs;
    run.metrics.iterativeConverged = circles.metrics.iterativeConverged;
  }
  // Without lookup ranges the fix-up has nothing to do.
  if (!deadline_passed(deadline) && !engine.formulas().graph.lookup_ranges().empty()) {
    const CellSet restriction(cells.begin(), cells.end());
    const ChangedPositions written = changed_positions(run.changes, run.projections);
    append(run.changes, run.projections, run.errors, selective_fixup(engine, run.metrics, &restriction, written));
  }
  if (!pass.registration_changes.empty()) {
    append(run.changes, run.projections, run.errors, propagate_spill_changes(engine, pass.registration_changes, deadline, 0));
  }
  return close_recalc(engine, std::move(run));
}

}  // namespace vek::engine
