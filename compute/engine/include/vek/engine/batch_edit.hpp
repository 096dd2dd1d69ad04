#pragma once
// Writing a batch of cells in one go: placement (one entry per position,
// every position inside the sheet, the row and column identities grown to
// cover the batch, every cell recorded in the grid index and the document in
// one "user" transaction), then the batch cell edit on top of it: typed
// input read under the target cell's number format and the workbook's
// conversion policy, the computed side brought along, one recalculation,
// and a report of the typed inputs the policy kept as text.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/engine/cell_writes.hpp"
#include "vek/engine/recalc_records.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/formats/typed_input.hpp"
#include "vek/json/value.hpp"

namespace vek::engine {

// ---- placement ----

// Where one entry of a batch writes.
struct BatchCell {
  SheetId sheet;
  CellId cell;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// The entries kept when the last write to a position wins, as indexes in
// input order; two different ids at one position refuse the batch.
std::expected<std::vector<std::size_t>, ComputeError> deduplicate_batch(std::span<const BatchCell> cells);
// The first entry outside the sheet's grid refuses the batch.
std::expected<void, ComputeError> check_batch_bounds(std::span<const BatchCell> cells);

// One placed entry: its cell and what the document records for it (`f`
// only for a formula, its text without "=").
struct PlacedEntry {
  BatchCell at;
  CellValue value;
  std::optional<std::string> formula;
};

// Grows every touched sheet's row and column identities (in memory and in
// the document) to the batch's largest row and column.
std::expected<void, ComputeError> grow_axis_identities(collab::WriteTxn& txn, const collab::MapRef& sheets,
                                                       document::GridIndexMap& grids,
                                                       std::span<const PlacedEntry> entries);
// Records each entry at its position in the grid index, its cell entry in
// `cells` and its position in `posToId` and `idToPos`.
std::expected<void, ComputeError> place_entries(collab::WriteTxn& txn, const collab::MapRef& sheets,
                                                document::GridIndexMap& grids, std::span<const PlacedEntry> entries);

// Removes the markers of how a cell's previous value was stored from its
// `cellProperties` entry (the format and the rest stay; an entry left
// empty goes).
void reset_value_metadata(collab::WriteTxn& txn, const document::WorkbookDoc& wb, SheetId sheet,
                          std::string_view cell_key);

// ---- the batch cell edit ----

inline constexpr std::size_t kMaxPreservedOutcomes = 1000;
inline constexpr std::size_t kMaxSubmittedTextBytes = 128;
inline constexpr std::size_t kSubmittedTextCutBytes = 125;

// The text an outcome reports: the whole input up to 128 bytes, else its
// first characters within 125 bytes and "...".
std::string submitted_text(std::string_view typed, bool& truncated);

// Applies the edits as one unit, recalculates once and answers the delta
// batch with the completed record; the first 1,000 typed inputs the policy
// kept as text and their summary ride along on the mutation result.
std::expected<EditAnswer, ComputeError> apply_cell_edit_batch(StorageEngine& engine,
                                                              std::span<const CellEditRecord> edits,
                                                              bool skip_cycle_check);

// ---- writes by position and literal batches ----

// A cell write addressed by position only.
struct PositionedInput {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  EntryInput input;
};

// The id of the cell at the position: the grid index's, else the virtual id
// of a position inside one of the mirror's projected areas (then recorded in
// the grid index); none without either or without a grid index.
std::optional<CellId> cell_id_at_position(StorageEngine& engine, SheetId sheet, std::uint32_t row, std::uint32_t col);

// The last input per position wins; clears of positions without a cell are
// dropped, other inputs at such positions get fresh ids; then the batch cell
// edit. Nothing left to write gives an empty result.
std::expected<EditAnswer, ComputeError> set_cells_by_position(StorageEngine& engine,
                                                              std::span<const PositionedInput> inputs,
                                                              bool skip_cycle_check);

// Ready values (and formula texts) into cells that have their ids: the same
// placement as the batch cell edit, the range guards, then the value path.
std::expected<RecalcResult, ComputeError> apply_literal_value_batch(StorageEngine& engine,
                                                                    std::span<const CellValueWrite> writes,
                                                                    bool skip_cycle_check);

}  // namespace vek::engine
