#pragma once
// Where a formula cell receives its value during recalculation: the cell's
// tree is evaluated over the mirror, an array result spills into the cells
// around it (or collapses, or fails with #SPILL!), the value is stored and
// what changed is reported.
#include <span>
#include <vector>

#include "vek/engine/eval_contexts.hpp"
#include "vek/engine/recalc_records.hpp"
#include "vek/engine/storage_engine.hpp"

namespace vek::engine {

// The lists a batch appends to.
struct EvalOutput {
  std::vector<CellChange>& changes;
  std::vector<ProjectionChange>& projections;
  std::vector<RecalcError>& errors;
  std::vector<RegistrationChange>& registrations;
  RecalcMetrics& metrics;
  // The pass's pre-built SUMIFS results, when it has some.
  const SumifsResultSet* sumifs = nullptr;
};

// The context a formula cell is evaluated in during recalculation: the
// mirror, the cell and its sheet, the engine's sheet order and formula
// tables, and the recalculation's range store when one is given.
MirrorContext recalc_context(const StorageEngine& engine, CellId cell, SheetId sheet, RangeStore* ranges,
                             std::uint64_t sumifs_stamp = 0);

// Batches below this size are evaluated on the engine thread.
inline constexpr std::size_t kParallelLevelCells = 500;

// The evaluators read rectangles through the recalculation's range store
// when one is installed: they prepare the rectangles a batch's formulas read
// before it and drop what the batch's writes made stale after it (after each
// cell of a sequential batch, so a later cell sees the earlier ones' values).

// One after another; each cell sees the values stored before it.
void evaluate_cells_sequential(StorageEngine& engine, std::span<const CellId> cells, EvalOutput out);
// All against the mirror as it stands, on the pool; the results are then
// applied in batch order. For cells none of which reads another.
void evaluate_cells_parallel(StorageEngine& engine, std::span<const CellId> cells, EvalOutput out);

// Drops what the recalculation's range store holds over a cell whose value
// was stored outside the evaluators.
void forget_written_cell(StorageEngine& engine, CellId cell);

// Spills, collapses or blocks an array value of `cell` (rewriting `value`)
// and keeps the mirror's spill registrations in step.
void apply_spill(StorageEngine& engine, CellId cell, SheetId sheet, CellValue& value,
                 std::vector<ProjectionChange>& projections, std::vector<RegistrationChange>& registrations);

// The cleared-cells report of a registered spill area: every cell but the
// anchor, empty; none when the area has no other cell.
std::optional<ProjectionChange> projection_spill_cells(const ProjectionRegistration& registration);

// The anchor's current spill registration.
std::optional<ProjectionRegistration> projection_registration(const Mirror& mirror, CellId anchor);

}  // namespace vek::engine
