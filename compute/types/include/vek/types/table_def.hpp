#pragma once
// A table of the workbook: its ids and names, the sheet and inclusive
// rectangle it covers (the header row, when it has one, is the first row),
// its columns left to right, its style and its flags. The one record every
// reader of tables takes: structured references, the table-style layer of
// format resolution and the table list. Stored forms that keep the sheet id
// as text convert it when they are read or written.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/types/enum_names.hpp"
#include "vek/types/ids.hpp"

namespace vek::types {

enum class TotalsFunction : std::uint8_t { Average, Count, CountNums, Max, Min, StdDev, Sum, Var, Custom, None };

inline constexpr std::array<std::string_view, 10> kTotalsFunctionNames = {
    "average", "count", "countNums", "max", "min", "stdDev", "sum", "var", "custom", "none"};
constexpr const auto& enum_names(TotalsFunction) { return kTotalsFunctionNames; }

struct TableColumn {
  std::string id;  // the 1-based position when the column was made, as decimal text
  std::string name;
  std::optional<std::string> totals_label;
  std::optional<std::string> calculated_formula;
  std::uint32_t index = 0;  // the 0-based position in the table
  std::optional<TotalsFunction> totals_function;
  friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

struct TableDef {
  std::string id;
  std::string name;  // the key of every lookup, compared ignoring ASCII case
  std::string display_name;
  SheetId sheet_id;
  std::vector<TableColumn> columns;
  std::string style;  // a table style name, or empty
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  bool has_header_row = true;
  bool has_totals_row = false;
  bool banded_rows = true;
  bool banded_columns = false;
  bool emphasize_first_column = false;
  bool emphasize_last_column = false;
  bool show_filter_buttons = true;
  bool auto_expand = true;
  bool auto_calculated_columns = true;

  // The position lies inside the table's rectangle.
  bool covers(std::uint32_t row, std::uint32_t col) const noexcept {
    return row >= start_row && row <= end_row && col >= start_col && col <= end_col;
  }
  friend bool operator==(const TableDef&, const TableDef&) = default;
};

}  // namespace vek::types
