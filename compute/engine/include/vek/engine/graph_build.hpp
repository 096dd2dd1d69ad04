#pragma once
// Building the whole dependency graph at once from every pending formula:
// each formula is parsed and analysed on the pool, the results merged on
// the engine thread into a graph whose tables are sized in advance; then the
// defined names join the graph as nodes of their own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/engine/storage_engine.hpp"

namespace vek::engine {

// Replaces the graph and fills the formula map, the texts, the watch index
// and the areas from the pending formulas.
void build_dependency_graph_parallel(StorageEngine& engine, std::vector<PendingFormula> pending);
// Analyses every defined name of the mirror.
void analyze_formulas(StorageEngine& engine);
void analyze_defined_name(StorageEngine& engine, const NameScope& scope, std::string_view name,
                          std::optional<std::string_view> text);
// What every full build does: a fresh graph and formula map, the source
// texts recorded, the parallel build, then the names.
void rebuild_dependency_graph(StorageEngine& engine, std::vector<PendingFormula> pending);

}  // namespace vek::engine
