#include "vek/document/table_style.hpp"

#include <fmt/format.h>

namespace vek::document {
namespace {

std::string hex_colour(Rgb c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b); }

}  // namespace

std::optional<CellFormat> table_style_format_at(std::span<const TableDef> tables, types::SheetId sheet,
                                                std::uint32_t row, std::uint32_t col, TableStyleCellFn cell_style) {
  for (const TableDef& t : tables) {
    if (t.sheet_id != sheet || !t.covers(row, col)) continue;
    const auto outcome = cell_style(t, row, col);
    if (!outcome) return std::nullopt;
    CellFormat f;
    if (outcome->fill) f.background_color = hex_colour(*outcome->fill);
    if (outcome->font) f.font_color = hex_colour(*outcome->font);
    f.bold = outcome->bold;
    return f;
  }
  return std::nullopt;
}

}  // namespace vek::document
