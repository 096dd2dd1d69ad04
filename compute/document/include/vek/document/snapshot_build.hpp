#pragma once
// Building a fresh document from a workbook snapshot in one transaction, and
// the bulk writers that the build and workbook hydration share.
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <utility>

#include "vek/collab/doc.hpp"
#include "vek/document/cell_format.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/document/snapshot.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/types/compute_error.hpp"

namespace vek::document {

// The schema version of every document built from a snapshot.
inline constexpr std::int64_t kSnapshotSchemaVersion = 18;

// Writes the snapshot's sheets (ids, axis orders, grid index, cells, the
// empty child maps, ranges) and data-table regions into the document in one
// transaction without origin. Before anything is written every sheet and cell
// id is read and the snapshot is checked, so a refused snapshot leaves the
// document untouched. Refused besides unreadable ids (InvalidInput): a sheet
// id given twice, a sheet of more rows or columns than the grid has, a cell
// at or beyond the grid's last row or column. A cell beyond its sheet's size
// but inside the grid is stored without grid-index entries. A failed
// allocation gives an error ending in "out of memory" (InternalPanic, or the
// id reader's error when it failed there): during the checks the document is
// left untouched, while writing it keeps part of the snapshot and is not fit
// for use.
std::expected<void, types::ComputeError> build_doc_from_snapshot(const WorkbookDoc& wb,
                                                                 const WorkbookSnapshot& snapshot);

// One map per region in `dataTableRegions`, keyed by the sheet text and the
// four bounds; nothing for an empty list.
void write_data_table_regions(collab::WriteTxn& txn, collab::MapRef workbook,
                              std::span<const DataTableRegionDef> regions);

// For each (cell index, style index) pair: the palette format's short-key
// entries and `xi` as a new map under the cell's key; pairs out of range are
// skipped.
void write_imported_cell_styles(collab::WriteTxn& txn, collab::MapRef cell_properties,
                                std::span<const std::string_view> cell_keys,
                                std::span<const std::pair<std::uint32_t, std::uint32_t>> cell_styles,
                                std::span<const CellFormat> palette);

}  // namespace vek::document
