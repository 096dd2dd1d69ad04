#include "vek/document/snapshot_build.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "id_texts.hpp"
#include "vek/document/cell_properties.hpp"
#include "vek/document/cells.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/types/grid_bounds.hpp"
#include "vek/types/memory_failure.hpp"

namespace vek::document {

using collab::InEntry;
using collab::InValue;

namespace {

// Data-table region entry keys.
constexpr std::string_view kSheet = "sheet";
constexpr std::string_view kStartRow = "startRow";
constexpr std::string_view kStartCol = "startCol";
constexpr std::string_view kEndRow = "endRow";
constexpr std::string_view kEndCol = "endCol";
constexpr std::string_view kRowInputRef = "rowInputRef";
constexpr std::string_view kColInputRef = "colInputRef";
constexpr std::string_view kOoxmlR1 = "ooxmlR1";
constexpr std::string_view kOoxmlR2 = "ooxmlR2";
constexpr std::string_view kOoxmlAca = "ooxmlAca";
constexpr std::string_view kOoxmlCa = "ooxmlCa";
constexpr std::string_view kOoxmlBx = "ooxmlBx";
constexpr std::string_view kOoxmlDt2d = "ooxmlDt2d";
constexpr std::string_view kOoxmlDtr = "ooxmlDtr";
constexpr std::string_view kOoxmlDel1 = "ooxmlDel1";
constexpr std::string_view kOoxmlDel2 = "ooxmlDel2";
constexpr std::string_view kImportedStyleIndex = "xi";

// A sheet of the snapshot, read and checked before anything is written.
// Every row and column of the declared size has its generated id, but only
// the ids up to the last row and column in use are stored: those of cells
// placed in the grid index and those the snapshot's identity formulas and
// ranges name. Positions beyond the stored order get ids when first used,
// as every edit's do.
struct PreparedSheet {
  SmallHex key;
  std::uint64_t first_row_id = 0;   // the generated id of row 0
  std::uint64_t first_col_id = 0;   // the generated id of column 0
  std::uint32_t stored_rows = 0;    // row ids stored in `rowOrder`
  std::uint32_t stored_cols = 0;    // column ids stored in `colOrder`
  std::vector<SmallHex> cell_keys;  // parallel to the snapshot's cells
};

// Calls `fn` with every row and column id that an identity formula's
// references name.
template <class Fn>
void for_each_axis_id(const types::IdentityRef& ref, Fn&& fn) {
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, types::IdentityRectRangeRef>) {
          for (U128 v : {r.start_row_id.value(), r.end_row_id.value(), r.start_col_id.value(), r.end_col_id.value()})
            fn(v);
        } else if constexpr (std::is_same_v<R, types::IdentityFullRowRef>) {
          fn(r.row_id.value());
        } else if constexpr (std::is_same_v<R, types::IdentityRowRangeRef>) {
          fn(r.start_row_id.value());
          fn(r.end_row_id.value());
        } else if constexpr (std::is_same_v<R, types::IdentityFullColRef>) {
          fn(r.col_id.value());
        } else if constexpr (std::is_same_v<R, types::IdentityColRangeRef>) {
          fn(r.start_col_id.value());
          fn(r.end_col_id.value());
        }
      },
      ref);
}

// The same for the row and column ids a stored range names.
template <class Fn>
void for_each_axis_id(const RangeData& range, Fn&& fn) {
  if (const auto* e = std::get_if<range_anchor::Elastic>(&range.anchor)) {
    for (U128 v : {e->start_row.value(), e->end_row.value(), e->start_col.value(), e->end_col.value()}) fn(v);
  } else if (const auto* st = std::get_if<range_anchor::Strict>(&range.anchor)) {
    for (const RowId& r : st->row_ids) fn(r.value());
    for (const ColId& c : st->col_ids) fn(c.value());
  }
  for (const std::optional<AxisIdentityRef>* axis : {&range.row_axis, &range.col_axis}) {
    if (!*axis) continue;
    if (const auto* ids = std::get_if<std::vector<AxisId>>(&**axis)) {
      for (const AxisId& a : *ids) fn(a.value());
    }
  }
  for (const RowId& r : range.row_ids) fn(r.value());
  for (const ColId& c : range.col_ids) fn(c.value());
}

