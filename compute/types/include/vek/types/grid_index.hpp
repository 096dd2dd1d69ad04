#pragma once
// A sheet's map between 0-based grid positions and ids: its row and column
// axis stores and the cell ids recorded at positions.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "vek/types/axis_identity.hpp"
#include "vek/types/cell_id_allocator.hpp"
#include "vek/types/grid_position.hpp"
#include "vek/types/ids.hpp"

namespace vek::types {

// The ids that one extension appended to each axis, in position order.
struct AxisExtension {
  std::vector<RowId> rows;
  std::vector<ColId> cols;
};

struct GridIndex {
  AxisIdentityStore rows;
  AxisIdentityStore cols;
  absl::flat_hash_map<GridPosition, CellId> pos_to_id;
  absl::flat_hash_map<CellId, GridPosition> id_to_pos;
  SheetId sheet_id;
  std::shared_ptr<CellIdAllocator> allocator;

  // Explicit axes of fresh ids (rows first, then columns), no cells.
  static GridIndex create(SheetId sheet, std::uint32_t row_count, std::uint32_t col_count,
                          std::shared_ptr<CellIdAllocator> allocator);

  // Appends fresh ids until the axes cover (row, col); the row and column
  // counts saturate at 2^32 - 1.
  AxisExtension extend_axes_to(std::uint32_t row, std::uint32_t col);
  // The id recorded at the position, or a fresh one recorded there.
  CellId get_or_allocate(std::uint32_t row, std::uint32_t col);
  // Records `id` at the position, moving it from where it was and evicting any
  // other id there; returns the id's previous position.
  std::optional<GridPosition> insert_with_id(CellId id, std::uint32_t row, std::uint32_t col);
  // Forgets a cell; an unknown id changes nothing.
  void remove_cell(CellId id);

  std::vector<RowId> row_ids() const;
  std::vector<ColId> col_ids() const;
};

}  // namespace vek::types
