#pragma once
// Levels over direct cell references among a list of cells only (ranges
// order nothing); cells on or behind a circle form one last level.
#include <span>
#include <vector>

#include "vek/graph/dependency_graph.hpp"

namespace vek::graph {

std::vector<std::vector<CellId>> cell_only_topo_order(std::span<const CellId> candidates,
                                                      const DependencyGraph& graph);

}  // namespace vek::graph
