#include "vek/engine/eval_mirror.hpp"

#include <utf8proc.h>

#include <cstdlib>

namespace vek::engine {

std::string SheetKey::from_name(std::string_view name) {
  bool plain = true;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) plain = false;
  if (plain) {
    std::string key(name);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return key;
  }
  utf8proc_uint8_t* out = nullptr;
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
                                    static_cast<utf8proc_ssize_t>(name.size()), &out,
                                    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE |
                                                                   UTF8PROC_CASEFOLD));
  if (n < 0) {
    std::string key(name);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return key;
  }
  std::string key(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
  std::free(out);
  return key;
}

MirrorSheet& Mirror::add_sheet(SheetId id, std::string_view name) {
  sheet_order.push_back(id);
  sheet_keys[SheetKey::from_name(name)] = id;
  MirrorSheet& s = sheets[id];
  s.name = std::string(name);
  return s;
}

void Mirror::place_cell(SheetId sheet, CellId cell, GridPos pos) {
  MirrorSheet& s = sheets[sheet];
  s.cell_positions[cell] = pos;
  s.position_cells[pos] = cell;
  cell_sheets[cell] = sheet;
  if (pos.row + 1 > s.row_extent) s.row_extent = pos.row + 1;
  if (pos.col + 1 > s.col_extent) s.col_extent = pos.col + 1;
}

void Mirror::store_value(SheetId sheet, GridPos pos, CellValue value) {
  MirrorSheet& s = sheets[sheet];
  auto& column = s.columns[pos.col];
  if (column.size() <= pos.row) column.resize(pos.row + 1);
  column[pos.row] = std::move(value);
  if (pos.row + 1 > s.row_extent) s.row_extent = pos.row + 1;
  if (pos.col + 1 > s.col_extent) s.col_extent = pos.col + 1;
  bump_column_version(sheet, pos.col);
}

void Mirror::bump_column_version(SheetId sheet, std::uint32_t col) {
  ColumnKey key{sheet, col};
  ++column_versions[key];
  dense_column_cache.erase(key);
  column_bitset_cache.erase(key);
}

const std::vector<CellValue>* Mirror::column_values(SheetId sheet, std::uint32_t col) const {
  const MirrorSheet* s = this->sheet(sheet);
  if (s == nullptr) return nullptr;
  auto it = s->columns.find(col);
  return it == s->columns.end() ? nullptr : &it->second;
}

std::uint64_t Mirror::column_version(SheetId sheet, std::uint32_t col) const {
  auto it = column_versions.find(ColumnKey{sheet, col});
  return it == column_versions.end() ? 0 : it->second;
}

const CellRecord* Mirror::find_cell_record(CellId cell) const {
  auto it = cell_records.find(cell);
  return it == cell_records.end() ? nullptr : &it->second;
}

std::optional<CellId> Mirror::cell_id_or_virtual_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  const MirrorSheet* s = this->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->position_cells.find(GridPos{row, col});
  if (it != s->position_cells.end()) return it->second;
  for (const auto& [top_left, bottom_right] : s->spills) {
    if (row >= top_left.row && row <= bottom_right.row && col >= top_left.col && col <= bottom_right.col)
      return types::virtual_cell_id(sheet, RowId(0, row), ColId(0, col));
  }
  return std::nullopt;
}

std::optional<std::pair<SheetId, std::uint32_t>> Mirror::resolve_row_id(RowId row) const {
  auto it = row_ids.find(row);
  if (it == row_ids.end()) return std::nullopt;
  return it->second;
}

std::optional<std::pair<SheetId, std::uint32_t>> Mirror::resolve_col_id(ColId col) const {
  auto it = col_ids.find(col);
  if (it == col_ids.end()) return std::nullopt;
  return it->second;
}

const DenseColumnEntry* Mirror::dense_column(SheetId sheet, std::uint32_t col) const {
  auto it = dense_column_cache.find(ColumnKey{sheet, col});
  return it == dense_column_cache.end() ? nullptr : &it->second;
}

const ColumnBitsetEntry* Mirror::column_bitset(SheetId sheet, std::uint32_t col) const {
  auto it = column_bitset_cache.find(ColumnKey{sheet, col});
  return it == column_bitset_cache.end() ? nullptr : &it->second;
}

const MirrorSheet* Mirror::sheet(SheetId id) const {
  auto it = sheets.find(id);
  return it == sheets.end() ? nullptr : &it->second;
}

}  // namespace vek::engine
