#pragma once
// The table-style layer of format resolution: the fill, font colour and
// weight that the table covering a cell gives it.
#include <cstdint>
#include <optional>
#include <span>

#include "vek/document/cell_format.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/table_def.hpp"

namespace vek::document {

using types::TableDef;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What a table's style gives one of its cells.
struct TableStyleCellStyle {
  std::optional<Rgb> fill;
  std::optional<Rgb> font;
  std::optional<bool> bold;
  friend bool operator==(const TableStyleCellStyle&, const TableStyleCellStyle&) = default;
};

// The table style's outcome at a position; none outside the table.
using TableStyleCellFn = std::optional<TableStyleCellStyle> (*)(const TableDef& table, std::uint32_t row,
                                                               std::uint32_t col);

// The first table of the sheet that covers the position decides; its style
// outcome becomes a format with only the fill colour, the font colour
// ("#" and lower-case hexadecimal digits) and bold set. None when no table
// of the sheet covers the position, or when its style gives nothing.
std::optional<CellFormat> table_style_format_at(std::span<const TableDef> tables, types::SheetId sheet,
                                                std::uint32_t row, std::uint32_t col, TableStyleCellFn cell_style);

}  // namespace vek::document
