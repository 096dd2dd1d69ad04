#pragma once
// The ascending numbers of single-column ranges, shared by threads and kept
// valid by the mirror's per-column write counters.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/inlined_vector.h"
#include "vek/engine/eval_context.hpp"
#include "vek/functions/criteria_bitset_cache.hpp"

namespace vek::engine {

struct SortedRangeKey {
  SheetId sheet;
  std::uint32_t col = 0;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  friend bool operator==(const SortedRangeKey&, const SortedRangeKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const SortedRangeKey& k) {
    return H::combine(std::move(h), k.sheet, k.col, k.first_row, k.last_row);
  }
};

struct SortedRangeEntry {
  absl::InlinedVector<functions::ColumnStamp, 4> stamps;
  std::shared_ptr<const std::vector<double>> numbers;
};

class SortedRangeCache {
 public:
  static constexpr std::size_t kCapacity = 10'000;
  static constexpr std::size_t kEvictBatch = 1'000;
  static constexpr std::size_t kShards = 16;

  // The ascending numbers of `node`'s values: from the cache for a plain
  // single-column range, otherwise from the per-thread sorted lists.
  SortedNumbers lookup(const EvalContext& ctx, const ASTNode& node, std::span<const CellValue> values);

  std::size_t size() const;
  std::uint64_t hits() const noexcept { return hits_.load(std::memory_order_relaxed); }
  std::uint64_t misses() const noexcept { return misses_.load(std::memory_order_relaxed); }
  std::uint64_t rebuilds() const noexcept { return rebuilds_.load(std::memory_order_relaxed); }
  std::uint64_t evictions() const noexcept { return evictions_.load(std::memory_order_relaxed); }

 private:
  struct Shard {
    mutable std::shared_mutex mutex;
    absl::flat_hash_map<SortedRangeKey, SortedRangeEntry> map;
  };
  Shard& shard_of(const SortedRangeKey& key);
  void evict_if_full();

  std::array<Shard, kShards> shards_;
  std::atomic<std::uint64_t> hits_{0};
  std::atomic<std::uint64_t> misses_{0};
  std::atomic<std::uint64_t> rebuilds_{0};
  std::atomic<std::uint64_t> evictions_{0};
};

}  // namespace vek::engine
