#pragma once
// One structural edit of a sheet's grid: rows or columns inserted or deleted,
// or cells given new positions.
#include <cstdint>
#include <variant>
#include <vector>

#include "vek/types/ids.hpp"

namespace vek::engine {

struct StructureChange {
  // `count` rows before row `at`; the i-th new id belongs to row at + i.
  struct InsertRows {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    std::vector<types::RowId> new_row_ids;
  };
  // Rows at .. at + count - 1, with the cell ids the document held there.
  struct DeleteRows {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    std::vector<types::CellId> deleted_cell_ids;
  };
  struct InsertCols {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    std::vector<types::ColId> new_col_ids;
  };
  struct DeleteCols {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    std::vector<types::CellId> deleted_cell_ids;
  };
  // The new position of a cell.
  struct CellMove {
    types::CellId cell;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
  };
  struct RemapPositions {
    std::vector<CellMove> updates;
  };

  std::variant<InsertRows, DeleteRows, InsertCols, DeleteCols, RemapPositions> change;
};

}  // namespace vek::engine
