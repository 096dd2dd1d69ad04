#pragma once
// The workbook snapshot: the JSON description of a workbook that an engine
// is built from (sheets with their cells and ranges, data-table regions,
// calculation settings), and its reader.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/document/range_metadata.hpp"
#include "vek/json/error.hpp"
#include "vek/json/value.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/identity_formula.hpp"

namespace vek::document {

struct CellData {
  std::string cell_id;  // read as an id when the document is built
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  types::CellValue value;
  std::optional<std::string> formula;
  std::optional<types::IdentityFormula> identity_formula;
  std::optional<std::string> array_ref;
};

struct SheetSnapshot {
  std::string id;  // read as an id when the document is built
  std::string name;
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  std::vector<CellData> cells;
  std::vector<RangeData> ranges;
};

// An input cell of a data table: by its id, or by sheet and position.
namespace cell_ref {
struct Positional {
  types::SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const Positional&, const Positional&) = default;
};
}  // namespace cell_ref
struct CellRef : std::variant<types::CellId, cell_ref::Positional> {
  using variant::variant;
};

struct DataTableOoxmlFlags {
  std::optional<std::string> r1;
  std::optional<std::string> r2;
  bool aca = false;
  bool ca = false;
  bool bx = false;
  bool dt2d = false;
  bool dtr = false;
  bool del1 = false;
  bool del2 = false;
};

struct DataTableRegionDef {
  std::string sheet;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  std::optional<CellRef> row_input_ref;
  std::optional<CellRef> col_input_ref;
  std::optional<DataTableOoxmlFlags> ooxml_flags;
};

struct WorkbookSnapshot {
  std::vector<SheetSnapshot> sheets;
  // Kept as read; their records are read by the operations that use them.
  std::vector<json::Value> named_ranges;
  std::vector<json::Value> tables;
  std::vector<json::Value> pivot_tables;
  std::vector<DataTableRegionDef> data_table_regions;
  bool iterative_calc = false;
  std::uint32_t max_iterations = 100;
  double max_change = 0.001;
  std::optional<json::Value> calculation_settings;
};

// Reads the whole text (object or array form; only white space may follow).
std::expected<WorkbookSnapshot, json::JsonError> read_workbook_snapshot(std::string_view text);

// The JSON text of an input cell reference: {"Positional":{...}} or {"Resolved":"<id>"}.
std::string write_cell_ref_json(const CellRef& ref);

}  // namespace vek::document
