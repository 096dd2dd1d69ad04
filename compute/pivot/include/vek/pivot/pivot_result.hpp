#pragma once
// A computed pivot table as its output is laid out: the size of the output
// rectangle, the column header levels, the body rows with their row labels
// and values, and the grand totals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::pivot {

struct RenderedBounds {
  std::uint32_t total_rows = 0;
  std::uint32_t total_cols = 0;
  std::uint32_t first_data_row = 0;  // header rows above the body
  std::uint32_t first_data_col = 0;  // row-label columns left of the values
  std::uint32_t num_data_cols = 0;
};

// One header: the value shown and the output columns it covers.
struct PivotHeaderItem {
  types::CellValue value;
  std::uint32_t span = 1;
};

struct PivotHeaderLevel {
  std::vector<PivotHeaderItem> headers;
};

struct PivotBodyRow {
  std::vector<PivotHeaderItem> headers;  // row labels, outermost field first
  std::vector<types::CellValue> values;  // one per value column
};

struct PivotGrandTotals {
  std::optional<std::vector<types::CellValue>> row;                  // the bottom row
  std::optional<std::vector<std::vector<types::CellValue>>> column;  // per body row, the right-hand block
  std::optional<std::vector<types::CellValue>> grand;                // the bottom-right corner
  std::optional<std::string> row_label;                              // instead of "Grand Total"
};

struct PivotResult {
  RenderedBounds rendered_bounds;
  std::vector<PivotHeaderLevel> column_headers;  // top level first
  std::vector<PivotBodyRow> rows;
  PivotGrandTotals grand_totals;
};

// The caption of grand totals without a label of their own.
inline constexpr std::string_view kGrandTotalCaption = "Grand Total";

// Columns of the right-hand grand-total block: the corner's length, else the
// first body row's block, else 1; at least 1.
std::uint32_t grand_total_width(const PivotResult& result) noexcept;

}  // namespace vek::pivot
