#pragma once
// The engine's per-formula state beside the mirror: every formula cell's
// parsed tree (the formula map), its two texts, the areas it reads, the
// dependency graph with the formula-text watch index, the spill blockers,
// the stamp of the last recalculation and the settings recalculation reads.
// Owned by the engine thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/document/workbook_settings.hpp"
#include "vek/graph/dependency_graph.hpp"
#include "vek/engine/formula_record.hpp"
#include "vek/graph/formula_watch_index.hpp"
#include "vek/parser/ast.hpp"
#include "vek/types/ids.hpp"

namespace vek::engine {

class RangeStore;

using FormulaTextMap = absl::flat_hash_map<types::CellId, std::string>;
using ReadRangeMap = absl::flat_hash_map<types::CellId, std::vector<graph::RangeKey>>;

// The stamp of the last recalculation: the engine's token and the epoch it
// drew.
struct EpochStamp {
  std::uint64_t token = 0;
  std::uint64_t epoch = 0;
  friend bool operator==(const EpochStamp&, const EpochStamp&) = default;
};

// A formula a load left for the first graph build.
struct PendingFormula {
  types::CellId cell;
  types::SheetId sheet;
  std::string text;
};

// The workbook's calculation settings; the passes read those of iterative
// calculation of circular references.
using document::CalculationSettings;

struct FormulaState {
  graph::DependencyGraph graph;
  // Whether the graph describes the formula map (a full build happened).
  bool graph_built = false;
  graph::FormulaWatchIndex watch_index;
  FormulaMap parsed_formulas;
  FormulaTextMap canonical_texts;
  FormulaTextMap source_texts;
  ReadRangeMap read_ranges;
  // Blocking cell -> the anchor whose spill it blocks.
  absl::flat_hash_map<types::CellId, types::CellId> spill_blockers;
  std::optional<EpochStamp> epoch_stamp;
  std::uint64_t token = 0;
  // A full recalculation's time budget.
  std::chrono::nanoseconds time_limit = std::chrono::seconds(31'536'000);
  CalculationSettings calculation;
  // Sheets whose calculation is switched off: their formulas keep their
  // values through full recalculations.
  absl::flat_hash_set<types::SheetId> calculation_off;
  bool in_data_table_evaluation = false;
  // The range store of the recalculation under way (none outside one),
  // owned by its `RecalcRangeStore`.
  RangeStore* range_store = nullptr;
};

}  // namespace vek::engine
