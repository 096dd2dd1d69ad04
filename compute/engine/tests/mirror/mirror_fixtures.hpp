#pragma once
// Small sheets for the mirror's tests: snapshots built from cells and ranges.
#include <optional>
#include <string>
#include <vector>

#include "vek/engine/mirror.hpp"

namespace vek::engine::mirror_testing {

using document::CellData;
using document::RangeData;
using document::SheetSnapshot;

inline CellValue num(double x) { return CellValue::number(x); }
inline CellValue text(std::string_view t) { return CellValue::from_text(t); }

inline CellData cell(CellId id, std::uint32_t row, std::uint32_t col, CellValue value = CellValue(),
                     std::optional<std::string> formula = std::nullopt,
                     std::optional<std::string> array_ref = std::nullopt) {
  CellData c;
  c.cell_id = id.to_hex();
  c.row = row;
  c.col = col;
  c.value = std::move(value);
  c.formula = std::move(formula);
  c.array_ref = std::move(array_ref);
  return c;
}

inline SheetSnapshot snapshot(SheetId id, std::string name, std::vector<CellData> cells = {}, std::uint32_t rows = 0,
                              std::uint32_t cols = 0, std::vector<RangeData> ranges = {}) {
  SheetSnapshot s;
  s.id = id.to_hex();
  s.name = std::move(name);
  s.rows = rows;
  s.cols = cols;
  s.cells = std::move(cells);
  s.ranges = std::move(ranges);
  return s;
}

// Row and column ids for a sheet: row r is RowId{base + r}, column c is
// ColId{base + 0x10000 + c}.
inline std::vector<RowId> row_ids(std::uint32_t n, std::uint64_t base = 0x1000) {
  std::vector<RowId> out;
  for (std::uint32_t r = 0; r < n; ++r) out.emplace_back(base, r);
  return out;
}
inline std::vector<ColId> col_ids(std::uint32_t n, std::uint64_t base = 0x1000) {
  std::vector<ColId> out;
  for (std::uint32_t c = 0; c < n; ++c) out.emplace_back(base, 0x10000 + c);
  return out;
}

inline const CellValue& value_or_empty(const CellValue* v) {
  static const CellValue empty;
  return v == nullptr ? empty : *v;
}

}  // namespace vek::engine::mirror_testing
