#pragma once
// A mirror that places cells on sheets; of the reads only the ones the graph
// asks answer.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "vek/graph/mirror_lookup.hpp"

namespace vek::graph::testing {

using types::CellId;
using types::SheetId;

class FakeMirror : public MirrorLookup {
 public:
  void place(SheetId sheet, CellId cell, types::GridPosition pos) { cells_[cell] = {sheet, pos}; }
  // The cell's sheet is known but the sheet does not place it.
  void know_sheet_only(SheetId sheet, CellId cell) { sheet_only_[cell] = sheet; }

  std::optional<SheetId> sheet_of_cell(CellId cell) const override {
    if (auto it = cells_.find(cell); it != cells_.end()) return it->second.first;
    if (auto it = sheet_only_.find(cell); it != sheet_only_.end()) return it->second;
    return std::nullopt;
  }
  std::optional<types::GridPosition> cell_position(SheetId sheet, CellId cell) const override {
    auto it = cells_.find(cell);
    if (it == cells_.end() || it->second.first != sheet) return std::nullopt;
    return it->second.second;
  }

  std::uint64_t column_version(SheetId, std::uint32_t) const override { return 0; }
  std::optional<std::uint32_t> row_extent(SheetId) const override { return std::nullopt; }
  std::optional<std::uint32_t> col_extent(SheetId) const override { return std::nullopt; }
  bool sheet_is_empty(SheetId) const override { return true; }
  std::optional<std::span<const types::CellValue>> column_values(SheetId, std::uint32_t) const override {
    return std::nullopt;
  }
  std::optional<CellId> cell_id_at(SheetId, std::uint32_t, std::uint32_t) const override { return std::nullopt; }
  std::optional<SheetId> sheet_id_by_name(std::string_view) const override { return std::nullopt; }
  const types::CellValue* value_at(SheetId, std::uint32_t, std::uint32_t) const override { return nullptr; }

 private:
  std::map<CellId, std::pair<SheetId, types::GridPosition>> cells_;
  std::map<CellId, SheetId> sheet_only_;
};

}  // namespace vek::graph::testing
