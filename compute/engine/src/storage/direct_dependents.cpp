#include "vek/engine/direct_dependents.hpp"

#include "vek/engine/mirror.hpp"

namespace vek::engine {
namespace {

void add_dependents(graph::CellIdSet& out, const graph::DependencyGraph& graph, const graph::Precedent& p) {
  if (const graph::CellIdSet* found = graph.dependents_of(p)) out.insert(found->begin(), found->end());
}

}  // namespace

graph::CellIdSet collect_direct_dependents(const graph::DependencyGraph& graph, const Mirror& mirror,
                                           types::CellId cell) {
  graph::CellIdSet out;
  add_dependents(out, graph, graph::CellPrecedent{cell});
  auto sheet = mirror.sheet_of_cell(cell);
  if (!sheet) return out;
  auto pos = mirror.cell_position(*sheet, cell);
  if (!pos) return out;
  add_dependents(out, graph, graph::PositionPrecedent{*sheet, pos->row, pos->col});
  return out;
}

}  // namespace vek::engine