// Raises the stored extent of the sheet whose generated ids hold `id` (any
// other id changes nothing) so that the id is stored. `end` is the first id
// not generated.
void keep_generated_id(std::vector<PreparedSheet>& sheets, std::uint64_t end, U128 id) {
  if (id == 0 || id >= end) return;
  const std::uint64_t v = static_cast<std::uint64_t>(id);
  auto it = std::upper_bound(sheets.begin(), sheets.end(), v,
                             [](std::uint64_t x, const PreparedSheet& p) { return x < p.first_row_id; });
  if (it == sheets.begin()) return;
  PreparedSheet& p = *std::prev(it);
  if (v < p.first_col_id) {
    p.stored_rows = std::max(p.stored_rows, static_cast<std::uint32_t>(v - p.first_row_id + 1));
  } else {
    p.stored_cols = std::max(p.stored_cols, static_cast<std::uint32_t>(v - p.first_col_id + 1));
  }
}

// Reads every sheet and cell id and checks sizes and positions against the
// grid: a refused snapshot writes nothing. Also hands out the generated row
// and column ids: one counter from 1 across the sheets, rows before columns.
std::expected<std::vector<PreparedSheet>, types::ComputeError> prepare(const WorkbookSnapshot& snapshot) {
  std::vector<PreparedSheet> out;
  out.reserve(snapshot.sheets.size());
  std::set<SheetId> seen;  // a failed allocation leaves it intact
  std::uint64_t counter = 1;
  for (const SheetSnapshot& sheet : snapshot.sheets) {
    auto id = parse_hex_id(sheet.id);
    if (!id) return std::unexpected(types::ComputeError(id.error()));
    const SheetId sheet_id{*id};
    if (!seen.insert(sheet_id).second) {
      return std::unexpected(types::ComputeError::InvalidInput{
          fmt::format("Sheet id {} appears more than once in the snapshot", sheet_id.to_hex())});
    }
    if (sheet.rows > types::kGridRows || sheet.cols > types::kGridCols) {
      return std::unexpected(types::sheet_size_out_of_bounds(sheet_id, sheet.rows, sheet.cols));
    }
    PreparedSheet& p = out.emplace_back(PreparedSheet{SmallHex::from_u128(*id), counter, counter + sheet.rows, {}});
    counter += std::uint64_t{sheet.rows} + sheet.cols;
    p.cell_keys.reserve(sheet.cells.size());
    for (const CellData& cell : sheet.cells) {
      auto cid = parse_hex_id(cell.cell_id);
      if (!cid) return std::unexpected(types::ComputeError(cid.error()));
      if (cell.row > types::kMaxRowIndex || cell.col > types::kMaxColIndex) {
        return std::unexpected(types::cell_position_out_of_bounds(sheet_id, cell.row, cell.col));
      }
      p.cell_keys.push_back(SmallHex::from_u128(*cid));
      if (cell.row < sheet.rows && cell.col < sheet.cols) {
        p.stored_rows = std::max(p.stored_rows, cell.row + 1);
        p.stored_cols = std::max(p.stored_cols, cell.col + 1);
      }
    }
  }
  const auto keep = [&](U128 id) { keep_generated_id(out, counter, id); };
  for (const SheetSnapshot& sheet : snapshot.sheets) {
    for (const CellData& cell : sheet.cells) {
      if (!cell.identity_formula) continue;
      for (const types::IdentityRef& ref : cell.identity_formula->refs) for_each_axis_id(ref, keep);
    }
    for (const RangeData& range : sheet.ranges) for_each_axis_id(range, keep);
  }
  return out;
}

