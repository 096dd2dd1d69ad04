#pragma once
// Reading parts of array values: lifting a value to an array, the entry of a
// lookup result, INDEX's selection, one column, a block of rows and columns, and the values a mask keeps.
// Inputs are never changed; results clone elements (sharing their payloads).
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::types {

// An Array value gives itself (the same shared array); an Error gives its kind
// (the message is dropped); any other value a new one-by-one Array holding it.
// The result is always an Array value.
std::expected<CellValue, CellErrorKind> lift_to_array(const CellValue& value);

// The entry at 0-based position i of a lookup's return value: a scalar at 0,
// the element i of a single row, else row i (a scalar when the array has one
// column). Out of range gives a Ref error naming the index and the count.
CellValue row_at(const CellValue& value, std::size_t i);

// INDEX over an array value; row and col are 1-based, 0 selects all rows or
// columns. Out of range gives a Ref error without message.
CellValue index_array(const CellArray& array, std::size_t row, std::size_t col, bool col_given);

// Clones of the elements of column col in rows first_row up to end_row
// (exclusive). The caller keeps col below cols and end_row at most rows.
std::vector<CellValue> column_values(const CellArray& array, std::size_t col, std::size_t first_row,
                                     std::size_t end_row);

// The block of rows [r0, r1) and columns [c0, c1) as a new array value, its
// elements cloned. The caller keeps r0 <= r1 <= rows and c0 <= c1 <= cols.
CellValue array_block(const CellArray& array, std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1);

// The values whose include flag is true, in order, over the positions present
// in both sequences. Resumable: each next() continues where the last stopped.
class FilteredValues {
 public:
  FilteredValues(std::span<const CellValue> values, std::span<const bool> include) noexcept
      : values_(values), include_(include) {}
  std::optional<CellValue> next();

 private:
  std::span<const CellValue> values_;
  std::span<const bool> include_;
  std::size_t pos_ = 0;
};

FilteredValues filtered_values(std::span<const CellValue> values, std::span<const bool> include) noexcept;

}  // namespace vek::types
