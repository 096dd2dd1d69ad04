#pragma once
// Small lookups of a sheet's document maps by an engine coordinate: the
// column schema of a column, and dropping the cached value provenance that
// import recorded for a cell once it is written. (The column and row formats
// are read by format_resolution.hpp, hidden rows by sheet_dimensions.hpp, the
// grid-index entry of a cell removed by axis_identity_doc.hpp.)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/types/grid_index.hpp"

namespace vek::document {

// A column's stored schema entry as far as these lookups read it: the texts
// of its `id`, `name` and `type`.
struct SchemaConstraints {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> type;
  friend bool operator==(const SchemaConstraints&, const SchemaConstraints&) = default;
};

// None when the map holds none of `type`, `id` and `name` as text.
std::optional<SchemaConstraints> schema_constraints_from_doc_map(const collab::Txn& txn, const collab::MapRef& map);

// The schema stored in `schemas` under the column's id (found through the
// grid index's column store; none without one, or outside the axis).
std::optional<SchemaConstraints> read_col_keyed_value(const WorkbookDoc& wb, SheetId sheet, std::uint32_t col,
                                                      const types::GridIndex* axes);

// Clears the cell's formula-cache provenance, result type and empty-cached
// flag; deletes its `cellProperties` entry when nothing else is left, writes
// the rest back otherwise, and writes nothing when none of the three is set.
void clear_formula_cache_provenance(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key);

// The `cellRef` texts of the sheet's comment entries that are maps, in map
// order; empty without a comments map.
std::vector<std::string> commented_cell_refs(const WorkbookDoc& wb, SheetId sheet);

// True when the sheet's `sparklines` map holds the position's cell key.
bool has_sparkline_at(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row, std::uint32_t col);

}  // namespace vek::document
