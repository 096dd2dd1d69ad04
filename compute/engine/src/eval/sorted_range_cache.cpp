// The sorted range cache: the ascending numbers of single-column ranges,
// kept valid by the mirror's per-column write counters.
#include "vek/engine/sorted_range_cache.hpp"

#include <algorithm>

#include "eval_internal.hpp"

namespace vek::engine {

SortedRangeCache::Shard& SortedRangeCache::shard_of(const SortedRangeKey& key) {
  return shards_[absl::HashOf(key) % kShards];
}

std::size_t SortedRangeCache::size() const {
  std::size_t total = 0;
  for (const Shard& sh : shards_) {
    std::shared_lock lock(sh.mutex);
    total += sh.map.size();
  }
  return total;
}

void SortedRangeCache::evict_if_full() {
  if (size() < kCapacity) return;
  std::vector<SortedRangeKey> victims;
  victims.reserve(kEvictBatch);
  for (Shard& sh : shards_) {
    std::shared_lock lock(sh.mutex);
    for (const auto& [key, entry] : sh.map) {
      if (victims.size() >= kEvictBatch) break;
      victims.push_back(key);
    }
    if (victims.size() >= kEvictBatch) break;
  }
  for (const SortedRangeKey& key : victims) {
    Shard& sh = shard_of(key);
    std::unique_lock lock(sh.mutex);
    sh.map.erase(key);
  }
  evictions_.fetch_add(victims.size(), std::memory_order_relaxed);
}

SortedNumbers SortedRangeCache::lookup(const EvalContext& ctx, const ASTNode& node,
                                       std::span<const CellValue> values) {
  const ASTNode* n = &node;
  if (const auto* p = n->get_if<ASTNode::Paren>()) n = p->inner;
  else if (const auto* sr = n->get_if<ASTNode::SheetRef>()) n = sr->inner;
  const auto* range = n->get_if<ASTNode::Range>();
  if (range == nullptr) return functions::sorted_numbers_cached(values);
  auto a = resolve_corner(ctx, range->start);
  auto b = resolve_corner(ctx, range->end);
  if (!a || !b || a->sheet != b->sheet || a->col != b->col) return functions::sorted_numbers_cached(values);
  SortedRangeKey key{a->sheet, a->col, std::min(a->row, b->row), std::max(a->row, b->row)};
  const Mirror& m = ctx.mirror();
  Shard& sh = shard_of(key);
  {
    std::shared_lock lock(sh.mutex);
    auto it = sh.map.find(key);
    if (it != sh.map.end()) {
      bool valid = true;
      for (const functions::ColumnStamp& st : it->second.stamps)
        if (m.column_version(st.sheet, st.column) != st.version) valid = false;
      if (valid) {
        hits_.fetch_add(1, std::memory_order_relaxed);
        return it->second.numbers;
      }
    }
  }
  misses_.fetch_add(1, std::memory_order_relaxed);
  rebuilds_.fetch_add(1, std::memory_order_relaxed);
  auto numbers = numbers_only(values);
  if (!numbers) return functions::sorted_numbers_cached(values);
  std::sort(numbers->begin(), numbers->end());
  auto shared = std::make_shared<const std::vector<double>>(std::move(*numbers));
  SortedRangeEntry entry;
  entry.stamps.push_back(functions::ColumnStamp{key.sheet, key.col, m.column_version(key.sheet, key.col)});
  entry.numbers = shared;
  evict_if_full();
  {
    std::unique_lock lock(sh.mutex);
    sh.map.insert_or_assign(key, std::move(entry));
  }
  return shared;
}

}  // namespace vek::engine
