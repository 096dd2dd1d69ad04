#pragma once
// The passes of a recalculation: the topological pass over the cells an
// edit affects, the full pass over every formula, the fix-up of lookups
// whose tables were written, the re-analysis of formulas that read changed
// spill areas, the settling of circular references, and the two drivers.
#include <span>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "vek/engine/cell_evaluation.hpp"
#include "vek/engine/recalc_records.hpp"
#include "vek/engine/storage_engine.hpp"

namespace vek::engine {

struct PassOutput {
  std::vector<CellChange> changed_cells;
  std::vector<ProjectionChange> projection_changes;
  std::vector<RecalcError> errors;
  std::vector<RegistrationChange> registration_changes;
  std::vector<CellId> cyclic_cells;
};

struct CellSchedule {
  std::vector<std::vector<CellId>> levels;
  std::vector<CellId> cyclic_cells;
  bool unlocated = false;
};

inline constexpr std::string_view kTimeoutMessage = "Recalculation timeout exceeded";
inline constexpr std::string_view kCircularMessage = "Circular reference detected";

// Sorts by sheet id, row, column; cells the mirror cannot place last.
// Answers whether some cell could not be placed.
bool sort_by_position(const Mirror& mirror, std::vector<CellId>& cells);

CellSchedule schedule_cells(const graph::DependencyGraph& graph, std::span<const CellId> cells, const Mirror& mirror);

PassOutput topo_evaluation_pass(StorageEngine& engine, std::span<const CellId> cells, Deadline deadline,
                                RecalcMetrics& metrics);

// Keeps the cells whose sheet takes part in recalculation (and cells of
// unknown sheets); drops levels left empty.
void drop_disabled_sheet_cells(const StorageEngine& engine, std::vector<std::vector<CellId>>& levels);
// The evaluation pass of a full recalculation over ordered levels.
PassOutput agg_prepass(StorageEngine& engine, std::vector<std::vector<CellId>> levels, Deadline deadline,
                       RecalcMetrics& metrics);

struct FixupOutput {
  std::vector<CellChange> changed_cells;
  std::vector<ProjectionChange> projection_changes;
  std::vector<RecalcError> errors;
};
FixupOutput selective_fixup(StorageEngine& engine, RecalcMetrics& metrics, const absl::flat_hash_set<CellId>* restriction,
                            const ChangedPositions& written);

// Re-analyses and re-evaluates the formulas that read spill areas that
// appeared, moved or vanished, following the changes this causes up to a
// depth of 4.
FixupOutput propagate_spill_changes(StorageEngine& engine, const std::vector<RegistrationChange>& changes,
                                    Deadline deadline, std::uint32_t depth);

// The circular-reference passes: the list form for an incremental
// recalculation.
RecalcResult run_recalc_passes(StorageEngine& engine, const std::vector<std::vector<CellId>>& groups,
                               Deadline deadline);
std::vector<CellId> order_cycle_cells(const StorageEngine& engine, const absl::flat_hash_set<CellId>& cells);

// Recomputes every formula of the workbook.
RecalcResult run_full_recalc(StorageEngine& engine);
// Brings the listed cells up to date (cells without a formula are ignored).
RecalcResult run_incremental_recalc(StorageEngine& engine, std::span<const CellId> cells);

}  // namespace vek::engine
