#include "vek/graph/direct_dependents.hpp"

#include <algorithm>

namespace vek::graph {

std::vector<CellId> collect_direct_dependents(const DependencyGraph& graph, const MirrorLookup& mirror,
                                              CellId cell) {
  std::vector<CellId> out;
  if (const CellSet* readers = graph.cell_dependents_of(cell)) out.assign(readers->begin(), readers->end());
  // A reference written as a position is a one-cell range.
  if (const std::optional<CellPlace> place = locate_cell(mirror, cell)) {
    const RangeKey key{place->sheet, place->row, place->col, place->row, place->col};
    if (const CellSet* readers = graph.range_dependents_of(key)) out.insert(out.end(), readers->begin(), readers->end());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vek::graph
