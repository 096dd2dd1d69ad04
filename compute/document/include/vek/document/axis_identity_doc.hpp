#pragma once
// The identities of a sheet's grid in the document: `rowOrder`, `colOrder`
// and the `posToId`/`idToPos` maps of `gridIndex`, kept in step with the
// sheet's in-memory grid index; and obtaining a cell's id at a position.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "absl/container/flat_hash_map.h"
#include "vek/collab/doc.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/types/compute_error.hpp"
#include "vek/types/grid_bounds.hpp"
#include "vek/types/grid_index.hpp"

namespace vek::document {

// The grid indexes of the engine, by sheet.
using GridIndexMap = absl::flat_hash_map<SheetId, types::GridIndex>;

// What the axis operations ask of the computed-value mirror: the virtual id
// under which it addresses a position inside one of the sheet's projected
// areas (spilled arrays and the like), or none.
class VirtualCellSource {
 public:
  virtual ~VirtualCellSource() = default;
  virtual std::optional<CellId> virtual_cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const = 0;
};

// Rows beyond this index and columns beyond this one are not given ids.
using types::kMaxColIndex;
using types::kMaxRowIndex;

// The cell id at a position, created when there is none, with the axis
// orders and grid-index entries of the document brought up to date in one
// write transaction with the origin "user"; none when the engine has no grid
// index for the sheet or the position lies outside the grid.
std::optional<CellId> ensure_cell_id_at(GridIndexMap& grids, const VirtualCellSource* mirror, const WorkbookDoc& wb,
                                        SheetId sheet, std::uint32_t row, std::uint32_t col);

// Extends the axes in memory and appends the new ids to `rowOrder` and
// `colOrder` so that they cover the position (clamped to the grid limits).
std::expected<void, types::ComputeError> ensure_axis_ids(types::GridIndex* grid, collab::MapRef sheets,
                                                         collab::WriteTxn& txn, SheetId sheet, std::uint32_t row,
                                                         std::uint32_t col);

// Rewrites `rowOrder` and `colOrder` whole from the grid index and drops the
// compact `rowAxis` and `colAxis` entries.
std::expected<void, types::ComputeError> write_axis_identity(const types::GridIndex* grid, collab::MapRef sheets,
                                                             collab::WriteTxn& txn, SheetId sheet);

// Records one cell's position in `posToId` and `idToPos` (writing only what
// differs; entries are never removed here).
void write_grid_index_entry(collab::WriteTxn& txn, const collab::MapRef& sheets, std::string_view sheet_key,
                            std::string_view cell_key, std::string_view row_key, std::string_view col_key);

// Removes a cell's `idToPos` entry and the `posToId` entry of the position it
// named, inside the caller's transaction; nothing when the `idToPos` entry is
// missing or not text.
void remove_grid_index_entry(collab::WriteTxn& txn, const collab::MapRef& sheets, std::string_view sheet_key,
                             std::string_view cell_key);

// Lets an empty position adopt the virtual id the mirror uses for it.
void register_cell_in_grid(const VirtualCellSource* mirror, SheetId sheet, types::GridIndex& grid, std::uint32_t row,
                           std::uint32_t col);

}  // namespace vek::document
