#pragma once
// Cell writes reaching the computed state. The shared document already holds
// the new cell entries when these run; what remains is the engine's side:
// the mirror's values, the spill and array projections the writes overlap,
// the formula registrations, and one recalculation for the whole batch.
//
// Two guards keep arrays whole: the range guard of the value path refuses
// any write into part of an array, spill or data-table body; the batch
// check of the edit path also lets a batch through that clears an array's
// anchor (or a spill's source) before the rest of its cells.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vek/engine/mutation_result.hpp"
#include "vek/engine/recalc_records.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/formats/typed_input.hpp"
#include "vek/types/compute_error.hpp"
#include "vek/types/identity_formula.hpp"

namespace vek::engine {

using types::ComputeError;

// ---- the value path ----

// One write: a literal value, or a formula (the value is then ignored and
// the cell's computed value left to recalculation).
struct CellValueWrite {
  SheetId sheet_id;
  CellId cell_id;
  CellValue value;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::optional<std::string> formula;
};

// The first write of the batch that would change part of an array formula,
// a spill other than at its anchor, or a data-table body; nothing changes.
std::expected<void, ComputeError> check_range_guards(const Mirror& mirror, std::span<const CellValueWrite> writes);

// Brings the mirror and the graph in line with the writes (spills they
// overlap released) and recalculates from them once. With `unchecked` the
// range guard is skipped; `skip_cycle_check` goes to every registration.
std::expected<RecalcResult, ComputeError> write_cell_values(StorageEngine& engine,
                                                            std::span<const CellValueWrite> writes,
                                                            bool skip_cycle_check, bool unchecked);

// ---- the edit path ----

// What an edit writes.
namespace entry_input {
struct Value {
  CellValue value;
};
struct Clear {};
// A text stored as text, never parsed.
struct Literal {
  std::string text;
};
// A text as a user typed it.
struct Parse {
  std::string text;
};
}  // namespace entry_input
using EntryInput = std::variant<entry_input::Value, entry_input::Clear, entry_input::Literal, entry_input::Parse>;

// `Clear`, or `Value` holding the empty value.
bool is_clearing_input(const EntryInput& input);

struct CellEditRecord {
  SheetId sheet;
  CellId cell;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  EntryInput input;
};

// The culture, the conversion policy, the date system and the target cell's
// format category of one edit.
using EntryParseOptions = formats::ValueParseOptions;

// The whole batch against the arrays, spills and data-table bodies it would
// change in part, before anything is written; an anchor (source) cleared
// earlier in the batch lets the later clears of its cells through.
std::expected<void, ComputeError> check_partial_array_writes(const Mirror& mirror,
                                                             std::span<const CellEditRecord> edits);
// The same check for one edit against the state the earlier edits left; a
// clear of an array's own anchor takes it out of the array-formula sets.
std::expected<void, ComputeError> release_array_anchor(Mirror& mirror, SheetId sheet, CellId cell, std::uint32_t row,
                                                       std::uint32_t col, const EntryInput& input);

struct CellWriteEffects {
  std::vector<CellId> extra_seeds;
  std::vector<ProjectionChange> changes;
};
// Writes one cell into the computed state (projections it overlaps
// released first). Never fails.
CellWriteEffects write_one_cell(StorageEngine& engine, SheetId sheet, std::uint32_t row, CellId cell,
                                std::uint32_t col, const EntryInput& input, bool skip_cycle_check,
                                const EntryParseOptions& options);

// A batch of edits with the fixed options (en-US, every conversion on, the
// 1900 date system, no format category), registrations without the circle
// check; one recalculation.
std::expected<RecalcResult, ComputeError> write_cells_batch(StorageEngine& engine,
                                                            std::span<const CellEditRecord> edits);

// ---- the answer of an edit ----

// The delta batch of the registered viewports of the changed sheets
// (00 00 when none) and the mutation result.
struct EditAnswer {
  std::vector<std::uint8_t> viewportDeltas{0, 0};
  MutationResult mutation;
};

// Completes the record (display texts, annotations, the pending copy),
// makes it the mutation result's `recalc` and renders the delta batch.
EditAnswer answer_edit(StorageEngine& engine, RecalcResult record);

// ---- edits of the computed side alone ----

// One edit as the host sends it: ids as text, the value, and the formula
// with, optionally, its identity form.
struct CellEdit {
  std::string sheetId;
  std::string cellId;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellValue value;
  std::optional<std::string> formula;
  std::optional<types::IdentityFormula> identityFormula;
};

// Writes the edits into the mirror and the graph (spills they break
// released) without touching the document, then recalculates once and
// answers. An id that does not read stops the list there, without
// recalculation.
std::expected<EditAnswer, ComputeError> apply_changes(StorageEngine& engine, std::span<const CellEdit> edits,
                                                      bool skip_cycle_check);

// ---- shared pieces ----

// A parsed typed value as a cell stores it: numbers finite (negative zero
// as zero, anything else #NUM!), errors without a message.
CellValue stored_typed_value(CellValue value);

// The cells a released projection empties: every cell of its rectangle but
// the anchor, each named by the source's id; none for one cell.
std::optional<ProjectionChange> projection_spill_cells(CellId source, SheetId sheet, const ProjectionRect& rect);

// Removes the source's projection and empties its rectangle but the anchor;
// the change of the released cells when there was one to release.
struct ReleasedProjection {
  std::optional<ProjectionChange> change;
};
std::optional<ReleasedProjection> release_projection(Mirror& mirror, SheetId sheet, CellId source);

// Appends the changes to the result, leaving out the cells it already
// reports (positioned changed cells, non-empty projection cells); a change
// left with no cell is dropped.
void merge_change_lists(RecalcResult& result, std::vector<ProjectionChange> changes);


}  // namespace vek::engine
