#pragma once
// The cells an edit may change: the edited cells, every volatile formula and
// everything that reads any of them, through cells and through ranges.
#include <utility>
#include <vector>

#include "vek/graph/dependency_graph.hpp"
#include "vek/graph/mirror_lookup.hpp"

namespace vek::graph {

struct AffectedSet {
  CellSet cells;
  // True when a cell without a position brought in the readers of every range.
  bool all_range_readers = false;
};

// Sets `unlocated` when some cell of the closure has no position (never
// clears it).
AffectedSet affected_cells(const DependencyGraph& graph, std::span<const CellId> seeds, const MirrorLookup& mirror,
                           bool& unlocated);

// The closure in evaluation order: levels, then blocked levels, then the
// circles; the flag tells that some cell could not be placed.
std::pair<std::vector<CellId>, bool> affected_cells_in_order(const DependencyGraph& graph,
                                                             std::span<const CellId> seeds,
                                                             const MirrorLookup& mirror);

}  // namespace vek::graph
