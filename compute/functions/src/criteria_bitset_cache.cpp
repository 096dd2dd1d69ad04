#include "vek/functions/criteria_bitset_cache.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <mutex>
#include <shared_mutex>

namespace vek::functions {

namespace {
constexpr std::size_t kShards = 16;
}  // namespace

std::uint64_t criterion_fingerprint(const CellValue& criterion) {
  return absl::HashOf(criteria_key_of(criterion));
}

struct CriteriaBitsetCache::Shard {
  mutable std::shared_mutex lock;
  absl::flat_hash_map<CriteriaBitsetKey, CriteriaBitsetEntry> entries;
};

CriteriaBitsetCache::CriteriaBitsetCache() : shards_(std::make_unique<Shard[]>(kShards)) {}
CriteriaBitsetCache::~CriteriaBitsetCache() = default;

void CriteriaBitsetCache::insert(const CriteriaBitsetKey& key, CriteriaBitsetEntry entry) {
  Shard& shard = shards_[absl::HashOf(key) % kShards];
  const std::unique_lock guard(shard.lock);
  shard.entries.insert_or_assign(key, std::move(entry));
}

std::optional<ColumnBitset> CriteriaBitsetCache::find(const CriteriaBitsetKey& key, const CellValue& criterion,
                                                      const ColumnVersions& versions) const {
  const Shard& shard = shards_[absl::HashOf(key) % kShards];
  std::optional<ColumnBitset> out;
  {
    const std::shared_lock guard(shard.lock);
    if (auto it = shard.entries.find(key); it != shard.entries.end()) {
      const CriteriaBitsetEntry& entry = it->second;
      bool current = types::values_equal_ignore_case(entry.criterion, criterion);
      for (std::size_t i = 0; i < entry.stamps.size() && current; ++i)
        current = versions.column_version(entry.stamps[i].sheet, entry.stamps[i].column) == entry.stamps[i].version;
      if (current) out = entry.bits;
    }
  }
  (out ? hits_ : misses_).fetch_add(1, std::memory_order_relaxed);
  return out;
}

}  // namespace vek::functions