// Stores a new array under `k` holding the texts of `count` consecutive
// generated ids from `first`.
void write_generated_order(collab::WriteTxn& txn, collab::MapRef sheet, std::string_view k, std::uint64_t first,
                           std::uint32_t count) {
  insert_id_texts(txn, sheet.insert_array(txn, k), 0, count,
                  [&](std::uint32_t i) { return std::optional<U128>(first + i); });
}

void write_cells(collab::WriteTxn& txn, collab::MapRef sheet_map, const SheetSnapshot& sheet,
                 const PreparedSheet& prepared) {
  collab::MapRef grid = sheet_map.insert_map(txn, key::kGridIndex);
  collab::MapRef pos_to_id = grid.insert_map(txn, key::kPosToId);
  collab::MapRef id_to_pos = grid.insert_map(txn, key::kIdToPos);
  collab::MapRef cells = sheet_map.insert_map(txn, key::kCells);
  std::string pos_key;
  std::string refs_text;
  for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
    const CellData& cell = sheet.cells[i];
    const std::string_view cell_key = prepared.cell_keys[i].view();
    const DocValue value = cell_value_to_doc_value(cell.value);
    std::array<InEntry, 7> entries;
    std::size_t n = 0;
    entries[n++] = InEntry{key::kValue, value.in()};
    if (cell.formula) entries[n++] = InEntry{key::kFormula, InValue::text(*cell.formula)};
    if (const auto& identity = cell.identity_formula) {
      refs_text = identity_refs_to_json(identity->refs);
      entries[n++] = InEntry{key::kFormulaTemplate, InValue::text(identity->template_text)};
      entries[n++] = InEntry{key::kFormulaRefs, InValue::text(refs_text)};
      if (identity->is_dynamic_array) entries[n++] = InEntry{key::kFormulaDynamicArray, InValue::boolean(true)};
      if (identity->is_volatile) entries[n++] = InEntry{key::kFormulaVolatile, InValue::boolean(true)};
      if (identity->is_aggregate) entries[n++] = InEntry{key::kFormulaAggregate, InValue::boolean(true)};
    }
    cells.insert(txn, cell_key, InValue::map(std::span(entries.data(), n)));
    // A cell outside the sheet's declared size (but inside the grid) is
    // stored without a place in the grid index.
    if (cell.row < sheet.rows && cell.col < sheet.cols) {
      pos_key.clear();
      pos_key.append(SmallHex::from_u128(prepared.first_row_id + cell.row).view());
      pos_key.push_back(':');
      pos_key.append(SmallHex::from_u128(prepared.first_col_id + cell.col).view());
      pos_to_id.insert(txn, pos_key, InValue::text(cell_key));
      id_to_pos.insert(txn, cell_key, InValue::text(pos_key));
    }
  }
}

// The key of a data-table region's entry in `dataTableRegions`.
std::string region_key(const DataTableRegionDef& r) {
  return fmt::format("{}:{}:{}:{}:{}", r.sheet, r.start_row, r.start_col, r.end_row, r.end_col);
}

}  // namespace

