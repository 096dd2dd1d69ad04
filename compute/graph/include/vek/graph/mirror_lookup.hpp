#pragma once
// The read-only view of the computed-value mirror through which lower layers
// (the graph builders, the range store, batch edits) read it. The engine's
// mirror implements it, so no lower library includes an engine header. Every
// read answers none for what the mirror does not hold and changes nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vek/types/cell_value.hpp"
#include "vek/types/grid_position.hpp"
#include "vek/types/ids.hpp"

namespace vek::graph {

class MirrorLookup {
 public:
  virtual ~MirrorLookup() = default;

  // The column's write counter; 0 for a column never written.
  virtual std::uint64_t column_version(types::SheetId sheet, std::uint32_t col) const = 0;
  // The extents readers see: the larger of the content and the used extent.
  virtual std::optional<std::uint32_t> row_extent(types::SheetId sheet) const = 0;
  virtual std::optional<std::uint32_t> col_extent(types::SheetId sheet) const = 0;
  // True for an unknown sheet and for a sheet without stored columns.
  virtual bool sheet_is_empty(types::SheetId sheet) const = 0;
  // The column's stored values indexed by row (rows past the end are empty);
  // none when the sheet or the column has no dense store.
  virtual std::optional<std::span<const types::CellValue>> column_values(types::SheetId sheet,
                                                                         std::uint32_t col) const = 0;
  // The id at a position: the stored one, else the virtual id of a position
  // inside a range view.
  virtual std::optional<types::CellId> cell_id_at(types::SheetId sheet, std::uint32_t row,
                                                  std::uint32_t col) const = 0;
  // The sheet that holds the cell.
  virtual std::optional<types::SheetId> sheet_of_cell(types::CellId cell) const = 0;
  // The sheet a name (in any case or normal form) names.
  virtual std::optional<types::SheetId> sheet_id_by_name(std::string_view name) const = 0;
  // The value readers see at a position (null: none).
  virtual const types::CellValue* value_at(types::SheetId sheet, std::uint32_t row, std::uint32_t col) const = 0;
  // The cell's row and column on the sheet.
  virtual std::optional<types::GridPosition> cell_position(types::SheetId sheet, types::CellId cell) const = 0;

 protected:
  MirrorLookup() = default;
  MirrorLookup(const MirrorLookup&) = default;
  MirrorLookup& operator=(const MirrorLookup&) = default;
};

// A cell's sheet and position.
struct CellPlace {
  types::SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// Where the mirror places a cell: its sheet from the cell index, then its
// position on that sheet; none when either is missing.
inline std::optional<CellPlace> locate_cell(const MirrorLookup& mirror, types::CellId cell) {
  const std::optional<types::SheetId> sheet = mirror.sheet_of_cell(cell);
  if (!sheet) return std::nullopt;
  const std::optional<types::GridPosition> pos = mirror.cell_position(*sheet, cell);
  if (!pos) return std::nullopt;
  return CellPlace{*sheet, pos->row, pos->col};
}

}  // namespace vek::graph
