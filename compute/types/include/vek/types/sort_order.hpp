#pragma once
// SORT and SORTN over arrays: key comparison with empty keys last, stable
// sorts of row or column positions, rows rebuilt in a column order, and the
// selection of distinct rows. Only positions move; keys are read in place.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::types {

// compare_values with Null keys after every other key; a negative order
// reverses the whole result (so empty keys come first when descending).
std::weak_ordering compare_sort_keys(const CellValue& a, const CellValue& b, std::int64_t order);

std::vector<std::size_t> identity_permutation(std::size_t n);

// Stable sort of row positions by the key in column key_col (Null when
// key_col is past the last column). Every position must be below rows.
void sort_row_indices(const CellArray& array, std::size_t key_col, std::int64_t order,
                      std::span<std::size_t> positions);

// Stable sort of column positions by the key in row key_row (Null outside
// the array).
void sort_column_indices(const CellArray& array, std::size_t key_row, std::int64_t order,
                         std::span<std::size_t> positions);

// Rows first_row up to end_row (exclusive), each holding the elements of the
// given columns in order; positions outside the array read as Null.
std::vector<std::vector<CellValue>> rows_in_column_order(const CellArray& array,
                                                         std::span<const std::size_t> columns,
                                                         std::size_t first_row, std::size_t end_row);

// The candidates, in order, whose row differs from every row kept before;
// stops once limit rows are kept (a limit of 0 never stops the walk).
std::vector<std::size_t> distinct_row_indices(const CellArray& array, std::span<const std::size_t> candidates,
                                              std::size_t limit);

}  // namespace vek::types
