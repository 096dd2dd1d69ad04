#include "vek/graph/dependency_graph.hpp"

namespace vek::graph {

const CellIdSet* DependencyGraph::dependents_of(const Precedent& precedent) const {
  auto it = dependents.find(precedent);
  return it == dependents.end() ? nullptr : &it->second;
}

}  // namespace vek::graph
