#include "vek/engine/cell_writes.hpp"

#include <cmath>
#include <string_view>
#include <tuple>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/engine/formula_registration.hpp"
#include "vek/document/ids.hpp"
#include "vek/engine/change_results.hpp"
#include "vek/engine/recalc_after_edit.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {
namespace {

using CE = ComputeError;

CE refusal(SheetId sheet, std::uint32_t row, std::uint32_t col, std::uint32_t anchor_row, std::uint32_t anchor_col) {
  return CE::PartialArrayWrite{sheet.to_hex(), row, col, anchor_row, anchor_col};
}

// The first data-table region of the sheet whose body holds the position.
const document::DataTableRegionDef* data_table_region_at(const Mirror& mirror, SheetId sheet, std::uint32_t row,
                                                         std::uint32_t col) {
  const std::span<const document::DataTableRegionDef> regions = mirror.data_table_regions();
  if (regions.empty()) return nullptr;
  const std::string key = sheet.to_hex();
  for (const document::DataTableRegionDef& r : regions) {
    if (r.sheet == key && r.start_row <= row && row <= r.end_row && r.start_col <= col && col <= r.end_col) return &r;
  }
  return nullptr;
}

std::expected<void, CE> refuse_data_table(const Mirror& mirror, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  if (const auto* r = data_table_region_at(mirror, sheet, row, col))
    return std::unexpected(refusal(sheet, row, col, r->start_row, r->start_col));
  return {};
}

void store_value(Mirror& mirror, SheetId sheet, CellId cell, std::uint32_t row, std::uint32_t col, CellValue value) {
  mirror.write_cell(sheet, cell, row, col, MirrorCell(std::move(value)));
}

// "=" in front of a text that lacks it (an empty text becomes "=").
std::string formula_with_equals(std::string_view text) {
  if (text.starts_with('=')) return std::string(text);
  return "=" + std::string(text);
}

// Registers the formula; the cell's value is emptied first unless it shows
// no error and the formula is the one it already has, so an unchanged
// formula keeps its value until recalculation replaces it.
void write_formula(StorageEngine& engine, SheetId sheet, CellId cell, std::uint32_t row, std::uint32_t col,
                   const std::string& text, bool skip_cycle_check) {
  const CellValue* current = engine.mirror().get_value_by_cell_id(cell);
  const std::optional<std::string_view> stored = engine.formula_text_for_cell(cell);
  const bool keep = current != nullptr && !current->is_error() && stored && *stored == text;
  if (!keep) store_value(engine.mirror(), sheet, cell, row, col, CellValue());
  set_cell_formula(engine, cell, sheet, text, skip_cycle_check);
}

using PositionKey = std::tuple<std::string, std::uint32_t, std::uint32_t>;

}  // namespace

// ---- shared pieces ----

CellValue stored_typed_value(CellValue v) {
  if (v.is_number()) {
    const double x = v.as_number();
    if (!std::isfinite(x)) return CellValue::error(CellErrorKind::Num);
    return CellValue::number(x == 0 ? 0.0 : x);
  }
  if (v.is_error()) return CellValue::error(v.error_kind());
  return v;
}

std::optional<ProjectionChange> projection_spill_cells(CellId source, SheetId sheet, const ProjectionRect& rect) {
  if (rect.rows == 0 || rect.cols == 0 || (rect.rows == 1 && rect.cols == 1)) return std::nullopt;
  ProjectionChange change;
  change.sourceCellId = source.to_hex();
  change.sheetId = sheet.to_hex();
  change.projectionCells.reserve(static_cast<std::size_t>(rect.rows) * rect.cols - 1);
  for (std::uint32_t i = 0; i < rect.rows; ++i) {
    for (std::uint32_t j = 0; j < rect.cols; ++j) {
      if (i == 0 && j == 0) continue;
      change.projectionCells.push_back(ProjectionCell{change.sourceCellId, rect.start_row + i, rect.start_col + j, {}});
    }
  }
  return change;
}

std::optional<ReleasedProjection> release_projection(Mirror& mirror, SheetId sheet, CellId source) {
  const std::optional<ProjectionRect> rect = mirror.projection_of(source);
  if (!rect) return std::nullopt;
  mirror.remove_projection(source);
  mirror.clear_spill_area(sheet, rect->start_row, rect->start_col, rect->rows, rect->cols);
  return ReleasedProjection{projection_spill_cells(source, sheet, *rect)};
}

