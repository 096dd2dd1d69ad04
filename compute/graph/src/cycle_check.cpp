#include "vek/graph/cycle_check.hpp"

#include <deque>

namespace vek::graph {
namespace {

// Whether the reader's list holds the range without the lookup flag, and
// whether any of its plain ranges covers the place.
struct ReaderRanges {
  bool plain = false;
  bool plain_covers = false;
};

ReaderRanges reader_ranges(const DependencyGraph& graph, CellId reader, const RangeKey& key, const CellPlace& at) {
  ReaderRanges out;
  if (const std::vector<Precedent>* list = graph.precedents_of(reader)) {
    for (const Precedent& p : *list) {
      if (!p.is_range() || p.lookup) continue;
      if (p.range == key) out.plain = true;
      if (p.range.sheet == at.sheet && p.range.contains(at.row, at.col)) out.plain_covers = true;
    }
  }
  return out;
}

}  // namespace

bool would_be_circular(const DependencyGraph& graph, const MirrorLookup& mirror, CellId target,
                       std::span<const Precedent> precedents) {
  // The cells that read the target, directly or further back, with the
  // places of those the mirror locates.
  CellSet reach{target};
  std::vector<std::pair<CellId, CellPlace>> placed;
  std::deque<CellId> queue{target};
  absl::flat_hash_map<CellId, CellSet> dependents_of_reader;
  while (!queue.empty()) {
    const CellId x = queue.front();
    queue.pop_front();
    if (const CellSet* readers = graph.cell_dependents_of(x))
      for (CellId d : *readers)
        if (reach.insert(d).second) queue.push_back(d);
    const std::optional<CellPlace> at = locate_cell(mirror, x);
    if (!at) continue;
    placed.emplace_back(x, *at);
    graph.for_each_range_reader_at(at->sheet, at->row, at->col, [&](const RangeKey& key, CellId reader) {
      if (reader == x || reach.contains(reader)) return;
      const ReaderRanges r = reader_ranges(graph, reader, key, *at);
      if (!r.plain && !r.plain_covers) {
        // Only a lookup table of the reader holds x: it counts unless x
        // already depends on the reader.
        auto it = dependents_of_reader.find(reader);
        if (it == dependents_of_reader.end())
          it = dependents_of_reader.emplace(reader, graph.transitive_dependents(reader, mirror)).first;
        if (it->second.contains(x)) return;
      }
      reach.insert(reader);
      queue.push_back(reader);
    });
  }

  std::optional<CellSet> target_dependents;
  for (const Precedent& p : precedents) {
    if (p.is_cell()) {
      if (reach.contains(p.cell)) return true;
      continue;
    }
    const RangeKey& k = p.range;
    for (const auto& [cell, at] : placed) {
      if (at.sheet != k.sheet || !k.contains(at.row, at.col)) continue;
      if (!p.lookup) return true;
      if (cell == target) continue;
      bool covered = false;
      for (const Precedent& q : precedents)
        covered = covered || (q.is_range() && !q.lookup && q.range.sheet == k.sheet && q.range.contains(at.row, at.col));
      if (covered) return true;
      if (!target_dependents) target_dependents = graph.transitive_dependents(target, mirror);
      if (!target_dependents->contains(cell)) return true;
    }
  }
  return false;
}

}  // namespace vek::graph
