#pragma once
// The cells whose formulas refer directly to a cell, by its id or by its
// position: the first ring of cells to recalculate after an edit.
#include "vek/graph/dependency_graph.hpp"
#include "vek/types/ids.hpp"

namespace vek::engine {

class Mirror;

// Dependents of the precedent naming `cell` by id, and, when the mirror
// knows the cell's sheet and position, of the precedent naming that
// position; each cell once.
graph::CellIdSet collect_direct_dependents(const graph::DependencyGraph& graph, const Mirror& mirror,
                                           types::CellId cell);

}  // namespace vek::engine