namespace {

// Releases the projection of another cell covering the position (its
// anchor is recalculated) and the cell's own projection, in that order.
struct OverlapRelease {
  std::optional<CellId> foreign_anchor;
  std::vector<ProjectionChange> changes;
};
OverlapRelease release_overlapped_projections(Mirror& mirror, SheetId sheet, std::uint32_t row, std::uint32_t col,
                                              CellId cell) {
  OverlapRelease out;
  if (const std::optional<ProjectionHit> hit = mirror.find_projection_at(sheet, row, col); hit && hit->anchor != cell) {
    if (std::optional<ReleasedProjection> released = release_projection(mirror, sheet, hit->anchor)) {
      out.foreign_anchor = hit->anchor;
      if (released->change) out.changes.push_back(std::move(*released->change));
    }
  }
  if (std::optional<ReleasedProjection> released = release_projection(mirror, sheet, cell))
    if (released->change) out.changes.push_back(std::move(*released->change));
  return out;
}

}  // namespace

void merge_change_lists(RecalcResult& result, std::vector<ProjectionChange> changes) {
  if (changes.empty()) return;
  absl::flat_hash_set<PositionKey> reported;
  for (const CellChange& c : result.changedCells)
    if (c.position) reported.emplace(c.sheetId, c.position->row, c.position->col);
  for (const ProjectionChange& p : result.projectionChanges)
    for (const ProjectionCell& cell : p.projectionCells)
      if (!cell.value.is_null()) reported.emplace(p.sheetId, cell.row, cell.col);
  for (ProjectionChange& change : changes) {
    std::erase_if(change.projectionCells, [&](const ProjectionCell& cell) {
      return reported.contains(PositionKey{change.sheetId, cell.row, cell.col});
    });
    if (!change.projectionCells.empty()) result.projectionChanges.push_back(std::move(change));
  }
}

// ---- the value path ----

std::expected<void, ComputeError> check_range_guards(const Mirror& mirror, std::span<const CellValueWrite> writes) {
  for (const CellValueWrite& w : writes) {
    if (const std::optional<ArrayAnchor> array = mirror.cell_at(w.sheet_id, w.row, w.col))
      return std::unexpected(refusal(w.sheet_id, w.row, w.col, array->position.row, array->position.col));
    if (const std::optional<SpillAnchor> spill = mirror.spill_anchor_for_cell(w.sheet_id, w.row, w.col))
      return std::unexpected(refusal(w.sheet_id, w.row, w.col, spill->row, spill->col));
    if (auto ok = refuse_data_table(mirror, w.sheet_id, w.row, w.col); !ok) return ok;
  }
  return {};
}

std::expected<RecalcResult, ComputeError> write_cell_values(StorageEngine& engine,
                                                            std::span<const CellValueWrite> writes,
                                                            bool skip_cycle_check, bool unchecked) {
  Mirror& mirror = engine.mirror();
  if (!unchecked) {
    if (auto ok = check_range_guards(mirror, writes); !ok) return std::unexpected(ok.error());
  }
  if (auto built = ensure_dependency_graph(engine); !built) return std::unexpected(built.error());

  std::vector<CellId> seeds;
  std::vector<ProjectionChange> changes;
  seeds.reserve(writes.size());
  for (const CellValueWrite& w : writes) {
    OverlapRelease released = release_overlapped_projections(mirror, w.sheet_id, w.row, w.col, w.cell_id);
    if (w.formula) {
      write_formula(engine, w.sheet_id, w.cell_id, w.row, w.col, formula_with_equals(*w.formula), skip_cycle_check);
    } else {
      store_value(mirror, w.sheet_id, w.cell_id, w.row, w.col, w.value);
      remove_formula_cell(engine, w.cell_id);
    }

    seeds.push_back(w.cell_id);
    if (released.foreign_anchor) seeds.push_back(*released.foreign_anchor);
    for (ProjectionChange& c : released.changes) changes.push_back(std::move(c));
  }

  std::expected<RecalcResult, ComputeError> result = recalc_after_edit(engine, seeds);
  if (!result) return result;
  merge_change_lists(*result, std::move(changes));
  return result;
}

