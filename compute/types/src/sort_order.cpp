#include "vek/types/sort_order.hpp"

#include <algorithm>
#include <numeric>

#include "vek/types/compare_values.hpp"

namespace vek::types {

namespace {

const CellValue& null_value() {
  static const CellValue& v = *new CellValue();
  return v;
}

std::weak_ordering reverse(std::weak_ordering o) { return 0 <=> o; }

}  // namespace

std::weak_ordering compare_sort_keys(const CellValue& a, const CellValue& b, std::int64_t order) {
  std::weak_ordering result = std::weak_ordering::equivalent;
  if (a.is_null() || b.is_null()) {
    if (!b.is_null()) result = std::weak_ordering::greater;
    else if (!a.is_null()) result = std::weak_ordering::less;
  } else {
    result = compare_values(a, b);
  }
  return order < 0 ? reverse(result) : result;
}

std::vector<std::size_t> identity_permutation(std::size_t n) {
  std::vector<std::size_t> out(n);
  std::iota(out.begin(), out.end(), std::size_t{0});
  return out;
}

void sort_row_indices(const CellArray& array, std::size_t key_col, std::int64_t order,
                      std::span<std::size_t> positions) {
  const auto key = [&](std::size_t r) -> const CellValue& {
    const auto row = array.row(r);
    return key_col < row.size() ? row[key_col] : null_value();
  };
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t x, std::size_t y) {
    return compare_sort_keys(key(x), key(y), order) < 0;
  });
}

void sort_column_indices(const CellArray& array, std::size_t key_row, std::int64_t order,
                         std::span<std::size_t> positions) {
  const bool row_present = key_row < array.rows();
  const auto key = [&](std::size_t c) -> const CellValue& {
    if (!row_present || c >= array.cols()) return null_value();
    return array.data()[key_row * array.cols() + c];
  };
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t x, std::size_t y) {
    return compare_sort_keys(key(x), key(y), order) < 0;
  });
}

std::vector<std::vector<CellValue>> rows_in_column_order(const CellArray& array,
                                                         std::span<const std::size_t> columns,
                                                         std::size_t first_row, std::size_t end_row) {
  std::vector<std::vector<CellValue>> out;
  if (end_row <= first_row) return out;
  out.reserve(end_row - first_row);
  const std::size_t rows = array.rows();
  const std::size_t cols = array.cols();
  for (std::size_t r = first_row; r < end_row; ++r) {
    std::vector<CellValue>& row = out.emplace_back();
    row.reserve(columns.size());
    for (const std::size_t c : columns) {
      if (r < rows && c < cols) {
        row.push_back(array.data()[r * cols + c]);
      } else {
        row.emplace_back();
      }
    }
  }
  return out;
}

std::vector<std::size_t> distinct_row_indices(const CellArray& array, std::span<const std::size_t> candidates,
                                              std::size_t limit) {
  std::vector<std::size_t> kept;
  for (const std::size_t candidate : candidates) {
    const auto row = array.row(candidate);
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](std::size_t k) {
      const auto other = array.row(k);
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (compare_values(row[c], other[c]) != 0) return false;
      }
      return true;
    });
    if (seen) continue;
    kept.push_back(candidate);
    if (kept.size() == limit) break;
  }
  return kept;
}

}  // namespace vek::types
