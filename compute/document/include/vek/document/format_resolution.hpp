#pragma once
// Layered cell-format resolution: the built-in default, the column's and the
// row's format, the range formats covering the cell, a caller's layer (the
// table style) and the cell's own format, each later layer's present fields
// winning over the layers below.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "vek/document/cell_format.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/types/grid_index.hpp"
#include "vek/types/ids.hpp"

namespace vek::document {

struct RangeFormatIdTag {
  static constexpr std::string_view kName = "RangeFormatId";
};
using RangeFormatId = types::Id128<RangeFormatIdTag>;

// A sheet's range formats: rectangles (inclusive, 0-based) and their formats.
struct RangeFormatIndex {
  struct Entry {
    RangeFormatId id;
    std::uint32_t first_row = 0;
    std::uint32_t first_col = 0;
    std::uint32_t last_row = 0;
    std::uint32_t last_col = 0;
  };
  std::vector<Entry> entries;
  absl::flat_hash_map<RangeFormatId, CellFormat> formats;
};

// The sheet's stored range formats (`rangeFormats`), in the map's order: an
// entry needs a hexadecimal key, a map value with the four numeric bounds
// `_sr`, `_sc`, `_er`, `_ec` (clamped into 32 bits) and at least one format
// key or an `xi` key; anything else is skipped. Empty without the map.
RangeFormatIndex read_range_format_index(const WorkbookDoc& wb, SheetId sheet);

// Calibri 11 pt, black, not bold, italic or struck, no underline, no wrap,
// locked, not hidden, general horizontal and bottom vertical alignment.
const CellFormat& default_cell_format();

// The range formats covering a position, ascending by id (entries whose id
// has no format are skipped).
std::vector<std::pair<RangeFormatId, const CellFormat*>> range_formats_covering(const RangeFormatIndex& index,
                                                                                std::uint32_t row, std::uint32_t col);

// The covering range formats, combined (greatest id wins per field), over `base`.
CellFormat apply_range_formats(const CellFormat& base, std::uint32_t row, std::uint32_t col,
                               const RangeFormatIndex* index);

// The column's (row's) format: the axis id at the index keys the sheet's
// `colFormats` (`rowFormats`) map; none without axis stores, outside the
// axis, or for an entry that is not a map.
std::optional<CellFormat> read_col_format_at(const WorkbookDoc& wb, SheetId sheet, std::uint32_t col,
                                             const types::GridIndex* axes);
std::optional<CellFormat> read_row_format_at(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row,
                                             const types::GridIndex* axes);

// All six layers: default, column, row, range formats, the caller's layer
// and the cell's own format (read by its key from `cellProperties`).
CellFormat resolve_cell_format(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key, std::uint32_t row,
                               std::uint32_t col, const CellFormat* caller_layer, const types::GridIndex* axes,
                               const RangeFormatIndex* range_formats);
// The same with the cell's own format given by the caller.
CellFormat resolve_cell_format_with_layers(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row, std::uint32_t col,
                                           const CellFormat* caller_layer, const CellFormat* cell_format,
                                           const types::GridIndex* axes, const RangeFormatIndex* range_formats);
// Default, column, row and range formats: a position without a cell.
CellFormat resolve_position_format(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row, std::uint32_t col,
                                   const types::GridIndex* axes, const RangeFormatIndex* range_formats);

}  // namespace vek::document
