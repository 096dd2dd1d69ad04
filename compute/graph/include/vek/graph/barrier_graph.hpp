#pragma once
// Orders a set of formula cells for evaluation: levels whose cells do not
// read one another, each after the cells it reads; the cells on circular
// references; and the cells held up only because they read a circle. A range
// read by several cells of the set becomes one barrier node between its
// member cells and its readers. Ranges read as lookup tables order nothing.
#include <vector>

#include "vek/graph/dependency_graph.hpp"
#include "vek/graph/mirror_lookup.hpp"

namespace vek::graph {

struct BarrierSchedule {
  std::vector<std::vector<CellId>> levels;
  std::vector<std::vector<CellId>> cycles;
  std::vector<std::vector<CellId>> blocked_levels;
};

class BarrierGraph {
 public:
  // Sets `unlocated` when the mirror cannot place some seed cell (never
  // clears it).
  static BarrierSchedule build(const DependencyGraph& graph, const CellSet& seeds, const MirrorLookup& mirror,
                               bool& unlocated);
  // The same for a caller that has no use for the flag.
  static BarrierSchedule build(const DependencyGraph& graph, const CellSet& seeds, const MirrorLookup& mirror);
};

}  // namespace vek::graph
