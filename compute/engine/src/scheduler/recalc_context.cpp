#include "recalc_context.hpp"

#include <algorithm>

#include "vek/engine/eval_contexts.hpp"
#include "vek/engine/eval_names.hpp"

namespace vek::engine {

std::optional<CellLocation> RecalcContext::corner(const CellRef& ref) const {
  if (const auto* p = ref.as_positional()) return CellLocation{p->sheet == SheetId{} ? sheet_ : p->sheet, p->row, p->col};
  return locate_cell_id(*this, ref.as_resolved()->cell);
}

CellValue RecalcContext::cell_value(const CellRef& ref) const {
  const std::optional<CellLocation> at = corner(ref);
  if (!at) return CellValue::error(CellErrorKind::Ref);
  const CellValue* v = mirror_.get_value_at(at->sheet, at->row, at->col);
  return v == nullptr ? CellValue() : *v;
}

std::expected<CellValue, CellErrorKind> RecalcContext::range_values(const CellRef& start, const CellRef& end,
                                                                    RangeType) const {
  const std::optional<CellLocation> a = corner(start);
  const std::optional<CellLocation> b = corner(end);
  if (!a || !b || a->sheet != b->sheet) return std::unexpected(CellErrorKind::Ref);
  const std::optional<std::uint32_t> rows = mirror_.row_extent(a->sheet);
  const std::optional<std::uint32_t> cols = mirror_.col_extent(a->sheet);
  if (!rows || !cols) return std::unexpected(CellErrorKind::Ref);
  const std::uint32_t r0 = std::min(a->row, b->row);
  const std::uint32_t c0 = std::min(a->col, b->col);
  if (*rows == 0 || *cols == 0) return CellValue::from_array(types::CellArray());
  const std::uint32_t r1 = std::min(std::max(a->row, b->row), *rows - 1);
  const std::uint32_t c1 = std::min(std::max(a->col, b->col), *cols - 1);
  if (r1 < r0 || c1 < c0) return CellValue::from_array(types::CellArray());
  const std::size_t width = c1 - c0 + 1;
  std::vector<CellValue> out((static_cast<std::size_t>(r1 - r0) + 1) * width);
  for (std::uint32_t c = c0; c <= c1; ++c) {
    for (std::uint32_t r = r0; r <= r1; ++r) {
      if (const CellValue* v = mirror_.get_value_at(a->sheet, r, c)) out[(r - r0) * width + (c - c0)] = *v;
    }
  }
  return CellValue::new_array(std::move(out), width);
}

std::vector<SheetId> RecalcContext::sheet_span(SheetId first, SheetId last) const {
  return sheet_span_in(order_, first, last);
}

std::vector<std::vector<CellValue>> RecalcContext::table_area_values(const Area& area) const {
  std::vector<std::vector<CellValue>> rows;
  for (std::uint32_t r = area.start_row; r <= area.end_row; ++r) {
    std::vector<CellValue> row;
    for (std::uint32_t c = area.start_col; c <= area.end_col; ++c) {
      const CellValue* v = mirror_.get_value_at(area.sheet, r, c);
      row.push_back(v == nullptr ? CellValue() : *v);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vek::engine
