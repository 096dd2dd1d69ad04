#pragma once
// The largest array a function builds from counts given as arguments. A
// result beyond it is refused before anything is allocated, so that no
// argument can ask for more memory than a sheet could ever show.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

inline constexpr std::uint64_t kMaxResultRows = 1'048'576;
inline constexpr std::uint64_t kMaxResultColumns = 16'384;
inline constexpr std::uint64_t kMaxResultValues = 2'000'000;

// Whether a result of rows x columns values lies within the bound.
constexpr bool result_fits(std::uint64_t rows, std::uint64_t columns) noexcept {
  // rows <= 2^20 and columns <= 2^14 keep the product far below 2^64.
  return rows <= kMaxResultRows && columns <= kMaxResultColumns && rows * columns <= kMaxResultValues;
}

// None when a result of rows x columns values fits; otherwise the Calc error
// "<NAME>: dimensions <rows>x<columns> too large".
std::optional<types::CellValue> oversized_result(std::string_view name, std::uint64_t rows, std::uint64_t columns);

}  // namespace vek::functions
