#pragma once
// The size of a sheet's grid: 1,048,576 rows by 16,384 columns, positions
// counted from 0; and the refusals of sizes and positions beyond it.
#include <cstdint>

#include "vek/types/compute_error.hpp"
#include "vek/types/ids.hpp"

namespace vek::types {

inline constexpr std::uint32_t kGridRows = 1048576;
inline constexpr std::uint32_t kGridCols = 16384;
inline constexpr std::uint32_t kMaxRowIndex = kGridRows - 1;
inline constexpr std::uint32_t kMaxColIndex = kGridCols - 1;

// InvalidInput: "Cell position sheet=<id> row=<row> col=<col> exceeds sheet
// bounds rows=1048576 cols=16384", the id as 32 lower-case hex digits.
ComputeError cell_position_out_of_bounds(SheetId sheet, std::uint32_t row, std::uint32_t col);
// InvalidInput: "Sheet size sheet=<id> rows=<rows> cols=<cols> exceeds sheet
// bounds rows=1048576 cols=16384".
ComputeError sheet_size_out_of_bounds(SheetId sheet, std::uint64_t rows, std::uint64_t cols);

}  // namespace vek::types
