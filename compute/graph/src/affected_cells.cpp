#include "vek/graph/affected_cells.hpp"

#include <deque>

#include "vek/graph/barrier_graph.hpp"

namespace vek::graph {

AffectedSet affected_cells(const DependencyGraph& graph, std::span<const CellId> seeds, const MirrorLookup& mirror,
                           bool& unlocated) {
  AffectedSet out;
  out.cells.insert(seeds.begin(), seeds.end());
  out.cells.insert(graph.volatile_cells().begin(), graph.volatile_cells().end());
  std::deque<CellId> queue(out.cells.begin(), out.cells.end());
  auto add = [&](CellId d) {
    if (out.cells.insert(d).second) queue.push_back(d);
  };
  while (!queue.empty()) {
    const CellId c = queue.front();
    queue.pop_front();
    if (const CellSet* readers = graph.cell_dependents_of(c))
      for (CellId d : *readers) add(d);
    if (const std::optional<CellPlace> place = locate_cell(mirror, c)) {
      graph.for_each_range_reader_at(place->sheet, place->row, place->col,
                                     [&](const RangeKey&, CellId reader) { add(reader); });
      continue;
    }
    unlocated = true;
    if (out.all_range_readers) continue;
    for (const auto& [key, readers] : graph.range_dependents())
      for (CellId d : readers) add(d);
    out.all_range_readers = true;
  }
  return out;
}

std::pair<std::vector<CellId>, bool> affected_cells_in_order(const DependencyGraph& graph,
                                                             std::span<const CellId> seeds,
                                                             const MirrorLookup& mirror) {
  bool unlocated = false;
  AffectedSet set = affected_cells(graph, seeds, mirror, unlocated);
  // The search above located every cell of the set: the flag is known.
  const BarrierSchedule schedule = BarrierGraph::build(graph, set.cells, mirror);
  std::vector<CellId> order;
  order.reserve(set.cells.size());
  for (const auto* lists : {&schedule.levels, &schedule.blocked_levels, &schedule.cycles})
    for (const std::vector<CellId>& level : *lists) order.insert(order.end(), level.begin(), level.end());
  return {std::move(order), set.all_range_readers || unlocated};
}

}  // namespace vek::graph
