#include "vek/engine/direct_dependents.hpp"

#include "vek/engine/eval_mirror.hpp"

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
  auto sheet_it = mirror.cell_sheets.find(cell);
  if (sheet_it == mirror.cell_sheets.end()) return out;
  const MirrorSheet* sheet = mirror.sheet(sheet_it->second);
  if (sheet == nullptr) return out;
  auto pos_it = sheet->cell_positions.find(cell);
  if (pos_it == sheet->cell_positions.end()) return out;
  add_dependents(out, graph, graph::PositionPrecedent{sheet_it->second, pos_it->second.row, pos_it->second.col});
  return out;
}

}  // namespace vek::engine