void write_data_table_regions(collab::WriteTxn& txn, collab::MapRef workbook,
                              std::span<const DataTableRegionDef> regions) {
  if (regions.empty()) return;
  collab::MapRef map = doc_get_or_create_map(txn, workbook, key::kDataTableRegions);
  for (const DataTableRegionDef& r : regions) {
    std::vector<DocEntry> entries = {
        {kSheet, DocValue::text(r.sheet)},
        {kStartRow, DocValue::number(r.start_row)},
        {kStartCol, DocValue::number(r.start_col)},
        {kEndRow, DocValue::number(r.end_row)},
        {kEndCol, DocValue::number(r.end_col)},
    };
    if (r.row_input_ref) entries.push_back({kRowInputRef, DocValue::text(write_cell_ref_json(*r.row_input_ref))});
    if (r.col_input_ref) entries.push_back({kColInputRef, DocValue::text(write_cell_ref_json(*r.col_input_ref))});
    if (const auto& f = r.ooxml_flags) {
      if (f->r1) entries.push_back({kOoxmlR1, DocValue::text(*f->r1)});
      if (f->r2) entries.push_back({kOoxmlR2, DocValue::text(*f->r2)});
      entries.push_back({kOoxmlAca, DocValue::boolean(f->aca)});
      entries.push_back({kOoxmlCa, DocValue::boolean(f->ca)});
      entries.push_back({kOoxmlBx, DocValue::boolean(f->bx)});
      entries.push_back({kOoxmlDt2d, DocValue::boolean(f->dt2d)});
      entries.push_back({kOoxmlDtr, DocValue::boolean(f->dtr)});
      entries.push_back({kOoxmlDel1, DocValue::boolean(f->del1)});
      entries.push_back({kOoxmlDel2, DocValue::boolean(f->del2)});
    }
    insert_entries_map(txn, map, region_key(r), entries);
  }
}

void write_imported_cell_styles(collab::WriteTxn& txn, collab::MapRef cell_properties,
                                std::span<const std::string_view> cell_keys,
                                std::span<const std::pair<std::uint32_t, std::uint32_t>> cell_styles,
                                std::span<const CellFormat> palette) {
  for (const auto& [cell, style] : cell_styles) {
    if (style >= palette.size() || cell >= cell_keys.size()) continue;
    std::vector<DocEntry> entries = cell_format_to_doc_entries(palette[style]);
    entries.push_back({kImportedStyleIndex, DocValue::number(style)});
    insert_entries_map(txn, cell_properties, cell_keys[cell], entries);
  }
}

