#include "vek/graph/formula_watch_index.hpp"

namespace vek::graph {

void FormulaWatchIndex::set_keys(types::CellId cell, std::vector<WatchKey> keys) {
  remove_cell(cell);
  if (keys.empty()) return;
  absl::flat_hash_set<WatchKey> seen;
  std::vector<WatchKey> kept;
  for (WatchKey& key : keys) {
    if (!seen.insert(key).second) continue;
    watchers_[key].insert(cell);
    kept.push_back(std::move(key));
  }
  keys_by_cell_.insert_or_assign(cell, std::move(kept));
}

void FormulaWatchIndex::remove_cell(types::CellId cell) {
  auto node = keys_by_cell_.extract(cell);
  if (node.empty()) return;
  for (const WatchKey& key : node.mapped()) {
    auto it = watchers_.find(key);
    if (it == watchers_.end()) continue;
    it->second.erase(cell);
    if (it->second.empty()) watchers_.erase(it);
  }
}

void FormulaWatchIndex::watchers_of(const WatchKey& key, absl::flat_hash_set<types::CellId>& into) const {
  auto it = watchers_.find(key);
  if (it == watchers_.end()) return;
  into.insert(it->second.begin(), it->second.end());
}

void FormulaWatchIndex::clear() {
  keys_by_cell_.clear();
  watchers_.clear();
}

}  // namespace vek::graph
