#pragma once
// A sheet's row and column layout, built from the shared document, and the
// pixel searches of the engine's row and column pixel commands.
#include <cstdint>

#include "vek/document/workbook_doc.hpp"
#include "vek/layout_index/layout_index.hpp"
#include "vek/types/grid_index.hpp"

namespace vek::layout_index {

// The sizes used when a sheet has no layout: rows 20 pixels, columns 72.
inline constexpr double kDefaultRowHeightPx = 20.0;
inline constexpr double kDefaultColWidthPx = 72.0;

struct SheetLayout {
  LayoutIndex rows;
  LayoutIndex cols;
};

// A column width in characters as pixels: 0 for a width of 0 or less, else
// trunc(((w × 256 + 16) / 256) × 8) + 5 (8.43 characters are 72 pixels).
double char_width_to_pixels(double chars);
// A row height in points as pixels (× 96 / 72).
double points_to_pixels(double points);

// The layout of a sheet: default sizes from its properties (20 pixels and
// 8.43 characters without them), custom heights and widths from
// `rowHeights` and `colWidths` (keys are row and column ids in hexadecimal,
// resolved through the axes when they are given), hidden rows and columns
// from `hiddenRows` and `hiddenCols` and from collapsed or hidden outline
// groups. Counts beyond the grid are taken as the grid's limits; sizes that
// are not finite are skipped.
SheetLayout build_sheet_layout_index(const document::WorkbookDoc& wb, types::SheetId sheet, std::uint32_t row_count,
                                     std::uint32_t col_count, const types::GridIndex* axes);

struct AxisHit {
  std::uint32_t index = 0;
  double offset = 0;  // left inside the index
};

// The row (column) under a pixel offset in the sheet's cached layout;
// without one (`layout` null) the offset divided by 20 (72), truncated,
// at least 0 and at most 4294967295 (a NaN offset gives 0).
AxisHit row_at_pixel(const SheetLayout* layout, double y);
AxisHit col_at_pixel(const SheetLayout* layout, double x);

}  // namespace vek::layout_index