// ---- the edit path ----

bool is_clearing_input(const EntryInput& input) {
  if (std::holds_alternative<entry_input::Clear>(input)) return true;
  const auto* v = std::get_if<entry_input::Value>(&input);
  return v != nullptr && v->value.is_null();
}

std::expected<void, ComputeError> check_partial_array_writes(const Mirror& mirror,
                                                             std::span<const CellEditRecord> edits) {
  // The array anchors and spill sources the batch clears, with the batch
  // position of the first edit that clears each.
  absl::flat_hash_map<CellId, std::size_t> cleared_anchors;
  absl::flat_hash_map<CellId, std::size_t> cleared_sources;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const CellEditRecord& e = edits[i];
    if (!is_clearing_input(e.input)) continue;
    if (const std::optional<ArrayAnchor> array = mirror.cell_at(e.sheet, e.row, e.col); array && array->anchor == e.cell)
      cleared_anchors.try_emplace(e.cell, i);
    if (mirror.projection_of(e.cell) && !mirror.is_array_formula_anchor(e.cell)) cleared_sources.try_emplace(e.cell, i);
  }
  auto cleared_before = [](const absl::flat_hash_map<CellId, std::size_t>& cleared, CellId cell, std::size_t i) {
    auto it = cleared.find(cell);
    return it != cleared.end() && it->second < i;
  };

  for (std::size_t i = 0; i < edits.size(); ++i) {
    const CellEditRecord& e = edits[i];
    const bool clearing = is_clearing_input(e.input);
    if (const std::optional<ArrayAnchor> array = mirror.cell_at(e.sheet, e.row, e.col)) {
      if (clearing && (array->anchor == e.cell || cleared_before(cleared_anchors, array->anchor, i))) continue;
      return std::unexpected(refusal(e.sheet, e.row, e.col, array->position.row, array->position.col));
    }
    if (const std::optional<SpillAnchor> spill = mirror.spill_anchor_for_cell(e.sheet, e.row, e.col)) {
      if (clearing && cleared_before(cleared_sources, spill->anchor, i)) continue;
      return std::unexpected(refusal(e.sheet, e.row, e.col, spill->row, spill->col));
    }
    if (auto ok = refuse_data_table(mirror, e.sheet, e.row, e.col); !ok) return ok;
  }
  return {};
}

std::expected<void, ComputeError> release_array_anchor(Mirror& mirror, SheetId sheet, CellId cell, std::uint32_t row,
                                                       std::uint32_t col, const EntryInput& input) {
  if (const std::optional<ArrayAnchor> array = mirror.cell_at(sheet, row, col)) {
    if (is_clearing_input(input) && array->anchor == cell) {
      mirror.release_array_anchor(cell);
      return {};
    }
    return std::unexpected(refusal(sheet, row, col, array->position.row, array->position.col));
  }
  if (const std::optional<SpillAnchor> spill = mirror.spill_anchor_for_cell(sheet, row, col))
    return std::unexpected(refusal(sheet, row, col, spill->row, spill->col));
  return refuse_data_table(mirror, sheet, row, col);
}

CellWriteEffects write_one_cell(StorageEngine& engine, SheetId sheet, std::uint32_t row, CellId cell,
                                std::uint32_t col, const EntryInput& input, bool skip_cycle_check,
                                const EntryParseOptions& options) {
  Mirror& mirror = engine.mirror();
  CellWriteEffects out;
  OverlapRelease released = release_overlapped_projections(mirror, sheet, row, col, cell);
  if (released.foreign_anchor) out.extra_seeds.push_back(*released.foreign_anchor);
  out.changes = std::move(released.changes);

  auto store_literal = [&](CellValue value) {
    store_value(mirror, sheet, cell, row, col, std::move(value));
    remove_formula_cell(engine, cell);
  };

  if (is_clearing_input(input)) {
    store_literal(CellValue());
    auto& blockers = engine.formulas().spill_blockers;
    if (auto it = blockers.find(cell); it != blockers.end()) {
      out.extra_seeds.push_back(it->second);
      blockers.erase(it);
    }
  } else if (const auto* literal = std::get_if<entry_input::Literal>(&input)) {
    store_literal(CellValue::from_text(literal->text));
  } else if (const auto* value = std::get_if<entry_input::Value>(&input)) {
    store_literal(value->value);
  } else {
    const std::string& typed = std::get<entry_input::Parse>(input).text;
    const std::string_view s = types::trim_white_space(typed);
    if (s.empty()) {
      store_literal(CellValue());
    } else if (options.category == formats::FormatCategory::Text) {
      store_literal(CellValue::from_text(typed));
    } else if (s.front() == '=') {
      write_formula(engine, sheet, cell, row, col, std::string(s), skip_cycle_check);
    } else if (s.front() == '\'') {
      store_literal(CellValue::from_text(s.substr(1)));
    } else {
      store_literal(stored_typed_value(formats::parse_typed_input(typed, options).value));
    }
  }
  return out;
}

