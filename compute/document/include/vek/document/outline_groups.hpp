#pragma once
// A sheet's outline: the row and column groups and the outline settings kept
// in its `grouping` map, and the rows and columns that collapsed or hidden
// groups hide.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vek/document/workbook_doc.hpp"

namespace vek::document {

enum class OutlineAxis : std::uint8_t { Row, Column };

struct OutlineGroup {
  std::string id;
  std::string sheet_id;
  OutlineAxis axis = OutlineAxis::Row;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // inclusive
  std::uint32_t level = 0;
  bool collapsed = false;
  std::optional<std::string> parent_id;
  bool hidden = false;
  bool collapsed_on_member = false;
  friend bool operator==(const OutlineGroup&, const OutlineGroup&) = default;
};

struct SheetGrouping {
  std::vector<OutlineGroup> row_groups;
  std::vector<OutlineGroup> column_groups;
  bool summary_rows_below = true;
  bool summary_columns_right = true;
  bool show_outline_symbols = true;
  bool show_outline_level_buttons = true;
  friend bool operator==(const SheetGrouping&, const SheetGrouping&) = default;
};

// The sheet's grouping, read in a transaction of its own; the default
// grouping when the sheet or its `grouping` map is missing. Each group list
// comes back ordered by the numeric value of its entry keys.
SheetGrouping read_sheet_grouping(const WorkbookDoc& wb, SheetId sheet);

// The indexes, ascending and distinct, covered by the row (column) groups
// whose collapsed or hidden flag is set. Only indexes inside the grid are
// listed (rows up to kMaxRowIndex, columns up to kMaxColIndex), so a group
// stored with an enormous end yields a bounded list.
std::vector<std::uint32_t> collapsed_group_rows(const WorkbookDoc& wb, SheetId sheet);
std::vector<std::uint32_t> collapsed_group_cols(const WorkbookDoc& wb, SheetId sheet);

}  // namespace vek::document
