#pragma once
// The size of a sheet's grid: 1,048,576 rows by 16,384 columns, positions
// counted from 0.
#include <cstdint>

namespace vek::types {

inline constexpr std::uint32_t kGridRows = 1048576;
inline constexpr std::uint32_t kGridCols = 16384;
inline constexpr std::uint32_t kMaxRowIndex = kGridRows - 1;
inline constexpr std::uint32_t kMaxColIndex = kGridCols - 1;

}  // namespace vek::types
