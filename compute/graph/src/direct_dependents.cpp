#include "vek/graph/direct_dependents.hpp"

#include <algorithm>

namespace vek::graph {

std::vector<CellId> collect_direct_dependents(const DependencyGraph& graph, const MirrorLookup& mirror,
                                              CellId cell) {
  std::vector<CellId> out;
  graph.append_dependents(CellPrecedent{cell}, out);
  if (const auto sheet = mirror.sheet_of_cell(cell)) {
    if (const auto pos = mirror.cell_position(*sheet, cell)) {
      graph.append_dependents(PositionPrecedent{*sheet, pos->row, pos->col}, out);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vek::graph
