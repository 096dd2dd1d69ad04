#include "vek/engine/batch_edit.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "fmt/format.h"
#include "vek/document/cell_properties.hpp"
#include "vek/document/cells.hpp"
#include "vek/document/format_resolution.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/workbook_settings.hpp"
#include "vek/engine/recalc_after_edit.hpp"
#include "vek/formats/format_detection.hpp"
#include "vek/types/enum_names.hpp"
#include "vek/types/grid_bounds.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {
namespace {

using CE = ComputeError;
using document::SmallHex;

CE sheet_not_found(SheetId sheet) { return CE::SheetNotFound{sheet.to_hex()}; }

// The largest UTF-8 character boundary not above `limit`.
std::size_t char_boundary_at_most(std::string_view text, std::size_t limit) {
  std::size_t n = std::min(limit, text.size());
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// The entries kept when the last write per position wins, and their cells,
// when all of them lie inside the grid.
template <class T, class CellOf>
std::expected<std::pair<std::vector<T>, std::vector<BatchCell>>, ComputeError> keep_batch(std::span<const T> all,
                                                                                          CellOf cell_of) {
  std::vector<BatchCell> cells;
  cells.reserve(all.size());
  for (const T& item : all) cells.push_back(cell_of(item));
  std::expected<std::vector<std::size_t>, ComputeError> kept = deduplicate_batch(cells);
  if (!kept) return std::unexpected(kept.error());
  std::vector<T> items;
  items.reserve(kept->size());
  std::vector<BatchCell> kept_cells;
  kept_cells.reserve(kept->size());
  for (std::size_t i : *kept) {
    items.push_back(all[i]);
    kept_cells.push_back(cells[i]);
  }
  if (auto ok = check_batch_bounds(kept_cells); !ok) return std::unexpected(ok.error());
  return std::pair{std::move(items), std::move(kept_cells)};
}

}  // namespace

// ---- placement ----

std::expected<std::vector<std::size_t>, ComputeError> deduplicate_batch(std::span<const BatchCell> cells) {
  absl::flat_hash_map<std::tuple<SheetId, std::uint32_t, std::uint32_t>, CellId> seen;
  seen.reserve(cells.size());
  std::vector<std::size_t> kept;
  kept.reserve(cells.size());
  for (std::size_t i = cells.size(); i-- > 0;) {
    const BatchCell& c = cells[i];
    auto [it, fresh] = seen.try_emplace(std::tuple{c.sheet, c.row, c.col}, c.cell);
    if (fresh) {
      kept.push_back(i);
    } else if (it->second != c.cell) {
      return std::unexpected(CE::InvalidInput{
          fmt::format("Duplicate coordinate ({}, {}) in batch write has conflicting CellIds", c.row, c.col)});
    }
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

std::expected<void, ComputeError> check_batch_bounds(std::span<const BatchCell> cells) {
  for (const BatchCell& c : cells) {
    if (c.row > types::kMaxRowIndex || c.col > types::kMaxColIndex)
      return std::unexpected(CE::InvalidInput{
          fmt::format("Cell position sheet={} row={} col={} exceeds sheet bounds rows={} cols={}", c.sheet.to_hex(),
                      c.row, c.col, types::kMaxRowIndex + 1, types::kMaxColIndex + 1)});
  }
  return {};
}

std::expected<void, ComputeError> grow_axis_identities(collab::WriteTxn& txn, const collab::MapRef& sheets,
                                                       document::GridIndexMap& grids,
                                                       std::span<const PlacedEntry> entries) {
  // The largest row and column of each touched sheet, in first-seen order.
  std::vector<std::pair<SheetId, std::pair<std::uint32_t, std::uint32_t>>> extents;
  absl::flat_hash_map<SheetId, std::size_t> slot;
  for (const PlacedEntry& e : entries) {
    auto [it, fresh] = slot.try_emplace(e.at.sheet, extents.size());
    if (fresh) {
      extents.push_back({e.at.sheet, {e.at.row, e.at.col}});
    } else {
      auto& [row, col] = extents[it->second].second;
      row = std::max(row, e.at.row);
      col = std::max(col, e.at.col);
    }
  }
  for (const auto& [sheet, extent] : extents) {
    const std::optional<collab::MapRef> sheet_map = document::get_sheet_map(txn, sheets, sheet);
    if (!sheet_map) return std::unexpected(sheet_not_found(sheet));
    bool compact = false;
    if (auto grid_map = document::get_map(txn, *sheet_map, document::key::kGridIndex))
      compact = grid_map->get(txn, document::key::kRowAxis).has_value() ||
                grid_map->get(txn, document::key::kColAxis).has_value();
    auto grid = grids.find(sheet);
    if (grid == grids.end()) return std::unexpected(sheet_not_found(sheet));
    if (auto ok = document::ensure_axis_ids(&grid->second, sheets, txn, sheet, extent.first, extent.second); !ok)
      return ok;
    if (compact) {
      if (auto ok = document::write_axis_identity(&grid->second, sheets, txn, sheet); !ok) return ok;
    }
  }
  return {};
}

std::expected<void, ComputeError> place_entries(collab::WriteTxn& txn, const collab::MapRef& sheets,
                                                document::GridIndexMap& grids, std::span<const PlacedEntry> entries) {
  // The sheet's maps, found once per run of entries of one sheet.
  std::optional<SheetId> current;
  std::optional<collab::MapRef> cells;
  std::string sheet_key;
  for (const PlacedEntry& e : entries) {
    auto grid = grids.find(e.at.sheet);
    if (grid == grids.end()) return std::unexpected(sheet_not_found(e.at.sheet));
    if (auto recorded = grid->second.insert_with_id(e.at.cell, e.at.row, e.at.col); !recorded)
      return std::unexpected(recorded.error());
    const std::optional<RowId> row_id = grid->second.rows.row_id_at(e.at.sheet, e.at.row);
    if (!row_id)
      return std::unexpected(
          CE::InvalidInput{fmt::format("Missing row identity after dimension growth for row {}", e.at.row)});
    const std::optional<ColId> col_id = grid->second.cols.col_id_at(e.at.sheet, e.at.col);
    if (!col_id)
      return std::unexpected(
          CE::InvalidInput{fmt::format("Missing column identity after dimension growth for col {}", e.at.col)});
    if (current != e.at.sheet) {
      current = e.at.sheet;
      cells = document::get_sheet_submap(txn, sheets, e.at.sheet, document::key::kCells);
      sheet_key = SmallHex::of(e.at.sheet).to_string();
    }
    const std::string cell_key = SmallHex::of(e.at.cell).to_string();
    if (cells) {
      document::insert_cell_entry(
          txn, *cells, cell_key,
          document::write_cell_entry(e.value, e.formula ? std::optional<std::string_view>(*e.formula) : std::nullopt));
    }
    document::write_grid_index_entry(txn, sheets, sheet_key, cell_key, SmallHex::of(*row_id).to_string(),
                                     SmallHex::of(*col_id).to_string());
  }
  return {};
}

void reset_value_metadata(collab::WriteTxn& txn, const document::WorkbookDoc& wb, SheetId sheet,
                          std::string_view cell_key) {
  std::optional<collab::MapRef> map =
      document::get_sheet_submap(txn, wb.sheets, sheet, document::key::kCellProperties);
  if (!map || !map->get(txn, cell_key)) return;
  std::optional<document::CellProperties> props = document::read_cell_properties_in(txn, wb, sheet, cell_key);
  if (!props) return;
  document::CellProperties p = *props;
  p.date_lexical_value.reset();
  p.formula_result_type.reset();
  p.has_empty_cached_value = false;
  p.formula_cache_provenance = {};
  p.sst_index.reset();
  p.original_value.reset();
  if (p == *props) return;
  if (p.empty()) {
    map->remove(txn, cell_key);
  } else {
    document::insert_entries_map(txn, *map, cell_key, document::cell_properties_to_doc_entries(p));
  }
}

// ---- the batch cell edit ----

std::string submitted_text(std::string_view typed, bool& truncated) {
  truncated = typed.size() > kMaxSubmittedTextBytes;
  if (!truncated) return std::string(typed);
  std::string out(typed.substr(0, char_boundary_at_most(typed, kSubmittedTextCutBytes)));
  out += "...";
  return out;
}

namespace {

// The number-format category of a typed edit's target: the cell's own
// format over its layers when a cell stands there, else the position's.
std::optional<formats::FormatCategory> target_category(const StorageEngine& engine, const CellEditRecord& e) {
  const types::GridIndex* grid = engine.grid_index(e.sheet);
  if (grid == nullptr) return std::nullopt;
  const document::WorkbookDoc& wb = engine.doc();
  document::CellFormat format;
  if (const std::optional<CellId> there = grid->cell_at(e.row, e.col)) {
    format = document::resolve_cell_format(wb, e.sheet, SmallHex::of(*there).to_string(), e.row, e.col, nullptr, grid,
                                           nullptr);
  } else {
    format = document::resolve_position_format(wb, e.sheet, e.row, e.col, grid, nullptr);
  }
  if (!format.number_format) return std::nullopt;
  return formats::classify_format_category(*format.number_format);
}

struct Converted {
  CellValue value;
  std::optional<std::string> formula;  // without "="
};

Converted convert_input(const CellEditRecord& e, const EntryParseOptions& options,
                        std::optional<formats::PreservedParseCategory>& preserved) {
  if (const auto* v = std::get_if<entry_input::Value>(&e.input)) return {v->value, std::nullopt};
  if (std::holds_alternative<entry_input::Clear>(e.input)) return {};
  if (const auto* l = std::get_if<entry_input::Literal>(&e.input)) return {CellValue::from_text(l->text), std::nullopt};
  const std::string& typed = std::get<entry_input::Parse>(e.input).text;
  const std::string_view s = types::trim_white_space(typed);
  if (s.empty()) return {};
  if (options.category == formats::FormatCategory::Text) return {CellValue::from_text(typed), std::nullopt};
  if (s.front() == '=') return {CellValue(), std::string(s.substr(1))};
  if (s.front() == '\'') return {CellValue::from_text(s.substr(1)), std::nullopt};
  formats::ParsedInput parsed = formats::parse_typed_input(typed, options);
  preserved = parsed.preserved;
  return {stored_typed_value(std::move(parsed.value)), std::nullopt};
}

// Growth, placement and the value markers of every entry, in one "user"
// transaction (committed also when placement fails part way).
std::expected<void, ComputeError> place_in_document(StorageEngine& engine, std::span<const PlacedEntry> entries) {
  const document::WorkbookDoc& wb = engine.doc();
  auto txn = wb.doc->write(document::kOriginUser);
  std::expected<void, ComputeError> placed = grow_axis_identities(txn, wb.sheets, engine.grid_indexes(), entries);
  if (placed) placed = place_entries(txn, wb.sheets, engine.grid_indexes(), entries);
  if (placed) {
    for (const PlacedEntry& e : entries) reset_value_metadata(txn, wb, e.at.sheet, SmallHex::of(e.at.cell).to_string());
  }
  txn.commit();
  return placed;
}

// Each changed cell without an old value takes the one recorded for it,
// each recorded value used once.
void fill_old_values(RecalcResult& result, absl::flat_hash_map<CellId, CellValue> old_values) {
  for (CellChange& change : result.changedCells) {
    if (old_values.empty()) break;
    if (change.oldValue) continue;
    const std::expected<types::U128, types::UuidError> id = types::parse_uuid(change.cellId);
    if (!id) continue;
    auto it = old_values.find(CellId(*id));
    if (it == old_values.end()) continue;
    change.oldValue = std::move(it->second);
    old_values.erase(it);
  }
}

}  // namespace

std::expected<EditAnswer, ComputeError> apply_cell_edit_batch(StorageEngine& engine,
                                                                       std::span<const CellEditRecord> all_edits,
                                                                       bool skip_cycle_check) {
  // 1. One edit per position, every position inside the grid.
  auto kept = keep_batch(all_edits, [](const CellEditRecord& e) { return BatchCell{e.sheet, e.cell, e.row, e.col}; });
  if (!kept) return std::unexpected(kept.error());
  auto& [edits, cells] = *kept;

  // 2. No part of an array changes.
  Mirror& mirror = engine.mirror();
  if (auto ok = check_partial_array_writes(mirror, edits); !ok) return std::unexpected(ok.error());

  // 3-4. The parse options of each typed edit.
  const document::WorkbookSettings settings = document::read_workbook_settings(engine.doc());
  EntryParseOptions base;
  base.locale = settings.culture;
  base.policy = settings.automatic_conversion_policy;
  base.date1904 = settings.date1904;
  std::vector<EntryParseOptions> options(edits.size(), base);
  for (std::size_t i = 0; i < edits.size(); ++i)
    if (std::holds_alternative<entry_input::Parse>(edits[i].input)) options[i].category = target_category(engine, edits[i]);

  // 5. What each edit stores, and the inputs the policy kept as text.
  std::vector<PlacedEntry> entries;
  entries.reserve(edits.size());
  std::vector<PreservedParseOutcome> preserved;
  std::uint64_t total_preserved = 0;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const CellEditRecord& e = edits[i];
    std::optional<formats::PreservedParseCategory> kept_as_text;
    Converted c = convert_input(e, options[i], kept_as_text);
    if (kept_as_text) {
      ++total_preserved;
      if (preserved.size() < kMaxPreservedOutcomes) {
        PreservedParseOutcome o;
        o.sheetId = e.sheet.to_hex();
        o.cellId = e.cell.to_hex();
        o.row = e.row;
        o.col = e.col;
        o.submittedText = submitted_text(std::get<entry_input::Parse>(e.input).text, o.truncated);
        o.category = *kept_as_text;
        preserved.push_back(std::move(o));
      }
    }
    entries.push_back(PlacedEntry{cells[i], std::move(c.value), std::move(c.formula)});
  }

  // 6-7. Growth, placement and the value markers, in one "user" transaction.
  if (auto placed = place_in_document(engine, entries); !placed) return std::unexpected(placed.error());

  // 8. The old values, and the literal values into the mirror.
  absl::flat_hash_map<CellId, CellValue> old_values;
  old_values.reserve(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const CellEditRecord& e = edits[i];
    const CellValue* before = mirror.get_value_by_cell_id(e.cell);
    old_values.insert_or_assign(e.cell, before == nullptr ? CellValue() : *before);
    if (!entries[i].formula) mirror.write_cell(e.sheet, e.cell, e.row, e.col, MirrorCell(entries[i].value));
  }

  // 9-11. The computed side, then one recalculation.
  if (auto built = ensure_dependency_graph(engine); !built) return std::unexpected(built.error());
  std::vector<CellId> seeds;
  std::vector<ProjectionChange> changes;
  seeds.reserve(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const CellEditRecord& e = edits[i];
    if (auto ok = release_array_anchor(mirror, e.sheet, e.cell, e.row, e.col, e.input); !ok)
      return std::unexpected(ok.error());
    // A typed input already read to a value is written as that value (the
    // same outcome without a second parse).
    const bool read = std::holds_alternative<entry_input::Parse>(e.input) && !entries[i].formula &&
                      !entries[i].value.is_null();
    CellWriteEffects effects =
        write_one_cell(engine, e.sheet, e.row, e.cell, e.col, read ? EntryInput(entry_input::Value{entries[i].value}) : e.input,
                       skip_cycle_check, options[i]);
    seeds.push_back(e.cell);
    seeds.insert(seeds.end(), effects.extra_seeds.begin(), effects.extra_seeds.end());
    for (ProjectionChange& c : effects.changes) changes.push_back(std::move(c));
  }
  std::expected<RecalcResult, ComputeError> recalc = recalc_after_edit(engine, seeds);
  if (!recalc) return std::unexpected(recalc.error());
  merge_change_lists(*recalc, std::move(changes));

  // 12. Each recorded old value goes to the first change of its cell.
  fill_old_values(*recalc, std::move(old_values));

  // 13. The report of preserved inputs: cut texts counted as cut.
  if (total_preserved > 0) {
    PreservedParseSummary s;
    s.totalPreserved = total_preserved;
    s.emittedCount = preserved.size();
    s.omittedCount = total_preserved - preserved.size();
    s.outcomeEntriesTruncated = total_preserved > kMaxPreservedOutcomes;
    s.submittedTextTruncatedCount =
        static_cast<std::uint64_t>(std::count_if(preserved.begin(), preserved.end(), [](const auto& o) { return o.truncated; }));
    recalc->policyPreservedParseSummary = s;
    recalc->policyPreservedParseOutcomes = std::move(preserved);
  }
  return answer_edit(engine, std::move(*recalc));
}

// ---- writes by position and literal batches ----

std::optional<CellId> cell_id_at_position(StorageEngine& engine, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  auto grid = engine.grid_indexes().find(sheet);
  if (grid == engine.grid_indexes().end()) return std::nullopt;
  if (std::optional<CellId> there = grid->second.cell_at(row, col)) return there;
  document::register_cell_in_grid(&engine.mirror(), sheet, grid->second, row, col);
  return grid->second.cell_at(row, col);
}

std::expected<EditAnswer, ComputeError> set_cells_by_position(StorageEngine& engine,
                                                                       std::span<const PositionedInput> inputs,
                                                                       bool skip_cycle_check) {
  // The last input per position wins.
  absl::flat_hash_set<std::tuple<SheetId, std::uint32_t, std::uint32_t>> seen;
  std::vector<const PositionedInput*> kept;
  for (std::size_t i = inputs.size(); i-- > 0;)
    if (seen.insert({inputs[i].sheet, inputs[i].row, inputs[i].col}).second) kept.push_back(&inputs[i]);
  std::reverse(kept.begin(), kept.end());
  std::vector<BatchCell> cells;
  cells.reserve(kept.size());
  for (const PositionedInput* p : kept) cells.push_back(BatchCell{p->sheet, CellId{}, p->row, p->col});
  if (auto ok = check_batch_bounds(cells); !ok) return std::unexpected(ok.error());

  std::vector<CellEditRecord> edits;
  edits.reserve(kept.size());
  for (const PositionedInput* p : kept) {
    std::optional<CellId> id = cell_id_at_position(engine, p->sheet, p->row, p->col);
    if (!id) {
      // Nothing stands there to clear.
      if (is_clearing_input(p->input)) continue;
      id = engine.allocator().allocate();
    }
    edits.push_back(CellEditRecord{p->sheet, *id, p->row, p->col, p->input});
  }
  if (edits.empty()) return EditAnswer{};
  if (auto ok = check_partial_array_writes(engine.mirror(), edits); !ok) return std::unexpected(ok.error());
  return apply_cell_edit_batch(engine, edits, skip_cycle_check);
}

std::expected<RecalcResult, ComputeError> apply_literal_value_batch(StorageEngine& engine,
                                                                    std::span<const CellValueWrite> all_writes,
                                                                    bool skip_cycle_check) {
  auto kept = keep_batch(all_writes,
                         [](const CellValueWrite& w) { return BatchCell{w.sheet_id, w.cell_id, w.row, w.col}; });
  if (!kept) return std::unexpected(kept.error());
  auto& [writes, cells] = *kept;
  Mirror& mirror = engine.mirror();
  if (auto ok = check_range_guards(mirror, writes); !ok) return std::unexpected(ok.error());

  std::vector<PlacedEntry> entries;
  entries.reserve(writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) entries.push_back(PlacedEntry{cells[i], writes[i].value, writes[i].formula});
  if (auto placed = place_in_document(engine, entries); !placed) return std::unexpected(placed.error());

  absl::flat_hash_map<CellId, CellValue> old_values;
  old_values.reserve(writes.size());
  for (const CellValueWrite& w : writes) {
    const CellValue* before = mirror.get_value_by_cell_id(w.cell_id);
    old_values.insert_or_assign(w.cell_id, before == nullptr ? CellValue() : *before);
    if (!w.formula) mirror.write_cell(w.sheet_id, w.cell_id, w.row, w.col, MirrorCell(w.value));
  }
  // The guards ran before anything was written.
  std::expected<RecalcResult, ComputeError> result = write_cell_values(engine, writes, skip_cycle_check, true);
  if (!result) return result;
  fill_old_values(*result, std::move(old_values));
  return result;
}

}  // namespace vek::engine
