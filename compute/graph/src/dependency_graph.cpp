#include "vek/graph/dependency_graph.hpp"

#include <algorithm>
#include <deque>

namespace vek::graph {

void sort_positions(std::vector<PositionRecord>& list) {
  std::sort(list.begin(), list.end(), [](const PositionRecord& a, const PositionRecord& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
}

std::span<const PositionRecord> positions_in_rows(const PositionsBySheet& positions, const RangeKey& range) {
  auto it = positions.find(range.sheet);
  if (it == positions.end()) return {};
  const std::vector<PositionRecord>& list = it->second;
  auto lo = std::lower_bound(list.begin(), list.end(), range.start_row,
                             [](const PositionRecord& r, std::uint32_t row) { return r.row < row; });
  auto hi = std::upper_bound(lo, list.end(), range.end_row,
                             [](std::uint32_t row, const PositionRecord& r) { return row < r.row; });
  return {lo, hi};
}

DependencyGraph DependencyGraph::with_capacity(std::size_t formula_cells, std::size_t cells) {
  DependencyGraph g;
  g.precedents_.reserve(formula_cells);
  g.registered_cells_.reserve(formula_cells);
  g.cell_dependents_.reserve(cells);
  g.range_dependents_.reserve(formula_cells / 16);
  return g;
}

namespace {

// Keeps the first occurrence of every precedent, in order.
void dedupe(std::vector<Precedent>& list) {
  if (list.size() < 2) return;
  absl::flat_hash_set<Precedent> seen;
  seen.reserve(list.size());
  std::size_t out = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!seen.insert(list[i]).second) continue;
    if (out != i) list[out] = list[i];
    ++out;
  }
  list.resize(out);
}

}  // namespace

void DependencyGraph::set_precedents(CellId cell, std::vector<Precedent> list, bool maintain_index) {
  dedupe(list);
  std::vector<RangeKey> ranges;
  std::vector<RangeKey> lookups;
  for (const Precedent& p : list) {
    if (p.is_cell()) {
      cell_dependents_[p.cell].insert(cell);
    } else {
      ranges.push_back(p.range);
      if (p.lookup) lookups.push_back(p.range);
    }
  }
  if (!lookups.empty()) lookup_ranges_.insert_or_assign(cell, std::move(lookups));
  total_edges_ += list.size();
  max_precedents_ = std::max<std::uint64_t>(max_precedents_, list.size());
  registered_cells_.insert(cell);
  precedents_.insert_or_assign(cell, std::move(list));
  for (const RangeKey& k : ranges) {
    auto [it, created] = range_dependents_.try_emplace(k);
    it->second.insert(cell);
    if (!created) continue;
    ++sheet_range_counts_[k.sheet];
    sheets_with_ranges_.insert(k.sheet);
    if (maintain_index) {
      sheet_ranges_[k.sheet].push_back(k);
      rebuild_sheet_tree(k.sheet);
    }
  }
}

void DependencyGraph::remove_precedents(CellId cell, bool maintain_index) {
  auto node = precedents_.extract(cell);
  if (node.empty()) return;
  const std::vector<Precedent>& list = node.mapped();
  total_edges_ -= std::min<std::uint64_t>(total_edges_, list.size());
  for (const Precedent& p : list) {
    if (p.is_cell()) {
      auto it = cell_dependents_.find(p.cell);
      if (it == cell_dependents_.end()) continue;
      it->second.erase(cell);
      if (it->second.empty()) cell_dependents_.erase(it);
      continue;
    }
    auto it = range_dependents_.find(p.range);
    if (it == range_dependents_.end()) continue;
    it->second.erase(cell);
    if (!it->second.empty()) continue;
    range_dependents_.erase(it);
    const SheetId sheet = p.range.sheet;
    if (maintain_index) {
      if (auto lit = sheet_ranges_.find(sheet); lit != sheet_ranges_.end()) {
        std::vector<RangeKey>& keys = lit->second;
        if (auto k = std::find(keys.begin(), keys.end(), p.range); k != keys.end()) {
          *k = keys.back();
          keys.pop_back();
        }
        if (keys.empty()) sheet_ranges_.erase(lit);
      }
      rebuild_sheet_tree(sheet);
    }
    if (auto cit = sheet_range_counts_.find(sheet); cit != sheet_range_counts_.end()) {
      if (--cit->second == 0) {
        sheet_range_counts_.erase(cit);
        sheets_with_ranges_.erase(sheet);
      }
    }
  }
}

void DependencyGraph::remove_cell(CellId cell) {
  remove_precedents(cell, true);
  registered_cells_.erase(cell);
  lookup_ranges_.erase(cell);
  // The formulas that read the cell directly lose it from their lists.
  auto readers = cell_dependents_.extract(cell);
  if (!readers.empty()) {
    for (CellId d : readers.mapped()) {
      auto it = precedents_.find(d);
      if (it == precedents_.end()) continue;
      std::vector<Precedent>& list = it->second;
      const auto removed = std::erase_if(list, [&](const Precedent& p) { return p.is_cell() && p.cell == cell; });
      total_edges_ -= std::min<std::uint64_t>(total_edges_, removed);
    }
  }
  volatile_cells_.erase(cell);
}

void DependencyGraph::rebuild_sheet_tree(SheetId sheet) {
  auto it = sheet_ranges_.find(sheet);
  if (it != sheet_ranges_.end() && !it->second.empty()) {
    sheet_range_trees_.insert_or_assign(sheet, RangeTree::build(it->second));
  } else {
    sheet_range_trees_.erase(sheet);
  }
}

void DependencyGraph::rebuild_range_index() {
  sheet_range_trees_.clear();
  sheets_with_ranges_.clear();
  sheet_range_counts_.clear();
  sheet_ranges_.clear();
  absl::flat_hash_map<SheetId, std::vector<RangeKey>> by_sheet;
  by_sheet.reserve(std::max<std::size_t>(range_dependents_.size() / 4, 4));
  for (const auto& [key, readers] : range_dependents_) by_sheet[key.sheet].push_back(key);
  for (auto& [sheet, keys] : by_sheet) {
    sheet_range_counts_[sheet] = keys.size();
    sheets_with_ranges_.insert(sheet);
    sheet_range_trees_.insert_or_assign(sheet, RangeTree::build(keys));
    sheet_ranges_.insert_or_assign(sheet, std::move(keys));
  }
}

void DependencyGraph::clear() {
  precedents_.clear();
  cell_dependents_.clear();
  range_dependents_.clear();
  sheet_range_trees_.clear();
  sheets_with_ranges_.clear();
  sheet_range_counts_.clear();
  sheet_ranges_.clear();
  volatile_cells_.clear();
  registered_cells_.clear();
  lookup_ranges_.clear();
  total_edges_ = 0;
  max_precedents_ = 0;
}

CellSet DependencyGraph::all_cells() const {
  CellSet out;
  out.reserve(precedents_.size() + cell_dependents_.size() + volatile_cells_.size() + registered_cells_.size());
  for (const auto& [cell, list] : precedents_) out.insert(cell);
  for (const auto& [cell, readers] : cell_dependents_) {
    out.insert(cell);
    out.insert(readers.begin(), readers.end());
  }
  for (const auto& [key, readers] : range_dependents_) out.insert(readers.begin(), readers.end());
  out.insert(volatile_cells_.begin(), volatile_cells_.end());
  out.insert(registered_cells_.begin(), registered_cells_.end());
  return out;
}

CellSet DependencyGraph::transitive_dependents(CellId cell, const MirrorLookup& mirror) const {
  CellSet visited{cell};
  std::deque<CellId> queue{cell};
  absl::flat_hash_set<RangeKey> seen_ranges;
  while (!queue.empty()) {
    const CellId c = queue.front();
    queue.pop_front();
    if (const CellSet* readers = cell_dependents_of(c)) {
      for (CellId d : *readers)
        if (visited.insert(d).second) queue.push_back(d);
    }
    const std::optional<CellPlace> place = locate_cell(mirror, c);
    if (!place || !sheets_with_ranges_.contains(place->sheet)) continue;
    const RangeTree* tree = sheet_range_tree(place->sheet);
    if (tree == nullptr) continue;
    for (const RangeKey* key : tree->query_point(place->row, place->col)) {
      if (!seen_ranges.insert(*key).second) continue;
      if (const CellSet* readers = range_dependents_of(*key)) {
        for (CellId d : *readers)
          if (visited.insert(d).second) queue.push_back(d);
      }
    }
  }
  return visited;
}

DependencyGraph GraphBuilder::build(std::vector<std::pair<CellId, std::vector<Precedent>>> lists,
                                    CellSet volatile_cells) {
  DependencyGraph g = DependencyGraph::with_capacity(lists.size(), lists.size());
  // Count the readers of every precedent cell and range, then size the sets.
  absl::flat_hash_map<CellId, std::uint32_t> cell_counts;
  absl::flat_hash_map<RangeKey, std::uint32_t> range_counts;
  for (const auto& [cell, list] : lists) {
    for (const Precedent& p : list) {
      if (p.is_cell()) {
        ++cell_counts[p.cell];
      } else {
        ++range_counts[p.range];
      }
    }
  }
  g.cell_dependents_.reserve(cell_counts.size());
  for (const auto& [cell, n] : cell_counts) g.cell_dependents_[cell].reserve(n);
  g.range_dependents_.reserve(range_counts.size());
  for (const auto& [key, n] : range_counts) g.range_dependents_[key].reserve(n);
  for (auto& [cell, list] : lists) {
    g.total_edges_ += list.size();
    g.max_precedents_ = std::max<std::uint64_t>(g.max_precedents_, list.size());
    std::vector<RangeKey> lookups;
    for (const Precedent& p : list) {
      if (p.is_cell()) {
        g.cell_dependents_[p.cell].insert(cell);
      } else {
        g.range_dependents_[p.range].insert(cell);
        if (p.lookup) lookups.push_back(p.range);
      }
    }
    if (!lookups.empty()) g.lookup_ranges_.insert_or_assign(cell, std::move(lookups));
    g.registered_cells_.insert(cell);
    g.precedents_.insert_or_assign(cell, std::move(list));
  }
  g.volatile_cells_ = std::move(volatile_cells);
  g.rebuild_range_index();
  return g;
}

}  // namespace vek::graph
