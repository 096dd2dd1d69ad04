#pragma once
// A sheet's map between 0-based grid positions and ids: its row and column
// axis stores and the cell ids recorded at positions.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vek/types/axis_identity.hpp"
#include "vek/types/cell_id_allocator.hpp"
#include "vek/types/compute_error.hpp"
#include "vek/types/grid_position.hpp"
#include "vek/types/ids.hpp"

namespace vek::types {

// The ids that one extension appended to each axis, in position order.
struct AxisExtension {
  std::vector<RowId> rows;
  std::vector<ColId> cols;
};

// A cell id with its position.
struct CellAt {
  CellId id;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const CellAt&, const CellAt&) = default;
};

// A move of a whole row from one position to another.
struct RowMove {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
};

class GridIndex {
 public:
  AxisIdentityStore rows;
  AxisIdentityStore cols;
  SheetId sheet_id;
  std::shared_ptr<CellIdAllocator> allocator;

  GridIndex();
  ~GridIndex();
  GridIndex(const GridIndex& other);
  GridIndex& operator=(const GridIndex& other);
  GridIndex(GridIndex&& other) noexcept;
  GridIndex& operator=(GridIndex&& other) noexcept;

  // Explicit axes of fresh ids (rows first, then columns), no cells.
  static GridIndex create(SheetId sheet, std::uint32_t row_count, std::uint32_t col_count,
                          std::shared_ptr<CellIdAllocator> allocator);

  // Appends fresh ids until the axes cover (row, col); the row and column
  // counts saturate at 2^32 - 1. The axes grow only inside the sheet's grid
  // (1,048,576 rows by 16,384 columns): a position whose row or column lies
  // beyond it and beyond the axis as it stands is refused with the cell
  // position error, and nothing changes.
  std::expected<AxisExtension, ComputeError> extend_axes_to(std::uint32_t row, std::uint32_t col);
  // The id recorded at the position, or a fresh one recorded there; refused
  // as extend_axes_to refuses.
  std::expected<CellId, ComputeError> get_or_allocate(std::uint32_t row, std::uint32_t col);
  // Records `id` at the position, moving it from where it was and evicting any
  // other id there; returns the id's previous position. Refused as
  // extend_axes_to refuses.
  std::expected<std::optional<GridPosition>, ComputeError> insert_with_id(CellId id, std::uint32_t row,
                                                                          std::uint32_t col);
  // Forgets a cell; an unknown id changes nothing.
  void remove_cell(CellId id);
  // Forgets every cell; the axes stay.
  void clear_cells() noexcept;
  // Moves the cells of whole rows, each to the row its move names; a cell
  // already at a target position is evicted. The axes stay (see the
  // document's reorder of the row axis).
  void move_rows(std::span<const RowMove> moves);

  // The id recorded at the position; none when there is none.
  std::optional<CellId> cell_at(std::uint32_t row, std::uint32_t col) const;
  // Where the cell is recorded; none for an unknown id.
  std::optional<GridPosition> position_of(CellId id) const;
  std::size_t cell_count() const noexcept;
  // Every recorded cell, in no defined order.
  std::vector<CellAt> cells() const;
  // Every recorded cell inside the inclusive rectangle, in no defined order.
  std::vector<CellAt> cells_in_rect(std::uint32_t start_row, std::uint32_t end_row, std::uint32_t start_col,
                                    std::uint32_t end_col) const;

  std::vector<RowId> row_ids() const;
  std::vector<ColId> col_ids() const;

 private:
  struct Cells;
  Cells& own_cells();
  // Refuses a position the axes would have to grow beyond the grid to cover.
  std::expected<void, ComputeError> check_axes_can_cover(std::uint32_t row, std::uint32_t col) const;
  // Null until the first cell is recorded.
  std::unique_ptr<Cells> cells_;
};

}  // namespace vek::types