std::expected<RecalcResult, ComputeError> write_cells_batch(StorageEngine& engine,
                                                            std::span<const CellEditRecord> edits) {
  Mirror& mirror = engine.mirror();
  if (auto ok = check_partial_array_writes(mirror, edits); !ok) return std::unexpected(ok.error());
  if (auto built = ensure_dependency_graph(engine); !built) return std::unexpected(built.error());
  const EntryParseOptions options;
  std::vector<CellId> seeds;
  std::vector<ProjectionChange> changes;
  seeds.reserve(edits.size());
  for (const CellEditRecord& e : edits) {
    if (auto ok = release_array_anchor(mirror, e.sheet, e.cell, e.row, e.col, e.input); !ok)
      return std::unexpected(ok.error());
    CellWriteEffects effects = write_one_cell(engine, e.sheet, e.row, e.cell, e.col, e.input, true, options);
    seeds.push_back(e.cell);
    seeds.insert(seeds.end(), effects.extra_seeds.begin(), effects.extra_seeds.end());
    for (ProjectionChange& c : effects.changes) changes.push_back(std::move(c));
  }
  std::expected<RecalcResult, ComputeError> result = recalc_after_edit(engine, seeds);
  if (!result) return result;
  merge_change_lists(*result, std::move(changes));
  return result;
}

// ---- edits of the computed side alone ----

EditAnswer answer_edit(StorageEngine& engine, RecalcResult record) {
  EditAnswer out;
  build_change_result(engine, record);
  out.mutation = MutationResult::from_recalc(std::move(record));
  out.viewportDeltas = build_viewport_change_result(engine);
  return out;
}

std::expected<EditAnswer, ComputeError> apply_changes(StorageEngine& engine, std::span<const CellEdit> edits,
                                                      bool skip_cycle_check) {
  if (auto built = ensure_dependency_graph(engine); !built) return std::unexpected(built.error());
  Mirror& mirror = engine.mirror();
  std::vector<CellId> touched;
  std::vector<ProjectionChange> changes;
  touched.reserve(edits.size());
  for (const CellEdit& e : edits) {
    const std::expected<types::U128, types::UuidError> sheet_raw = document::parse_hex_id(e.sheetId);
    if (!sheet_raw) return std::unexpected(ComputeError(sheet_raw.error()));
    const std::expected<types::U128, types::UuidError> cell_raw = document::parse_hex_id(e.cellId);
    if (!cell_raw) return std::unexpected(ComputeError(cell_raw.error()));
    const SheetId sheet(*sheet_raw);
    const CellId cell(*cell_raw);
    OverlapRelease released = release_overlapped_projections(mirror, sheet, e.row, e.col, cell);
    if (released.foreign_anchor) touched.push_back(*released.foreign_anchor);
    for (ProjectionChange& c : released.changes) changes.push_back(std::move(c));
    mirror.write_cell(sheet, cell, e.row, e.col, MirrorCell(e.value, e.identityFormula));
    if (e.formula) {
      set_cell_formula(engine, cell, sheet, *e.formula, skip_cycle_check);
    } else {
      remove_formula_cell(engine, cell);
    }
    touched.push_back(cell);
  }
  std::expected<RecalcResult, ComputeError> result = recalc_after_edit(engine, touched);
  if (!result) return std::unexpected(result.error());
  merge_change_lists(*result, std::move(changes));
  return answer_edit(engine, std::move(*result));
}

}  // namespace vek::engine
