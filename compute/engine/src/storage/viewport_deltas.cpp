// The viewport delta batch of an edit: for every registered viewport of the
// changed sheets its key and the changed cells inside it, with the palette
// entries they added and the sheet's conditional-format colours.
#include "vek/engine/viewport_deltas.hpp"

#include <utility>

#include "absl/container/flat_hash_set.h"
#include "answer_formats.hpp"
#include "style_palettes.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/sheet_lookups.hpp"
#include "vek/engine/change_results.hpp"
#include "vek/engine/viewport_cells.hpp"
#include "vek/wire/change_payload.hpp"
#include "vek/wire/delta_batch.hpp"
#include "vek/wire/viewport_cell.hpp"

namespace vek::engine {

namespace {

const std::vector<std::uint8_t> kEmptyBatch = {0, 0};

// The changes as the payload encoder reads them (once per batch).
wire::ChangeSet change_set_of(const RecalcResult& record) {
  wire::ChangeSet set;
  set.cells.reserve(record.changedCells.size());
  for (const ChangedCell& c : record.changedCells) {
    set.cells.push_back({c.sheetId, c.position, c.value, c.displayText, c.formatIdx, c.extraFlags});
  }
  for (const ProjectionChange& p : record.projectionChanges) {
    wire::ProjectedGroup g;
    g.sheet_key = p.sheetId;
    g.group_flag = p.isCse;
    g.cells.reserve(p.projectionCells.size());
    for (const ProjectionCell& cell : p.projectionCells) g.cells.push_back({cell.value, cell.row, cell.col});
    set.projected.push_back(std::move(g));
  }
  return set;
}

struct PaletteDeltaBytes {
  std::vector<std::uint8_t> bytes;
  std::uint16_t first_index = 0;
};

// Step 4 of the one-sheet path: palette indexes of the sheet's changed cells
// without one; the entries this added, encoded, when there are any.
std::optional<PaletteDeltaBytes> intern_changed_formats(StorageEngine& engine, RecalcResult& record, SheetId sheet,
                                                        bool by_canonical_text) {
  ResolvedFormats& formats = engine.pending_answer().formats;
  StylePaletteMap::Borrow borrow = engine.style_palettes().borrow();
  wire::StylePalette& palette = borrow.of(sheet);
  const std::size_t before = palette.size();
  const std::string sheet_text = sheet.to_hex();
  SheetIdReader sheets;
  for (ChangedCell& c : record.changedCells) {
    if (c.formatIdx || !c.position) continue;
    if (by_canonical_text) {
      if (c.sheetId != sheet_text) continue;
    } else {
      const auto s = sheets.read(c.sheetId);
      if (!s || *s != sheet) continue;
    }
    if (!read_cell_id_text(c.cellId)) continue;
    const document::CellFormat& format = formats.at(engine, sheet, c.position->row, c.position->col);
    c.formatIdx = palette.intern(format).value_or(0);
  }
  if (palette.size() == before) return std::nullopt;
  const auto added = palette.entries().subspan(before);
  const auto first = static_cast<std::uint16_t>(before);
  return PaletteDeltaBytes{wire::encode_style_palette(added, first), first};
}

// The entries of the sheet's viewports, appended to `out` (viewports whose
// key the batch cannot carry are left out, as is any entry past the last the
// batch can count).
void append_viewport_entries(const StorageEngine& engine, const wire::ChangeSet& changes, SheetId sheet,
                             const std::optional<PaletteDeltaBytes>& palette,
                             std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& out) {
  const std::string sheet_text = sheet.to_hex();
  const std::optional<wire::ColourOverrideMap> overrides = cf_colour_overrides(engine, sheet);
  std::optional<wire::PaletteDelta> delta;
  if (palette) delta = wire::PaletteDelta{palette->bytes, palette->first_index};
  for (const auto& [key, viewport] : registered_viewports_for_sheet(engine.viewports(), sheet)) {
    if (key.size() > wire::kMaxViewportKeyBytes || out.size() >= wire::kMaxBatchEntries) continue;
    const wire::ViewportBounds bounds{viewport.start_row, viewport.start_col, viewport.end_row, viewport.end_col};
    out.emplace_back(key, wire::build_viewport_cell_entries(changes, sheet_text, bounds, delta,
                                                            overrides ? &*overrides : nullptr));
  }
}

std::vector<std::uint8_t> encode_entries(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
  std::vector<wire::ViewportDelta> deltas;
  deltas.reserve(entries.size());
  for (const auto& [key, payload] : entries) deltas.push_back({key, payload});
  return wire::encode_viewport_deltas(deltas);
}

}  // namespace

std::vector<std::pair<std::string, RegisteredViewport>> registered_viewports_for_sheet(const ViewportRegistry& registry,
                                                                                      SheetId sheet) {
  return registry.entries_of(sheet);
}

std::optional<wire::ColourOverrideMap> cf_colour_overrides(const StorageEngine& engine, SheetId sheet) {
  const std::vector<cf::CfCellResult> results = engine.cf_results().sheet_results(sheet);
  wire::ColourOverrideMap out;
  for (const cf::CfCellResult& r : results) {
    const cf::CfRenderStyle* style = r.style ? &*r.style : nullptr;
    if (!r.color_scale && style == nullptr) continue;
    std::uint32_t fill = 0;
    if (r.color_scale) {
      fill = wire::colour_word(cf::rgba_of(*r.color_scale));
    } else if (style->background_color) {
      fill = wire::colour_word(*style->background_color);
    }
    const std::uint32_t font = style != nullptr && style->font_color ? wire::colour_word(*style->font_color) : 0;
    if (fill == 0 && font == 0) continue;
    out.insert_or_assign(GridPosition{r.row, r.col}, (std::uint64_t{font} << 32) | fill);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

void mark_cell_flags(const StorageEngine& engine, std::span<ChangedCell> cells) {
  const document::WorkbookDoc& wb = engine.doc();
  const Mirror& mirror = engine.mirror();
  absl::flat_hash_map<SheetId, absl::flat_hash_set<CellId>> commented;
  SheetIdReader sheets;
  for (ChangedCell& c : cells) {
    if (!c.position) continue;
    const auto sheet = sheets.read(c.sheetId);
    const auto cell = read_cell_id_text(c.cellId);
    if (!sheet || !cell) continue;
    const std::uint32_t row = c.position->row;
    const std::uint32_t col = c.position->col;
    if (engine.formula_text_for_cell(*cell) || mirror.find_cell_record(*cell) != nullptr ||
        mirror.find_projection_at(*sheet, row, col)) {
      c.extraFlags |= wire::cell_flag::kFormula;
    }
    auto notes = commented.find(*sheet);
    if (notes == commented.end()) {
      absl::flat_hash_set<CellId> ids;
      for (const std::string& ref : document::commented_cell_refs(wb, *sheet)) {
        if (auto id = document::parse_hex_key(ref)) ids.insert(CellId(*id));
      }
      notes = commented.emplace(*sheet, std::move(ids)).first;
    }
    if (notes->second.contains(*cell)) c.extraFlags |= wire::cell_flag::kComment;
    if (document::has_sparkline_at(wb, *sheet, row, col)) c.extraFlags |= wire::cell_flag::kSparkline;
    if (engine.grid_index(*sheet) != nullptr && cell_hyperlink_at(engine, *sheet, row, col)) {
      c.extraFlags |= wire::cell_flag::kHyperlink;
    }
  }
}

std::vector<std::uint8_t> build_sheet_viewport_deltas(StorageEngine& engine, RecalcResult& record, SheetId sheet) {
  if (engine.cf_results().has_sheet(sheet) && !record.changedCells.empty()) {
    evaluate_sheet_conditional_formats(engine, engine.mirror(), sheet);
  }
  fill_display_texts(engine, record, engine.pending_answer().formats);
  mark_cell_flags(engine, record.changedCells);
  const std::optional<PaletteDeltaBytes> palette = intern_changed_formats(engine, record, sheet, false);
  const wire::ChangeSet changes = change_set_of(record);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
  append_viewport_entries(engine, changes, sheet, palette, entries);
  return encode_entries(entries);
}

std::vector<std::uint8_t> build_viewport_change_result(StorageEngine& engine) {
  std::optional<RecalcResult> pending = engine.take_pending_changes();
  if (!pending) {
    engine.pending_answer().clear();
    return kEmptyBatch;
  }
  RecalcResult& record = *pending;
  const Mirror& mirror = engine.mirror();
  // The positions the completion of the record found, then those changed since.
  CfChangedCells cf_changed = std::move(engine.pending_answer().cf_changed);
  for (auto& [sheet, positions] : gather_cf_changed_cells(engine, record)) {
    std::vector<GridPosition>& known = cf_changed[sheet];
    const absl::flat_hash_set<GridPosition> seen(known.begin(), known.end());
    for (const GridPosition& pos : positions) {
      if (!seen.contains(pos)) known.push_back(pos);
    }
  }
  for (const auto& [sheet, positions] : cf_changed) {
    const types::GridIndex* grid = engine.grid_index(sheet);
    for (const GridPosition& pos : positions) {
      ChangedCell c;
      if (grid != nullptr) {
        if (auto id = grid->cell_at(pos.row, pos.col)) c.cellId = id->to_hex();
      }
      c.sheetId = sheet.to_hex();
      c.position = pos;
      const CellValue* value = mirror.get_value_at(sheet, pos.row, pos.col);
      c.value = value != nullptr ? *value : CellValue::null();
      record.changedCells.push_back(std::move(c));
    }
  }

  std::vector<SheetId> sheets;
  absl::flat_hash_set<SheetId> seen;
  SheetIdReader reader;
  for (const ChangedCell& c : record.changedCells) {
    if (auto s = reader.read(c.sheetId); s && seen.insert(*s).second) sheets.push_back(*s);
  }
  for (const ProjectionChange& p : record.projectionChanges) {
    if (auto s = reader.read(p.sheetId); s && seen.insert(*s).second) sheets.push_back(*s);
  }

  std::vector<std::uint8_t> batch;
  if (sheets.empty()) {
    batch = kEmptyBatch;
  } else if (sheets.size() == 1) {
    // The one-sheet path gives the display texts itself.
    batch = build_sheet_viewport_deltas(engine, record, sheets.front());
  } else {
    fill_display_texts(engine, record, engine.pending_answer().formats);
    absl::flat_hash_map<SheetId, PaletteDeltaBytes> palettes;
    for (const SheetId sheet : sheets) {
      if (auto delta = intern_changed_formats(engine, record, sheet, true)) palettes.emplace(sheet, std::move(*delta));
    }
    const wire::ChangeSet changes = change_set_of(record);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    for (const SheetId sheet : sheets) {
      const auto palette = palettes.find(sheet);
      append_viewport_entries(engine, changes, sheet,
                              palette == palettes.end() ? std::nullopt : std::optional(palette->second), entries);
    }
    batch = encode_entries(entries);
  }
  engine.pending_answer().clear();
  return batch;
}

}  // namespace vek::engine
