#pragma once
// Building a sheet's grid index from the document's axis orders or from
// decoded axis stores, reordering its rows, moving the cells of rows, and
// collecting the cells of a rectangle.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vek/types/axis_identity.hpp"
#include "vek/types/cell_id_allocator.hpp"
#include "vek/types/grid_index.hpp"

namespace vek::document {

using types::GridIndex;

// Explicit stores from the texts of `rowOrder` and `colOrder`. Unreadable
// texts are skipped (later ids move up); every id read is observed by the
// allocator.
GridIndex grid_index_from_hex_ids(types::SheetId sheet, std::span<const std::string_view> row_ids,
                                  std::span<const std::string_view> col_ids,
                                  std::shared_ptr<types::CellIdAllocator> allocator);

// The stores as they are; the ids of explicit stores are observed.
GridIndex grid_index_from_axis_stores(types::SheetId sheet, types::AxisIdentityStore rows,
                                      types::AxisIdentityStore cols,
                                      std::shared_ptr<types::CellIdAllocator> allocator);

// A move of a whole row from one position to another.
struct RowMove {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
};

// Permutes the row ids: entry `from` of the old order goes to `to`. Both
// positions must lie inside the row axis. Leaves an explicit row store.
void reorder_axis_identity(GridIndex& index, std::span<const RowMove> moves);

// Moves the cells of whole rows in the position maps (after the reorder).
void move_rows(GridIndex& index, std::span<const RowMove> moves);

struct CellAt {
  types::CellId id;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const CellAt&, const CellAt&) = default;
};

// Every cell of the position map inside the inclusive rectangle, in no
// defined order.
std::vector<CellAt> collect_cells_in_rect(const GridIndex& index, std::uint32_t start_row, std::uint32_t end_row,
                                          std::uint32_t start_col, std::uint32_t end_col);

}  // namespace vek::document
