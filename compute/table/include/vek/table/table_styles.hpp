#pragma once
// The 67 built-in table styles, each reduced to seven colours, and the
// fill, text colour and weight a table's style gives one of its cells.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vek/document/table_style.hpp"

namespace vek::table {

using document::Rgb;

struct BuiltinTableStyle {
  std::string_view id;
  Rgb header_fill;
  Rgb header_text;
  Rgb band1_fill;
  Rgb band2_fill;
  Rgb data_text;
  Rgb totals_fill;
  Rgb totals_text;
};

inline constexpr std::string_view kDefaultTableStyleId = "TableStyleMedium2";

// Exact id first; then, trimmed, "light"/"medium"/"dark" or the full prefix
// (any ASCII case) followed by a number within the family's range.
const BuiltinTableStyle* builtin_table_style(std::string_view style_id);

// The style outcome at (row, col) of the table; none outside its range.
// A style id that names no built-in style draws with the default style.
std::optional<document::TableStyleCellStyle> table_style_cell_format(const types::TableDef& table,
                                                                      std::uint32_t row, std::uint32_t col);

}  // namespace vek::table
