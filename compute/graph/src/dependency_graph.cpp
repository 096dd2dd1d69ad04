#include "vek/graph/dependency_graph.hpp"

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"

namespace vek::graph {

struct DependencyGraph::Maps {
  // The cells whose formulas refer directly to each precedent.
  absl::flat_hash_map<Precedent, absl::flat_hash_set<CellId>> dependents;
};

DependencyGraph::DependencyGraph() : maps_(std::make_unique<Maps>()) {}
DependencyGraph::~DependencyGraph() = default;
DependencyGraph::DependencyGraph(DependencyGraph&&) noexcept = default;
DependencyGraph& DependencyGraph::operator=(DependencyGraph&&) noexcept = default;

void DependencyGraph::add_dependent(const Precedent& precedent, CellId dependent) {
  if (!maps_) maps_ = std::make_unique<Maps>();  // moved from
  maps_->dependents[precedent].insert(dependent);
}

void DependencyGraph::append_dependents(const Precedent& precedent, std::vector<CellId>& out) const {
  if (!maps_) return;
  auto it = maps_->dependents.find(precedent);
  if (it == maps_->dependents.end()) return;
  out.insert(out.end(), it->second.begin(), it->second.end());
}

}  // namespace vek::graph
