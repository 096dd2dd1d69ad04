#pragma once
// The stored dimensions of a sheet that are not kept per row or column id:
// the default row height and column width of its `properties` map and the
// hidden row and column indexes of its `hiddenRows` and `hiddenCols` maps.
#include <cstdint>
#include <optional>
#include <vector>

#include "vek/document/workbook_doc.hpp"

namespace vek::document {

// Built-in defaults: a row is 15 points high, a column 8.43 characters wide.
inline constexpr double kDefaultRowHeightPoints = 15.0;
inline constexpr double kDefaultColWidthChars = 8.43;

// The default sizes of a sheet's `properties` map; a key that holds no
// number reads as the built-in default.
struct SheetMeta {
  double default_row_height = kDefaultRowHeightPoints;  // points
  double default_col_width = kDefaultColWidthChars;     // characters
  friend bool operator==(const SheetMeta&, const SheetMeta&) = default;
};

// None when the sheet or its `properties` map is missing.
std::optional<SheetMeta> read_sheet_properties(const WorkbookDoc& wb, SheetId sheet);

// The indexes held in the sheet's `hiddenRows` (`hiddenCols`) map, ascending:
// the entries whose value is true and whose key is a decimal unsigned 32-bit
// number (an optional leading "+"). Empty when the sheet or the map is missing.
std::vector<std::uint32_t> read_hidden_rows(const WorkbookDoc& wb, SheetId sheet);
std::vector<std::uint32_t> read_hidden_cols(const WorkbookDoc& wb, SheetId sheet);

// True only when `hiddenRows` holds the boolean true under the row's decimal
// index (no sign, no leading zeros).
bool is_row_hidden(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row);

}  // namespace vek::document
