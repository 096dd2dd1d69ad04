#pragma once
// Whether registering a precedent list for a cell would close a circular
// reference. The search walks backwards from the cell through the formulas
// that read it, so its cost follows the cell's dependents, not the size of
// the workbook.
#include <span>

#include "vek/graph/dependency_graph.hpp"
#include "vek/graph/mirror_lookup.hpp"

namespace vek::graph {

// A range read as a lookup table closes a circle only through cells that
// do not already depend on its reader (or that a plain range of the reader
// covers as well); a lookup range holding the cell itself does not.
bool would_be_circular(const DependencyGraph& graph, const MirrorLookup& mirror, CellId target,
                       std::span<const Precedent> precedents);

}  // namespace vek::graph