namespace {

// What the document held before the build, so that a build failing part way
// can take out again what it wrote.
struct BeforeBuild {
  std::optional<std::uint32_t> sheet_order_len;  // none: no `sheetOrder` array
  bool had_regions = false;
  std::vector<std::string> new_region_keys;  // region entries the build adds
  bool had_schema_version = false;
};

BeforeBuild look_before(const collab::Txn& txn, const WorkbookDoc& wb, const WorkbookSnapshot& snapshot) {
  BeforeBuild before;
  if (auto order = wb.workbook.get(txn, key::kSheetOrder); order && order->kind() == collab::ValueKind::Array) {
    before.sheet_order_len = order->as_array().length(txn);
  }
  auto regions = get_map(txn, wb.workbook, key::kDataTableRegions);
  before.had_regions = regions.has_value();
  for (const DataTableRegionDef& r : snapshot.data_table_regions) {
    std::string k = region_key(r);
    if (!regions || !regions->contains(txn, k)) before.new_region_keys.push_back(std::move(k));
  }
  before.had_schema_version = wb.workbook.contains(txn, key::kSchemaVersion);
  return before;
}

// Takes out what the build wrote: the sheets it stored (the first
// `sheets_written`), the keys it appended to `sheetOrder`, the region entries
// and `schemaVersion` it added, and the maps it created for them.
void roll_back(collab::WriteTxn& txn, const WorkbookDoc& wb, const BeforeBuild& before,
               std::span<const PreparedSheet> prepared, std::size_t sheets_written) {
  collab::MapRef sheets = wb.sheets;
  collab::MapRef workbook = wb.workbook;
  for (std::size_t s = 0; s < sheets_written && s < prepared.size(); ++s) sheets.remove(txn, prepared[s].key.view());
  if (!before.sheet_order_len) {
    workbook.remove(txn, key::kSheetOrder);
  } else if (auto order = workbook.get(txn, key::kSheetOrder); order && order->kind() == collab::ValueKind::Array) {
    collab::ArrayRef a = order->as_array();
    if (const std::uint32_t n = a.length(txn); n > *before.sheet_order_len) {
      a.remove_range(txn, *before.sheet_order_len, n - *before.sheet_order_len);
    }
  }
  if (!before.had_regions) {
    workbook.remove(txn, key::kDataTableRegions);
  } else if (auto regions = get_map(txn, workbook, key::kDataTableRegions)) {
    for (const std::string& k : before.new_region_keys) regions->remove(txn, k);
  }
  if (!before.had_schema_version) workbook.remove(txn, key::kSchemaVersion);
}

void write_snapshot(collab::WriteTxn& txn, const WorkbookDoc& wb, const WorkbookSnapshot& snapshot,
                    std::span<const PreparedSheet> prepared, std::size_t& sheets_written) {
  collab::MapRef sheets = wb.sheets;
  collab::MapRef workbook = wb.workbook;
  collab::ArrayRef sheet_order = get_or_create_sheet_order(wb.workbook, txn);
  for (std::size_t s = 0; s < snapshot.sheets.size(); ++s) {
    const SheetSnapshot& sheet = snapshot.sheets[s];
    const PreparedSheet& p = prepared[s];
    const std::string_view sheet_key = p.key.view();
    sheets_written = s + 1;
    sheet_order.push(txn, InValue::text(sheet_key));

    collab::MapRef sheet_map = sheets.insert_map(txn, sheet_key);
    const std::array<InEntry, 1> name = {InEntry{key::kName, InValue::text(sheet.name)}};
    sheet_map.insert(txn, key::kProperties, InValue::map(name));

    write_generated_order(txn, sheet_map, key::kRowOrder, p.first_row_id, p.stored_rows);
    write_generated_order(txn, sheet_map, key::kColOrder, p.first_col_id, p.stored_cols);

    write_cells(txn, sheet_map, sheet, p);

    for (std::string_view child : key::kSheetChildMaps) sheet_map.insert_map(txn, child);
    sheet_map.insert_array(txn, key::kFloatingObjectOrder);

    if (!sheet.ranges.empty()) {
      collab::MapRef ranges = *get_map(txn, sheet_map, key::kRanges);
      collab::MapRef payloads = *get_map(txn, sheet_map, key::kRangePayloads);
      for (const RangeData& r : sheet.ranges) write_range_metadata(txn, ranges, payloads, r.metadata(), r.payload);
    }
  }
  write_data_table_regions(txn, workbook, snapshot.data_table_regions);
  workbook.insert(txn, key::kSchemaVersion, InValue::integer(kSnapshotSchemaVersion));
}

// All or nothing: the snapshot is checked before anything is written, and an
// allocation failing while it is written takes out again, inside the same
// transaction, what was written before it; the update that transaction
// leaves holds nothing of the snapshot.
std::expected<void, types::ComputeError> build(const WorkbookDoc& wb, const WorkbookSnapshot& snapshot) {
  if (snapshot.sheets.empty()) return {};
  auto prepared = prepare(snapshot);
  if (!prepared) return std::unexpected(std::move(prepared.error()));

  auto txn = wb.doc->write();
  const BeforeBuild before = look_before(txn, wb, snapshot);
  std::size_t sheets_written = 0;
  const bool written = types::on_memory_failure(
      [&] {
        write_snapshot(txn, wb, snapshot, *prepared, sheets_written);
        return true;
      },
      [] { return false; });
  if (!written) {
    roll_back(txn, wb, before, *prepared, sheets_written);
    txn.commit();
    return types::compute_out_of_memory();
  }
  txn.commit();
  return {};
}

}  // namespace

std::expected<void, types::ComputeError> build_doc_from_snapshot(const WorkbookDoc& wb,
                                                                 const WorkbookSnapshot& snapshot) {
  return types::on_memory_failure([&] { return build(wb, snapshot); },
                                  types::compute_out_of_memory);
}

}  // namespace vek::document
