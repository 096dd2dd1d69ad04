#include "vek/types/grid_bounds.hpp"

#include <fmt/format.h>

namespace vek::types {

ComputeError cell_position_out_of_bounds(SheetId sheet, std::uint32_t row, std::uint32_t col) {
  return ComputeError::InvalidInput{fmt::format("Cell position sheet={} row={} col={} exceeds sheet bounds rows={} cols={}",
                                                sheet.to_hex(), row, col, kGridRows, kGridCols)};
}

ComputeError sheet_size_out_of_bounds(SheetId sheet, std::uint64_t rows, std::uint64_t cols) {
  return ComputeError::InvalidInput{fmt::format("Sheet size sheet={} rows={} cols={} exceeds sheet bounds rows={} cols={}",
                                                sheet.to_hex(), rows, cols, kGridRows, kGridCols)};
}

}  // namespace vek::types
