#pragma once
// What every edit runs once its cells are written: the dependency graph,
// built on first need from the formulas a load left pending, and the
// recalculation of the edited cells' dependents in the workbook's
// calculation mode.
#include <expected>
#include <span>

#include "vek/engine/recalc_records.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/types/compute_error.hpp"

namespace vek::engine {

inline constexpr std::string_view kDeferredHydrationMessage =
    "dependency graph construction requires deferred XLSX hydration to complete before reading a viewport-only "
    "workbook snapshot";

// Builds the graph from the pending formulas when a load left some; refuses
// while an import's second half is still deferred and nothing is pending.
std::expected<void, types::ComputeError> ensure_dependency_graph(StorageEngine& engine);

// The seeds followed by their direct dependents; in the automatic modes
// everything affected is recalculated, in manual mode only the formula
// cells among those, which stay pending for a later recalculation. Cells
// without a formula that hold a value are reported first.
std::expected<RecalcResult, types::ComputeError> recalc_after_edit(StorageEngine& engine,
                                                                   std::span<const CellId> seeds);

// Takes the calculation mode from the workbook settings stored in the
// document (automatic when none are stored).
void load_calc_mode(StorageEngine& engine);

}  // namespace vek::engine
