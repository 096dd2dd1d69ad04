#pragma once
// Stored cells: a cell lives in its sheet's `cells` map under its id, as a
// small map of short keys (value, formula, identity formula, array range).
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/document/doc_value.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/identity_formula.hpp"

namespace vek::document {

struct StoredCell {
  std::optional<std::string> formula;  // with a leading "="
  std::optional<types::IdentityFormula> identity;
  types::CellValue value;
  std::optional<std::string> array_ref;
};

// The value as stored in `v`: numbers, texts and booleans as themselves,
// an error as its display text, empty as null, a checkbox as its value
// flag, an array as its display text, an image as its alternative text or
// else its source.
DocValue cell_value_to_doc_value(const types::CellValue& value);

// The entries of a new cell map: `v`, and `f` when a formula is given.
struct CellEntry {
  DocValue value;
  std::optional<std::string> formula;
};
CellEntry write_cell_entry(const types::CellValue& value, std::optional<std::string_view> formula);

// Stores `entry` as a new map under `cell_key` in a sheet's `cells` map
// (replacing an earlier record); returns the new cell map.
collab::MapRef insert_cell_entry(collab::WriteTxn& txn, collab::MapRef cells, std::string_view cell_key,
                                 const CellEntry& entry);

// Writes `ar` into a cell map.
void write_cell_ar_entry(collab::MapRef cell, collab::WriteTxn& txn, std::string_view array_ref);

// The `fr` text of an identity formula's references, and its reader (none
// when the text is not such an array).
std::string identity_refs_to_json(std::span<const types::IdentityRef> refs);
std::optional<std::vector<types::IdentityRef>> identity_refs_from_json(std::string_view text);

// The value stored in a cell map's `v` (see the reading rules).
types::CellValue read_cell_value_field(const collab::Txn& txn, const collab::MapRef& cell);

// The cell's record, or none when the sheet, its `cells` map or the cell is
// missing or not a map.
std::optional<StoredCell> read_cell(const WorkbookDoc& wb, SheetId sheet, CellId cell);
std::optional<StoredCell> read_cell_in(const collab::Txn& txn, const collab::MapRef& cells_map, CellId cell);

// The cell id recorded at a position through `rowOrder`, `colOrder` and `posToId`.
std::optional<CellId> cell_id_at_position(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row, std::uint32_t col);

}  // namespace vek::document
