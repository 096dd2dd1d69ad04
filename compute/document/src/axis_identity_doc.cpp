#include "vek/document/axis_identity_doc.hpp"

#include <algorithm>
#include <vector>

#include "id_texts.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/types/memory_failure.hpp"

namespace vek::document {

using collab::InValue;
using collab::ValueKind;

namespace {

types::ComputeError sheet_not_found(SheetId sheet) { return types::ComputeError::SheetNotFound{sheet.to_hex()}; }

template <class Id>
void append_ids(collab::WriteTxn& txn, collab::MapRef sheet_map, std::string_view k, const std::vector<Id>& ids) {
  if (ids.empty()) return;
  collab::ArrayRef order = doc_get_or_create_array(txn, sheet_map, k);
  insert_id_texts(txn, order, order.length(txn), static_cast<std::uint32_t>(ids.size()),
                  [&](std::uint32_t i) { return std::optional<U128>(ids[i].value()); });
}

void rewrite_order(collab::WriteTxn& txn, collab::MapRef sheet_map, std::string_view k,
                   const types::AxisIdentityStore& store, bool is_columns, SheetId sheet) {
  collab::ArrayRef order = doc_get_or_create_array(txn, sheet_map, k);
  if (const std::uint32_t n = order.length(txn); n > 0) order.remove_range(txn, 0, n);
  insert_id_texts(txn, order, 0, store.len(), [&](std::uint32_t p) { return store.id_at(is_columns, sheet, p); });
}

bool order_covers(const collab::Txn& txn, const collab::MapRef& sheet_map, std::uint32_t row, std::uint32_t col) {
  auto rows = sheet_map.get(txn, key::kRowOrder);
  auto cols = sheet_map.get(txn, key::kColOrder);
  if (!rows || rows->kind() != ValueKind::Array || !cols || cols->kind() != ValueKind::Array) return false;
  return row < rows->as_array().length(txn) && col < cols->as_array().length(txn);
}

std::expected<void, types::ComputeError> extend_axes(types::GridIndex* grid, collab::MapRef sheets,
                                                     collab::WriteTxn& txn, SheetId sheet, std::uint32_t row,
                                                     std::uint32_t col) {
  if (grid == nullptr) return std::unexpected(sheet_not_found(sheet));
  row = std::min(row, kMaxRowIndex);
  col = std::min(col, kMaxColIndex);
  if (row < grid->rows.len() && col < grid->cols.len()) return {};
  auto extended = grid->extend_axes_to(row, col);
  if (!extended) return std::unexpected(std::move(extended.error()));
  const types::AxisExtension& added = *extended;
  if (added.rows.empty() && added.cols.empty()) return {};
  auto sheet_map = get_sheet_map(txn, sheets, sheet);
  if (!sheet_map) return std::unexpected(sheet_not_found(sheet));
  append_ids(txn, *sheet_map, key::kRowOrder, added.rows);
  append_ids(txn, *sheet_map, key::kColOrder, added.cols);
  return {};
}

std::expected<void, types::ComputeError> rewrite_axes(const types::GridIndex* grid, collab::MapRef sheets,
                                                      collab::WriteTxn& txn, SheetId sheet) {
  if (grid == nullptr) return std::unexpected(sheet_not_found(sheet));
  auto sheet_map = get_sheet_map(txn, sheets, sheet);
  if (!sheet_map) return std::unexpected(sheet_not_found(sheet));
  rewrite_order(txn, *sheet_map, key::kRowOrder, grid->rows, false, sheet);
  rewrite_order(txn, *sheet_map, key::kColOrder, grid->cols, true, sheet);
  if (auto grid_map = get_map(txn, *sheet_map, key::kGridIndex)) {
    grid_map->remove(txn, key::kRowAxis);
    grid_map->remove(txn, key::kColAxis);
  }
  return {};
}

}  // namespace

void register_cell_in_grid(const VirtualCellSource* mirror, SheetId sheet, types::GridIndex& grid, std::uint32_t row,
                           std::uint32_t col) {
  if (grid.cell_at(row, col)) return;
  if (mirror == nullptr) return;
  if (auto id = mirror->virtual_cell_id_at(sheet, row, col)) (void)grid.insert_with_id(*id, row, col);
}

void write_grid_index_entry(collab::WriteTxn& txn, const collab::MapRef& sheets, std::string_view sheet_key,
                            std::string_view cell_key, std::string_view row_key, std::string_view col_key) {
  auto sheet_map = get_map(txn, sheets, sheet_key);
  if (!sheet_map) return;
  auto grid = get_map(txn, *sheet_map, key::kGridIndex);
  if (!grid) return;
  std::string pos_key;
  pos_key.reserve(row_key.size() + 1 + col_key.size());
  pos_key.append(row_key).append(":").append(col_key);
  if (auto pos_to_id = get_map(txn, *grid, key::kPosToId)) {
    if (doc_map_get_text(txn, *pos_to_id, pos_key) != cell_key) pos_to_id->insert(txn, pos_key, InValue::text(cell_key));
  }
  if (auto id_to_pos = get_map(txn, *grid, key::kIdToPos)) {
    if (doc_map_get_text(txn, *id_to_pos, cell_key) != pos_key) id_to_pos->insert(txn, cell_key, InValue::text(pos_key));
  }
}

void remove_grid_index_entry(collab::WriteTxn& txn, const collab::MapRef& sheets, std::string_view sheet_key,
                             std::string_view cell_key) {
  auto grid = get_nested_map(txn, sheets, sheet_key, key::kGridIndex);
  if (!grid) return;
  auto id_to_pos = get_map(txn, *grid, key::kIdToPos);
  if (!id_to_pos) return;
  std::optional<std::string> pos_key = doc_map_get_text(txn, *id_to_pos, cell_key);
  if (!pos_key) return;
  id_to_pos->remove(txn, cell_key);
  if (auto pos_to_id = get_map(txn, *grid, key::kPosToId)) pos_to_id->remove(txn, *pos_key);
}

std::expected<void, types::ComputeError> ensure_axis_ids(types::GridIndex* grid, collab::MapRef sheets,
                                                         collab::WriteTxn& txn, SheetId sheet, std::uint32_t row,
                                                         std::uint32_t col) {
  return types::on_memory_failure([&] { return extend_axes(grid, sheets, txn, sheet, row, col); },
                                  types::compute_out_of_memory);
}

std::expected<void, types::ComputeError> write_axis_identity(const types::GridIndex* grid, collab::MapRef sheets,
                                                             collab::WriteTxn& txn, SheetId sheet) {
  return types::on_memory_failure([&] { return rewrite_axes(grid, sheets, txn, sheet); },
                                  types::compute_out_of_memory);
}

std::optional<CellId> ensure_cell_id_at(GridIndexMap& grids, const VirtualCellSource* mirror, const WorkbookDoc& wb,
                                        SheetId sheet, std::uint32_t row, std::uint32_t col) {
  auto it = grids.find(sheet);
  if (it == grids.end()) return std::nullopt;
  types::GridIndex& grid = it->second;
  if (row > kMaxRowIndex || col > kMaxColIndex) return std::nullopt;
  if (!grid.cell_at(row, col)) register_cell_in_grid(mirror, sheet, grid, row, col);

  auto txn = wb.doc->write(kOriginUser);
  (void)ensure_axis_ids(&grid, wb.sheets, txn, sheet, row, col);
  auto sheet_map = get_sheet_map(txn, wb.sheets, sheet);
  if (!sheet_map || !order_covers(txn, *sheet_map, row, col)) (void)write_axis_identity(&grid, wb.sheets, txn, sheet);

  const CellId id = *grid.get_or_allocate(row, col);  // inside the grid
  auto row_id = grid.rows.row_id_at(sheet, row);
  auto col_id = grid.cols.col_id_at(sheet, col);
  if (row_id && col_id) {
    write_grid_index_entry(txn, wb.sheets, SmallHex::of(sheet), SmallHex::of(id), SmallHex::of(*row_id),
                           SmallHex::of(*col_id));
  }
  txn.commit();
  return id;
}

}  // namespace vek::document
