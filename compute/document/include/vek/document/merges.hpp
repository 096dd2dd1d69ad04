#pragma once
// Merged ranges in a sheet's `merges` map: one entry per merge, keyed by its
// top-left cell's id, as JSON text (`StoredMerge`) or as a map with short
// keys; the readers and the write that merges a rectangle.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/json/record.hpp"
#include "vek/types/compute_error.hpp"
#include "vek/types/grid_index.hpp"

namespace vek::document {

struct StoredMerge {
  std::string top_left_id;
  std::string bottom_right_id;
  std::optional<std::uint32_t> ord;
  std::uint32_t sr = 0;
  std::uint32_t sc = 0;
  std::uint32_t er = 0;
  std::uint32_t ec = 0;
  friend bool operator==(const StoredMerge&, const StoredMerge&) = default;
};
VEK_JSON_DECLARE(StoredMerge);

struct MergedRange {
  std::string top_left_id;
  std::string bottom_right_id;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  std::uint32_t row_count = 0;
  std::uint32_t col_count = 0;
  friend bool operator==(const MergedRange&, const MergedRange&) = default;
};

std::optional<collab::MapRef> get_sheet_merges_map(const collab::Txn& txn, const collab::MapRef& sheets,
                                                   std::string_view sheet_key);
// The short-key form (`sr`, `sc`, `er`, `ec` required; `tl`, `br`, `ord`).
std::optional<StoredMerge> read_merge_short_keys(const collab::Txn& txn, const collab::MapRef& map);
// Either form, with the stored rectangle.
std::optional<MergedRange> parse_merge_entry_json(const collab::Txn& txn, const collab::Value& entry);
// Either form, with the rectangle of the corners' current positions.
std::optional<MergedRange> parse_merge_entry_map(const collab::Txn& txn, const types::GridIndex& grid,
                                                 const collab::Value& entry);
std::optional<MergedRange> resolve_merge_corners(const types::GridIndex& grid, const StoredMerge& merge);

// Every readable merge of the sheet, ordered by `ord` (merges without one last).
std::vector<MergedRange> read_sheet_merges(const WorkbookDoc& wb, SheetId sheet);
// The merges that meet the inclusive rectangle, in map order.
std::vector<MergedRange> read_sheet_merges_in_range(const WorkbookDoc& wb, SheetId sheet, std::uint32_t start_row,
                                                    std::uint32_t start_col, std::uint32_t end_row,
                                                    std::uint32_t end_col);

// Merges the rectangle: none when it is reversed, a single cell or meets an
// existing merge; otherwise the corner ids' texts. `SheetNotFound` when the
// sheet has no `merges` map; the cell position error, with nothing written,
// when the rectangle reaches beyond the grid.
std::expected<std::optional<std::pair<std::string, std::string>>, types::ComputeError> merge_cells_in_doc(
    const WorkbookDoc& wb, SheetId sheet, types::GridIndex& grid, std::uint32_t start_row, std::uint32_t start_col,
    std::uint32_t end_row, std::uint32_t end_col);

}  // namespace vek::document
