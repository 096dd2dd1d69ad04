#include "vek/engine/cell_evaluation.hpp"

#include <algorithm>

#include "absl/container/flat_hash_set.h"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "vek/engine/evaluator.hpp"

namespace vek::engine {
namespace {

struct Evaluated {
  CellId cell;
  SheetId sheet;
  std::optional<std::string> error;
  CellValue value;
  // Set on the pool for a plain result (no array, no area registered for the
  // cell): storing it changes nothing but the cell, and `change` holds what
  // apply_result would report.
  bool plain = false;
  std::optional<CellChange> change;
};

std::optional<Evaluated> evaluate_one(const StorageEngine& engine, CellId cell, RangeStore* ranges,
                                      std::uint64_t sumifs_stamp) {
  const FormulaState& fs = engine.formulas();
  auto it = fs.parsed_formulas.find(cell);
  if (it == fs.parsed_formulas.end()) return std::nullopt;
  const Mirror& mirror = engine.mirror();
  const std::optional<SheetId> sheet = mirror.sheet_of_cell(cell);
  if (!sheet) return std::nullopt;
  // Hold the tree: a registration during the batch cannot free it.
  const std::shared_ptr<const parser::Ast> tree = it->second.tree;
  const MirrorContext ctx = recalc_context(engine, cell, *sheet, ranges, sumifs_stamp);
  std::expected<CellValue, types::ComputeError> result = sync_block_on(tree->root(), ctx);
  if (result) return Evaluated{cell, *sheet, std::nullopt, std::move(*result)};
  return Evaluated{cell, *sheet, result.error().to_string(), CellValue::error(CellErrorKind::Calc)};
}

// The stamp the pass's pre-built SUMIFS results serve under: none unless
// the set belongs to the engine's current recalculation.
std::uint64_t sumifs_stamp(const StorageEngine& engine, const SumifsResultSet* set) {
  const std::optional<EpochStamp>& now = engine.formulas().epoch_stamp;
  if (set == nullptr || !now || !(set->epoch == *now)) return 0;
  return functions::sumifs_recalc_stamp(now->epoch);
}

// Gives the calling thread's SUMIFS cache a copy of every pre-built entry.
void seed_sumifs_cache(const SumifsResultSet& set) {
  for (const functions::SumifsCacheEntry& e : set.entries) functions::sumifs_cache_insert(e.pattern, e.stamp, e.map);
}

bool absent(const CellValue* v) { return v == nullptr || v->is_null(); }

// The rectangles the batch's formulas read, built before it starts.
void prepare_batch(const StorageEngine& engine, RangeStore& ranges, std::span<const CellId> cells) {
  const ReadRangeMap& read = engine.formulas().read_ranges;
  if (read.empty()) return;
  absl::flat_hash_set<graph::RangeKey> keys;
  for (CellId c : cells)
    if (auto it = read.find(c); it != read.end()) keys.insert(it->second.begin(), it->second.end());
  if (keys.empty()) return;
  const std::vector<graph::RangeKey> list(keys.begin(), keys.end());
  ranges.prepare_ranges(list, engine.mirror());
}

// The spill areas a batch registered, prepared for the formulas that read
// them next.
void prepare_spill_areas(const StorageEngine& engine, RangeStore& ranges, std::span<const RegistrationChange> changes) {
  std::vector<graph::RangeKey> keys;
  for (const RegistrationChange& c : changes) {
    if (!c.after) continue;
    const ProjectionRegistration& a = *c.after;
    keys.push_back(graph::RangeKey{a.sheet, a.start_row, a.start_col, a.start_row + std::max<std::uint32_t>(a.rows, 1) - 1,
                                   a.start_col + std::max<std::uint32_t>(a.cols, 1) - 1});
  }
  if (!keys.empty()) ranges.prepare_ranges(keys, engine.mirror());
}

// An array with an array among its elements (an IFERROR or IFNA fallback laid
// into an array): no cell holds one.
bool holds_nested_array(const CellValue& v) {
  if (!v.is_array()) return false;
  return std::ranges::any_of(v.as_array().data(), [](const CellValue& e) { return e.is_array(); });
}

// Stores the result and reports it; the places it wrote (the cell when its
// value changed, the cells of spill areas written or cleared) are added to
// `written` when given. A result holding nested arrays is stored as #VALUE!.
void apply_result(StorageEngine& engine, Evaluated& r, EvalOutput& out, std::vector<WrittenCell>* written) {
  if (holds_nested_array(r.value)) r.value = CellValue::error(CellErrorKind::Value);
  ++out.metrics.cellsEvaluated;
  if (r.error || r.value.is_error()) ++out.metrics.cellsWithErrors;
  if (r.error) out.errors.push_back(RecalcError{r.cell.to_hex(), r.sheet.to_hex(), *r.error});
  Mirror& mirror = engine.mirror();
  const std::size_t projections_before = out.projections.size();
  apply_spill(engine, r.cell, r.sheet, r.value, out.projections, out.registrations);
  CellValue shown;
  const bool is_array = r.value.is_array();
  if (is_array) {
    const types::CellArray& a = r.value.as_array();
    if (a.cols() >= 1 && a.size() >= a.cols()) shown = a.data()[0];
  } else {
    shown = r.value.is_null() ? CellValue::number(0) : r.value;
  }
  std::optional<Mirror::ComputedExchange> stored = mirror.exchange_computed_value(r.cell, shown);
  if (is_array) mirror.set_record_value(r.cell, std::move(r.value));
  const bool changed = !stored || stored->before.is_null() || !cell_values_equal(stored->before, shown);
  if (written != nullptr) {
    if (changed && stored && stored->position)
      written->push_back(WrittenCell{r.sheet, stored->position->col, stored->position->row});
    for (std::size_t i = projections_before; i < out.projections.size(); ++i)
      for (const ProjectionCell& p : out.projections[i].projectionCells)
        written->push_back(WrittenCell{r.sheet, p.col, p.row});
  }
  if (!changed || !stored) return;
  CellChange& c = out.changes.emplace_back();
  c.cellId = r.cell.to_hex();
  c.sheetId = stored->sheet.to_hex();
  c.value = std::move(shown);
  c.position = stored->position;
  c.oldValue = std::move(stored->before);
}

// On the pool, before any result of the batch is stored (reads only): marks
// a plain result and makes the change record apply_result would make.
void prepare_plain(const Mirror& mirror, Evaluated& r) {
  if (r.value.is_array() || mirror.projection_of(r.cell)) return;
  r.plain = true;
  const std::optional<SheetId> sheet = mirror.sheet_of_cell(r.cell);
  if (!sheet) return;
  CellValue shown = r.value.is_null() ? CellValue::number(0) : r.value;
  const CellValue* held = mirror.get_value_by_cell_id(r.cell);
  CellValue before = held == nullptr ? CellValue() : *held;
  if (!before.is_null() && cell_values_equal(before, shown)) return;
  CellChange& c = r.change.emplace();
  c.cellId = r.cell.to_hex();
  c.sheetId = sheet->to_hex();
  c.value = std::move(shown);
  c.position = mirror.cell_position(*sheet, r.cell);
  c.oldValue = std::move(before);
}

// Releases the anchor's registered area: the registration goes, the area
// (but the anchor) is emptied and reported.
void release_area(Mirror& mirror, CellId anchor, std::vector<ProjectionChange>& projections) {
  const std::optional<ProjectionRegistration> old = projection_registration(mirror, anchor);
  if (!old) return;
  mirror.remove_projection(anchor);
  mirror.clear_spill_area(old->sheet, old->start_row, old->start_col, old->rows, old->cols);
  if (auto report = projection_spill_cells(*old)) projections.push_back(std::move(*report));
}

bool inside(const MergedArea& m, std::uint64_t row, std::uint64_t col) {
  return m.start_row <= row && row <= m.end_row && m.start_col <= col && col <= m.end_col;
}

}  // namespace

MirrorContext recalc_context(const StorageEngine& engine, CellId cell, SheetId sheet, RangeStore* ranges,
                             std::uint64_t sumifs_stamp) {
  const FormulaState& fs = engine.formulas();
  MirrorContext::Options o;
  o.own_cell = cell;
  o.current_sheet = sheet;
  o.sheet_order = engine.sheet_ids();
  o.range_store = ranges;
  o.formulas = &fs.parsed_formulas;
  o.formula_texts = &fs.source_texts;
  o.pending_formula_texts = &fs.canonical_texts;
  o.sumifs_stamp = sumifs_stamp;
  return MirrorContext(engine.mirror(), std::move(o));
}

std::optional<ProjectionRegistration> projection_registration(const Mirror& mirror, CellId anchor) {
  const std::optional<ProjectionRect> rect = mirror.projection_of(anchor);
  if (!rect) return std::nullopt;
  const std::optional<SheetId> sheet = mirror.sheet_of_cell(anchor);
  return ProjectionRegistration{anchor, sheet.value_or(SheetId{}), rect->start_row, rect->start_col, rect->rows,
                                rect->cols};
}

std::optional<ProjectionChange> projection_spill_cells(const ProjectionRegistration& reg) {
  ProjectionChange change;
  change.sourceCellId = reg.anchor.to_hex();
  change.sheetId = reg.sheet.to_hex();
  for (std::uint32_t i = 0; i < reg.rows; ++i) {
    for (std::uint32_t j = 0; j < reg.cols; ++j) {
      if (i == 0 && j == 0) continue;
      change.projectionCells.push_back(ProjectionCell{change.sourceCellId, reg.start_row + i, reg.start_col + j, {}});
    }
  }
  if (change.projectionCells.empty()) return std::nullopt;
  return change;
}

void apply_spill(StorageEngine& engine, CellId cell, SheetId sheet, CellValue& value,
                 std::vector<ProjectionChange>& projections, std::vector<RegistrationChange>& registrations) {
  Mirror& mirror = engine.mirror();
  const std::optional<ProjectionRegistration> before = projection_registration(mirror, cell);
  auto finish = [&] {
    const std::optional<ProjectionRegistration> after = projection_registration(mirror, cell);
    if (!before && !after) return;
    if (before && after && *before == *after) return;
    registrations.push_back(RegistrationChange{before, after});
  };
  if (!value.is_array()) {
    if (!before) return;  // nothing spilled, nothing to release
    release_area(mirror, cell, projections);
    return finish();
  }
  const types::CellArray& array = value.as_array();
  const std::size_t cols = array.cols();
  const std::size_t rows = array.rows();
  if (cols == 0 || rows == 0) return finish();
  if (rows == 1 && cols == 1) {
    CellValue single = array.data()[0];
    value = std::move(single);
    release_area(mirror, cell, projections);
    return finish();
  }
  bool spills = false;
  bool is_cse = false;
  if (mirror.is_array_formula_anchor(cell)) {
    spills = !mirror.is_single_cell_array_formula(cell);
    is_cse = spills;
  } else if (!mirror.is_single_cell_array_formula(cell)) {
    auto it = engine.formulas().parsed_formulas.find(cell);
    spills = it != engine.formulas().parsed_formulas.end() && it->second.array_result;
  }
  if (!spills) {
    release_area(mirror, cell, projections);
    CellValue first = array.data()[0];
    value = std::move(first);
    return finish();
  }
  const std::optional<GridPosition> at = mirror.cell_position(cell);
  if (!at) return finish();
  std::vector<MergedArea> merges;
  for (const MergedArea& m : mirror.merged_areas(sheet))
    if (m.start_row != m.end_row || m.start_col != m.end_col) merges.push_back(m);

  std::optional<CellId> blocker;
  for (std::size_t i = 0; i < rows && !blocker; ++i) {
    for (std::size_t j = 0; j < cols && !blocker; ++j) {
      if (i == 0 && j == 0) continue;
      const std::uint64_t r64 = std::uint64_t{at->row} + i;
      const std::uint64_t c64 = std::uint64_t{at->col} + j;
      const auto r = static_cast<std::uint32_t>(r64);
      const auto c = static_cast<std::uint32_t>(c64);
      if (const std::optional<ProjectionHit> hit = mirror.find_projection_at(sheet, r, c)) {
        if (hit->anchor != cell) blocker = hit->anchor;
        continue;
      }
      const std::optional<CellId> id = mirror.cell_id_or_virtual_at(sheet, r, c);
      if (id) {
        const CellValue* held = mirror.raw_value_by_cell_id(*id);
        if (!absent(held) || mirror.find_cell_record(*id) != nullptr) {
          blocker = *id;
          continue;
        }
      }
      for (const MergedArea& m : merges) {
        if (!inside(m, r64, c64)) continue;
        if (id) {
          blocker = *id;
        } else if (auto top_left = mirror.cell_id_or_virtual_at(sheet, m.start_row, m.start_col)) {
          blocker = *top_left;
        } else {
          blocker = cell;
        }
        break;
      }
    }
  }
  FormulaState& fs = engine.formulas();
  if (blocker) {
    release_area(mirror, cell, projections);
    value = CellValue::error(CellErrorKind::Spill);
    fs.spill_blockers.insert_or_assign(*blocker, cell);
    return finish();
  }
  const auto n_rows = static_cast<std::uint32_t>(rows);
  const auto n_cols = static_cast<std::uint32_t>(cols);
  if (before && (before->start_row != at->row || before->start_col != at->col || before->rows != n_rows ||
                 before->cols != n_cols)) {
    mirror.clear_spill_area(before->sheet, before->start_row, before->start_col, before->rows, before->cols);
    if (auto report = projection_spill_cells(*before)) projections.push_back(std::move(*report));
  }
  mirror.register_projection(sheet, ProjectionRect{cell, at->row, at->col, n_rows, n_cols});
  mirror.materialize_array_projection(sheet, at->row, at->col, value);
  ProjectionChange change;
  change.sourceCellId = cell.to_hex();
  change.sheetId = sheet.to_hex();
  change.isCse = is_cse;
  for (std::uint32_t i = 0; i < n_rows; ++i) {
    for (std::uint32_t j = 0; j < n_cols; ++j) {
      if (i == 0 && j == 0) continue;
      change.projectionCells.push_back(
          ProjectionCell{change.sourceCellId, at->row + i, at->col + j, array.data()[std::size_t{i} * cols + j]});
    }
  }
  if (!change.projectionCells.empty()) projections.push_back(std::move(change));
  absl::erase_if(fs.spill_blockers, [&](const auto& entry) { return entry.second == cell; });
  finish();
}

void forget_written_cell(StorageEngine& engine, CellId cell) {
  RangeStore* ranges = engine.formulas().range_store;
  if (ranges == nullptr || ranges->empty()) return;
  const Mirror& mirror = engine.mirror();
  const std::optional<SheetId> sheet = mirror.sheet_of_cell(cell);
  const std::optional<GridPosition> at = mirror.cell_position(cell);
  if (!sheet || !at) return;
  const WrittenCell written[] = {{*sheet, at->col, at->row}};
  ranges->invalidate_positions(written);
}

void evaluate_cells_sequential(StorageEngine& engine, std::span<const CellId> cells, EvalOutput out) {
  RangeStore* ranges = engine.formulas().range_store;
  if (ranges != nullptr) prepare_batch(engine, *ranges, cells);
  const std::size_t registrations_before = out.registrations.size();
  std::vector<WrittenCell> written;
  const std::uint64_t stamp = sumifs_stamp(engine, out.sumifs);
  if (stamp != 0) seed_sumifs_cache(*out.sumifs);
  for (CellId cell : cells) {
    std::optional<Evaluated> r = evaluate_one(engine, cell, ranges, stamp);
    if (!r) continue;
    // A later cell of the list reads what this one wrote, in rectangles too.
    const bool keep_fresh = ranges != nullptr && !ranges->empty();
    apply_result(engine, *r, out, keep_fresh ? &written : nullptr);
    if (!written.empty()) {
      ranges->invalidate_positions(written);
      written.clear();
    }
  }
  if (ranges != nullptr)
    prepare_spill_areas(engine, *ranges, std::span(out.registrations).subspan(registrations_before));
}

void evaluate_cells_parallel(StorageEngine& engine, std::span<const CellId> cells, EvalOutput out) {
  RangeStore* ranges = engine.formulas().range_store;
  if (ranges != nullptr) prepare_batch(engine, *ranges, cells);
  std::vector<std::optional<Evaluated>> results(cells.size());
  const StorageEngine& shared = engine;
  const std::uint64_t stamp = sumifs_stamp(engine, out.sumifs);
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, cells.size()), [&](const tbb::blocked_range<std::size_t>& r) {
      // Each piece runs on one thread, whose cache receives the pre-built
      // results before its cells.
      if (stamp != 0) seed_sumifs_cache(*out.sumifs);
      for (std::size_t i = r.begin(); i != r.end(); ++i) {
        results[i] = evaluate_one(shared, cells[i], ranges, stamp);
        if (results[i]) prepare_plain(shared.mirror(), *results[i]);
      }
    });
  });
  const bool keep_fresh = ranges != nullptr && !ranges->empty();
  const std::size_t registrations_before = out.registrations.size();
  std::vector<WrittenCell> written;
  const bool plain = std::all_of(results.begin(), results.end(), [](const auto& r) { return !r || r->plain; });
  if (plain) {
    // Storing one plain result touches no other cell of the level, so the
    // reports made on the pool hold, and the values go in as one batch.
    std::vector<CellId> ids;
    std::vector<CellValue> values;
    ids.reserve(results.size());
    values.reserve(results.size());
    for (std::optional<Evaluated>& r : results) {
      if (!r) continue;
      ++out.metrics.cellsEvaluated;
      if (r->error || r->value.is_error()) ++out.metrics.cellsWithErrors;
      if (r->error) out.errors.push_back(RecalcError{r->cell.to_hex(), r->sheet.to_hex(), *r->error});
      ids.push_back(r->cell);
      values.push_back(r->value.is_null() ? CellValue::number(0) : std::move(r->value));
      if (!r->change) continue;
      if (keep_fresh && r->change->position)
        written.push_back(WrittenCell{r->sheet, r->change->position->col, r->change->position->row});
      out.changes.push_back(std::move(*r->change));
    }
    engine.mirror().store_computed_values(ids, values);
  } else {
    for (std::optional<Evaluated>& r : results)
      if (r) apply_result(engine, *r, out, keep_fresh ? &written : nullptr);
  }
  if (!written.empty()) ranges->invalidate_positions(written);
  if (ranges != nullptr)
    prepare_spill_areas(engine, *ranges, std::span(out.registrations).subspan(registrations_before));
}

}  // namespace vek::engine
