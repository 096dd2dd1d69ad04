#pragma once
// The cells whose formulas refer directly to a cell, by its id or by its
// position: the first ring of cells to recalculate after an edit.
#include <vector>

#include "vek/graph/dependency_graph.hpp"
#include "vek/graph/mirror_lookup.hpp"
#include "vek/types/ids.hpp"

namespace vek::graph {

// Dependents of the precedent naming `cell` by id, and, when the mirror
// knows the cell's sheet and position, of the precedent naming that
// position; each cell once, in ascending id order.
std::vector<CellId> collect_direct_dependents(const DependencyGraph& graph, const MirrorLookup& mirror,
                                              CellId cell);

}  // namespace vek::graph
