#pragma once
// Building a sheet's grid index from the document's axis orders or from
// decoded axis stores, and reordering its row axis.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vek/types/axis_identity.hpp"
#include "vek/types/cell_id_allocator.hpp"
#include "vek/types/grid_index.hpp"

namespace vek::document {

using types::GridIndex;
using types::RowMove;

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

// Permutes the row ids: entry `from` of the old order goes to `to`. Both
// positions must lie inside the row axis. Leaves an explicit row store; the
// cells of the rows follow with GridIndex::move_rows.
void reorder_axis_identity(GridIndex& index, std::span<const RowMove> moves);

}  // namespace vek::document
