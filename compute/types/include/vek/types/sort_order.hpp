#pragma once
// Sorting and de-duplicating arrays by the order of compare_values: key
// comparison with empty keys last, keys prepared once per row or column,
// stable sorts of row or column positions by one or more keys, rows rebuilt
// in a column order, and the selection of distinct rows. Only positions move;
// values are never copied while sorting.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vek/types/cell_value.hpp"
#include "vek/types/compare_values.hpp"

namespace vek::types {

// compare_values with Null keys after every other key; a negative order
// reverses the whole result (so empty keys come first when descending).
std::weak_ordering compare_sort_keys(const CellValue& a, const CellValue& b, std::int64_t order);

// The keys of one sort criterion: value i is the key of position i (values
// `stride` apart, so that a column of a row-major array needs no copy), and
// the direction (a negative order sorts descending).
struct SortKeyValues {
  const CellValue* first = nullptr;
  std::size_t stride = 1;
  std::size_t count = 0;
  std::int64_t order = 1;

  static SortKeyValues of(std::span<const CellValue> values, std::int64_t order) noexcept {
    return {values.data(), 1, values.size(), order};
  }
};

// Stable sort of positions by the keys in turn: the first key whose
// comparison is not equal decides; positions equal under every key keep
// their order. A position at or past a key's count reads an empty key.
void sort_positions_by_keys(std::span<std::size_t> positions, std::span<const SortKeyValues> keys);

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

// The positions, in walk order, whose row differs from the row of every
// position returned before (rows are equal when compare_values finds every
// pair of cells in one column equal); stops once n are returned, so n = 0
// returns none. Every position must be below rows.
std::vector<std::size_t> first_distinct_rows(std::span<const std::size_t> positions, std::size_t n,
                                             const CellArray& array);

// The positions, in walk order, whose row equals the row of one of the
// chosen positions (with the same row equality).
std::vector<std::size_t> rows_equal_to_any(std::span<const std::size_t> positions,
                                           std::span<const std::size_t> chosen, const CellArray& array);

// The same walk where a limit of 0 never stops it.
std::vector<std::size_t> distinct_row_indices(const CellArray& array, std::span<const std::size_t> candidates,
                                              std::size_t limit);

}  // namespace vek::types
