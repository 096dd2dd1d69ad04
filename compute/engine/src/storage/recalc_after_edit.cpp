#include "vek/engine/recalc_after_edit.hpp"

#include <utility>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "vek/document/workbook_settings.hpp"
#include "vek/engine/change_results.hpp"
#include "vek/engine/graph_build.hpp"
#include "vek/engine/recalc_passes.hpp"
#include "vek/graph/affected_cells.hpp"
#include "vek/graph/direct_dependents.hpp"

namespace vek::engine {

std::expected<void, types::ComputeError> ensure_dependency_graph(StorageEngine& engine) {
  std::optional<std::vector<PendingFormula>> pending = std::exchange(engine.pending_formulas(), std::nullopt);
  if (!pending) {
    if (engine.deferred_hydration())
      return std::unexpected(types::ComputeError::InvalidInput{std::string(kDeferredHydrationMessage)});
    return {};
  }
  rebuild_dependency_graph(engine, std::move(*pending));
  return {};
}

void load_calc_mode(StorageEngine& engine) {
  const document::WorkbookSettings settings = document::read_workbook_settings(engine.doc());
  engine.set_calc_mode(settings.calculation_settings ? settings.calculation_settings->calc_mode
                                                     : document::CalcMode::Auto);
}

std::expected<RecalcResult, types::ComputeError> recalc_after_edit(StorageEngine& engine,
                                                                   std::span<const CellId> seeds) {
  if (auto built = ensure_dependency_graph(engine); !built) return std::unexpected(built.error());
  const Mirror& mirror = engine.mirror();
  FormulaState& fs = engine.formulas();

  // The seeds as given, then each seed's direct dependents once.
  std::vector<CellId> list(seeds.begin(), seeds.end());
  const absl::flat_hash_set<CellId> seed_set(seeds.begin(), seeds.end());
  absl::flat_hash_set<CellId> added;
  auto add = [&](CellId dependent) {
    if (!seed_set.contains(dependent) && added.insert(dependent).second) list.push_back(dependent);
  };
  // Without a reader of any cell or range nothing depends on the seeds.
  if (!fs.graph.cell_dependents().empty() || !fs.graph.range_dependents().empty()) {
    for (CellId seed : seeds) {
      // Readers by id and of the position as a one-cell reference...
      for (CellId dependent : graph::collect_direct_dependents(fs.graph, mirror, seed)) add(dependent);
      // ...and of every range that covers the position.
      if (const std::optional<graph::CellPlace> place = graph::locate_cell(mirror, seed))
        fs.graph.for_each_range_reader_at(place->sheet, place->row, place->col,
                                          [&](const graph::RangeKey&, CellId reader) { add(reader); });
    }
  }

  const bool manual = engine.calc_mode() == document::CalcMode::Manual;
  if (manual) {
    engine.pending_recalc_cells().insert(list.begin(), list.end());
    engine.set_recalc_dirty(true);
  }

  std::vector<CellId> formulas;
  std::vector<CellChange> literals;
  for (CellId cell : list) {
    if (fs.parsed_formulas.contains(cell)) {
      if (manual) formulas.push_back(cell);
      continue;
    }
    const CellValue* value = mirror.get_value_by_cell_id(cell);
    if (value == nullptr || value->is_null()) continue;
    if (std::optional<CellChange> change = make_cell_change(mirror, cell, *value)) literals.push_back(std::move(*change));
  }

  RecalcResult result;
  if (manual) {
    if (!formulas.empty()) result = run_incremental_recalc(engine, formulas);
  } else {
    bool unlocated = false;
    graph::AffectedSet affected = graph::affected_cells(fs.graph, list, mirror, unlocated);
    std::vector<CellId> cells;
    cells.reserve(affected.cells.size());
    for (CellId cell : affected.cells) {
      if (!fs.parsed_formulas.contains(cell)) continue;
      if (!fs.calculation_off.empty()) {
        const std::optional<SheetId> sheet = mirror.sheet_of_cell(cell);
        if (sheet && fs.calculation_off.contains(*sheet)) continue;
      }
      cells.push_back(cell);
    }
    result = run_incremental_recalc(engine, cells);
  }

  if (!literals.empty()) {
    absl::flat_hash_set<std::string> reported;
    for (const CellChange& c : result.changedCells) reported.insert(c.cellId);
    std::erase_if(literals, [&](const CellChange& c) { return reported.contains(c.cellId); });
    literals.insert(literals.end(), std::make_move_iterator(result.changedCells.begin()),
                    std::make_move_iterator(result.changedCells.end()));
    result.changedCells = std::move(literals);
  }
  if (const ColumnSchemaMap* schemas = engine.column_schemas()) {
    if (manual) list.insert(list.end(), formulas.begin(), formulas.end());
    result.validationAnnotations = annotate_schema_violations(mirror, list, *schemas);
  }
  return result;
}

}  // namespace vek::engine
