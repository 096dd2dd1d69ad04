#include "vek/types/array_access.hpp"

#include <fmt/format.h>

#include "vek/types/panic.hpp"

namespace vek::types {

namespace {

CellValue ref_error() { return CellValue::error(CellErrorKind::Ref); }

CellValue row_of(const CellArray& array, std::size_t r) {
  const auto row = array.row(r);
  return CellValue::single_row_array(std::vector<CellValue>(row.begin(), row.end()));
}

CellValue column_of(const CellArray& array, std::size_t c) {
  std::vector<CellValue> out;
  out.reserve(array.rows());
  for (const CellValue& v : array.col_iter(c)) out.push_back(v);
  return CellValue::single_column_array(std::move(out));
}

CellValue copy_of(const CellArray& array) {
  const auto data = array.data();
  return CellValue::new_array(std::vector<CellValue>(data.begin(), data.end()), array.cols());
}

const CellValue& element(const CellArray& array, std::size_t r, std::size_t c) {
  return array.data()[r * array.cols() + c];
}

}  // namespace

std::expected<CellValue, CellErrorKind> lift_to_array(const CellValue& value) {
  if (value.is_error()) return std::unexpected(value.error_kind());
  if (value.is_array()) return value;
  return CellValue::new_array({value}, 1);
}

CellValue row_at(const CellValue& value, std::size_t i) {
  if (!value.is_array()) {
    if (i == 0) return value;
    return CellValue::error(CellErrorKind::Ref,
                            fmt::format("return value index ({}) out of range for scalar value", i));
  }
  const CellArray& array = value.as_array();
  const std::size_t cols = array.cols();
  const std::size_t rows = array.rows();
  if (cols != 0 && rows == 1) {
    if (i < cols) return array.data()[i];
    return CellValue::error(CellErrorKind::Ref,
                            fmt::format("return array column index ({}) out of range ({})", i, cols));
  }
  if (i >= rows) {
    return CellValue::error(CellErrorKind::Ref, fmt::format("return array row index ({}) out of range ({})", i, rows));
  }
  if (cols == 1) return element(array, i, 0);
  return row_of(array, i);
}

CellValue index_array(const CellArray& array, std::size_t row, std::size_t col, bool col_given) {
  const std::size_t cols = array.cols();
  const std::size_t rows = array.rows();
  if (!col_given) {
    if (rows == 1) {
      if (row == 0) return row_of(array, 0);
      return row <= cols ? element(array, 0, row - 1) : ref_error();
    }
    if (cols == 1) {
      if (row == 0) return column_of(array, 0);
      return row <= rows ? element(array, row - 1, 0) : ref_error();
    }
    if (row == 0) return copy_of(array);
    return row <= rows ? row_of(array, row - 1) : ref_error();
  }
  if (row >= 1 && col >= 1) return (row <= rows && col <= cols) ? element(array, row - 1, col - 1) : ref_error();
  if (row >= 1) return row <= rows ? row_of(array, row - 1) : ref_error();
  if (col >= 1) {
    if (col > cols) return CellValue::single_column_array(std::vector<CellValue>(rows, ref_error()));
    return column_of(array, col - 1);
  }
  return copy_of(array);
}

std::vector<CellValue> column_values(const CellArray& array, std::size_t col, std::size_t first_row,
                                     std::size_t end_row) {
  std::vector<CellValue> out;
  if (end_row <= first_row) return out;
  out.reserve(end_row - first_row);
  const auto data = array.data();
  for (std::size_t r = first_row; r < end_row; ++r) {
    const std::size_t at = r * array.cols() + col;
    if (at >= data.size()) {
      panic(fmt::format("index out of bounds: the len is {} but the index is {}", data.size(), at));
    }
    out.push_back(data[at]);
  }
  return out;
}

CellValue array_block(const CellArray& array, std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1) {
  const std::size_t cols = array.cols();
  const CellValue* data = array.data().data();
  std::vector<CellValue> out;
  out.reserve((r1 - r0) * (c1 - c0));
  for (std::size_t r = r0; r < r1; ++r) out.insert(out.end(), data + r * cols + c0, data + r * cols + c1);
  return CellValue::new_array(std::move(out), c1 - c0);
}

std::optional<CellValue> FilteredValues::next() {
  const std::size_t n = std::min(values_.size(), include_.size());
  while (pos_ < n) {
    const std::size_t at = pos_++;
    if (include_[at]) return values_[at];
  }
  return std::nullopt;
}

FilteredValues filtered_values(std::span<const CellValue> values, std::span<const bool> include) noexcept {
  return FilteredValues(values, include);
}

}  // namespace vek::types
