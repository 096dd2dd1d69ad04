#include "vek/graph/cell_only_order.hpp"

#include <limits>

#include "vek/types/panic.hpp"

namespace vek::graph {

std::vector<std::vector<CellId>> cell_only_topo_order(std::span<const CellId> candidates,
                                                      const DependencyGraph& graph) {
  if (candidates.size() > std::numeric_limits<std::uint32_t>::max())
    vek::panic("cell-only topo node count exceeds u32::MAX");
  const auto n = static_cast<std::uint32_t>(candidates.size());
  absl::flat_hash_map<CellId, std::uint32_t> node;
  node.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) node.emplace(candidates[i], i);
  std::vector<std::vector<std::uint32_t>> successors(n);
  std::vector<std::uint32_t> in_degree(n, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::vector<Precedent>* list = graph.precedents_of(candidates[i]);
    if (list == nullptr) continue;
    for (const Precedent& p : *list) {
      if (!p.is_cell()) continue;
      auto j = node.find(p.cell);
      if (j == node.end()) continue;
      successors[j->second].push_back(i);
      ++in_degree[i];
    }
  }
  std::vector<std::vector<CellId>> levels;
  std::vector<std::uint32_t> frontier;
  for (std::uint32_t i = 0; i < n; ++i)
    if (in_degree[i] == 0) frontier.push_back(i);
  std::size_t emitted = 0;
  std::vector<std::uint32_t> next;
  while (!frontier.empty()) {
    next.clear();
    for (std::uint32_t u : frontier)
      for (std::uint32_t v : successors[u])
        if (--in_degree[v] == 0) next.push_back(v);
    std::vector<CellId> level;
    level.reserve(frontier.size());
    for (std::uint32_t u : frontier) level.push_back(candidates[u]);
    levels.push_back(std::move(level));
    emitted += frontier.size();
    std::swap(frontier, next);
  }
  if (emitted < n) {
    std::vector<CellId> rest;
    for (std::uint32_t i = 0; i < n; ++i)
      if (in_degree[i] > 0) rest.push_back(candidates[i]);
    levels.push_back(std::move(rest));
  }
  return levels;
}

}  // namespace vek::graph
