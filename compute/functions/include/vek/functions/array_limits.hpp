#pragma once
// The largest array a function builds: at most 1,048,576 rows, 16,384
// columns and 2,000,000 values. Functions whose result size comes from their
// arguments (SEQUENCE, RANDARRAY, MUNIT, EXPAND, WRAPCOLS, WRAPROWS, the
// padded shape of TEXTSPLIT ...) test the shape here before allocating.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

inline constexpr std::uint64_t kMaxResultRows = 1048576;
inline constexpr std::uint64_t kMaxResultCols = 16384;
inline constexpr std::uint64_t kMaxResultValues = 2000000;

// Whether an array of `rows` by `cols` lies within the bounds.
constexpr bool result_dimensions_fit(std::uint64_t rows, std::uint64_t cols) noexcept {
  if (rows > kMaxResultRows || cols > kMaxResultCols) return false;
  return rows * cols <= kMaxResultValues;  // both factors are small here: no wrap-around
}

// A Calc error "<NAME>: dimensions <rows>x<cols> too large" when the shape
// passes a bound; none when it fits.
std::optional<types::CellValue> result_dimensions_error(std::string_view name, std::uint64_t rows,
                                                        std::uint64_t cols);

}  // namespace vek::functions
