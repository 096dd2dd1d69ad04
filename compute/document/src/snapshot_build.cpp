#include "vek/document/snapshot_build.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <set>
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
struct PreparedSheet {
  SmallHex key;
  std::uint64_t first_row_id = 0;   // the generated id of row 0
  std::uint64_t first_col_id = 0;   // the generated id of column 0
  std::vector<SmallHex> cell_keys;  // parallel to the snapshot's cells
};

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
    }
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
    const std::string k = fmt::format("{}:{}:{}:{}:{}", r.sheet, r.start_row, r.start_col, r.end_row, r.end_col);
    insert_entries_map(txn, map, k, entries);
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

std::expected<void, types::ComputeError> build(const WorkbookDoc& wb, const WorkbookSnapshot& snapshot) {
  if (snapshot.sheets.empty()) return {};
  auto prepared = prepare(snapshot);
  if (!prepared) return std::unexpected(std::move(prepared.error()));

  collab::MapRef sheets = wb.sheets;
  collab::MapRef workbook = wb.workbook;
  auto txn = wb.doc->write();
  collab::ArrayRef sheet_order = get_or_create_sheet_order(wb.workbook, txn);
  for (std::size_t s = 0; s < snapshot.sheets.size(); ++s) {
    const SheetSnapshot& sheet = snapshot.sheets[s];
    const PreparedSheet& p = (*prepared)[s];
    const std::string_view sheet_key = p.key.view();
    sheet_order.push(txn, InValue::text(sheet_key));

    collab::MapRef sheet_map = sheets.insert_map(txn, sheet_key);
    const std::array<InEntry, 1> name = {InEntry{key::kName, InValue::text(sheet.name)}};
    sheet_map.insert(txn, key::kProperties, InValue::map(name));

    write_generated_order(txn, sheet_map, key::kRowOrder, p.first_row_id, sheet.rows);
    write_generated_order(txn, sheet_map, key::kColOrder, p.first_col_id, sheet.cols);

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
