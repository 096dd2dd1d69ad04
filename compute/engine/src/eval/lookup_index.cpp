// The lookup index and the pass's cache of column indexes.
#include "vek/engine/lookup_index.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "absl/container/flat_hash_map.h"
#include "vek/types/criteria.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {

using types::CellValue;
using types::SheetId;

namespace {

// A number's hash key: -0 folded into 0, every NaN one key, otherwise the
// exact bits.
std::uint64_t number_key(double x) noexcept {
  if (x == 0) return 0;
  if (x != x) return 0x7ff8000000000000ull;
  return std::bit_cast<std::uint64_t>(x);
}

// The IEEE 754 total order as an unsigned key (-0 before +0).
std::uint64_t total_order(double x) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}


}  // namespace

struct ValueIndex::Impl {
  std::vector<std::pair<double, std::uint32_t>> numbers;  // by total order, then position
  // The lower-cased texts in position order; the views below point into them.
  std::vector<std::pair<std::string, std::uint32_t>> texts_by_position;
  std::vector<std::pair<std::string_view, std::uint32_t>> texts;  // by bytes, then position
  // The smallest position holding each value: the one exact queries answer.
  absl::flat_hash_map<std::uint64_t, std::uint32_t> number_positions;
  absl::flat_hash_map<std::string_view, std::uint32_t> text_positions;

  void add(std::uint32_t pos, const CellValue& v) {
    if (v.is_number()) {
      numbers.emplace_back(v.as_number(), pos);
    } else if (v.is_text()) {
      texts_by_position.emplace_back(types::lowercase_text(v.text()), pos);
    }
  }

  void finish() {
    // Equal values keep ascending positions: (value, position) pairs are
    // distinct, so ordering by both is the stable order by value.
    std::sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) {
      const std::uint64_t x = total_order(a.first);
      const std::uint64_t y = total_order(b.first);
      return x != y ? x < y : a.second < b.second;
    });
    std::stable_sort(texts_by_position.begin(), texts_by_position.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    texts.reserve(texts_by_position.size());
    for (const auto& [t, pos] : texts_by_position) texts.emplace_back(t, pos);
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorted entries give each list in ascending position order.
    number_positions.reserve(numbers.size());
    text_positions.reserve(texts_by_position.size());
    const auto keep_smallest = [](auto& map, auto key, std::uint32_t pos) {
      auto [it, inserted] = map.try_emplace(key, pos);
      if (!inserted) it->second = std::min(it->second, pos);
    };
    for (const auto& [x, pos] : numbers) keep_smallest(number_positions, number_key(x), pos);
    for (const auto& [t, pos] : texts_by_position) keep_smallest(text_positions, std::string_view(t), pos);
  }
};

ValueIndex::ValueIndex() : impl_(std::make_unique<Impl>()) {}
ValueIndex::~ValueIndex() = default;
ValueIndex::ValueIndex(ValueIndex&&) noexcept = default;
ValueIndex& ValueIndex::operator=(ValueIndex&&) noexcept = default;

ValueIndex ValueIndex::build(std::span<const std::pair<std::uint32_t, CellValue>> entries) {
  ValueIndex index;
  for (const auto& [pos, v] : entries) index.impl_->add(pos, v);
  index.impl_->finish();
  return index;
}

ValueIndex ValueIndex::build_column(std::span<const CellValue> values) {
  ValueIndex index;
  for (std::size_t r = 0; r < values.size(); ++r) index.impl_->add(static_cast<std::uint32_t>(r), values[r]);
  index.impl_->finish();
  return index;
}

std::optional<std::uint32_t> ValueIndex::find_number(double x) const {
  auto it = impl_->number_positions.find(number_key(x));
  if (it == impl_->number_positions.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> ValueIndex::find_text(std::string_view text) const {
  const std::string lowered = types::lowercase_text(text);
  auto it = impl_->text_positions.find(std::string_view(lowered));
  if (it == impl_->text_positions.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> ValueIndex::find_number_at_most(double x) const {
  const auto& n = impl_->numbers;
  const std::uint64_t k = total_order(x);
  auto end = std::partition_point(n.begin(), n.end(), [&](const auto& e) { return total_order(e.first) <= k; });
  if (end == n.begin()) return std::nullopt;
  return std::prev(end)->second;
}

std::optional<std::uint32_t> ValueIndex::find_number_at_least(double x) const {
  const auto& n = impl_->numbers;
  const std::uint64_t k = total_order(x);
  auto it = std::partition_point(n.begin(), n.end(), [&](const auto& e) { return total_order(e.first) < k; });
  if (it == n.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> ValueIndex::find_text_at_most(std::string_view text) const {
  const std::string lowered = types::lowercase_text(text);
  const std::string_view k(lowered);
  const auto& t = impl_->texts;
  auto end = std::partition_point(t.begin(), t.end(), [&](const auto& e) { return e.first <= k; });
  if (end == t.begin()) return std::nullopt;
  return std::prev(end)->second;
}

std::optional<std::uint32_t> ValueIndex::find_text_at_least(std::string_view text) const {
  const std::string lowered = types::lowercase_text(text);
  const std::string_view k(lowered);
  const auto& t = impl_->texts;
  auto it = std::partition_point(t.begin(), t.end(), [&](const auto& e) { return e.first < k; });
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> ValueIndex::find_wildcard(std::string_view pattern) const {
  const types::WildcardPattern compiled = types::WildcardPattern::from_text(pattern);
  for (const auto& [t, pos] : impl_->texts_by_position)
    if (compiled.matches(t)) return pos;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The cache

namespace {

using ColumnKey = SheetColumn;

constexpr std::size_t kShards = 16;

}  // namespace

struct LookupIndexCache::Impl {
  struct Shard {
    mutable std::shared_mutex lock;
    absl::flat_hash_map<ColumnKey, std::shared_ptr<const VerticalIndex>> map;
  };
  std::array<Shard, kShards> shards;
  std::atomic<std::uint64_t> builds{0};

  Shard& shard_of(const ColumnKey& k) { return shards[absl::Hash<ColumnKey>{}(k) % kShards]; }
};

LookupIndexCache::LookupIndexCache() : impl_(std::make_unique<Impl>()) {}
LookupIndexCache::~LookupIndexCache() = default;

std::shared_ptr<const VerticalIndex> LookupIndexCache::get_or_build(SheetId sheet, std::uint32_t col,
                                                                    std::span<const CellValue> values) {
  const ColumnKey key{sheet, col};
  Impl::Shard& shard = impl_->shard_of(key);
  {
    std::shared_lock read(shard.lock);
    if (auto it = shard.map.find(key); it != shard.map.end()) return it->second;
  }
  std::unique_lock write(shard.lock);
  // Another thread may have built it while this one waited.
  if (auto it = shard.map.find(key); it != shard.map.end()) return it->second;
  auto built = std::make_shared<const VerticalIndex>(VerticalIndex::build_column(values));
  impl_->builds.fetch_add(1, std::memory_order_relaxed);
  shard.map.emplace(key, built);
  return built;
}

void LookupIndexCache::remove(SheetId sheet, std::uint32_t col) {
  const ColumnKey key{sheet, col};
  Impl::Shard& shard = impl_->shard_of(key);
  std::unique_lock write(shard.lock);
  shard.map.erase(key);
}

void LookupIndexCache::clear() {
  for (Impl::Shard& shard : impl_->shards) {
    std::unique_lock write(shard.lock);
    shard.map.clear();
  }
}

std::uint64_t LookupIndexCache::builds() const noexcept { return impl_->builds.load(std::memory_order_relaxed); }

IndexAnswer lookup_column_index(const graph::MirrorLookup& mirror, LookupIndexCache* cache, SheetId sheet,
                                std::uint32_t col, const CellValue& value, std::int32_t mode) {
  if (cache == nullptr) return IndexAnswer::unavailable();
  auto values = mirror.column_values(sheet, col);
  if (!values) return IndexAnswer::unavailable();
  const std::shared_ptr<const VerticalIndex> index = cache->get_or_build(sheet, col, *values);
  std::optional<std::uint32_t> row;
  if (value.is_number()) {
    const double x = value.as_number();
    switch (mode) {
      case kIndexExact: row = index->find_number(x); break;
      case kIndexAtMost: row = index->find_number_at_most(x); break;
      case kIndexAtLeast: row = index->find_number_at_least(x); break;
      default: return IndexAnswer::unavailable();
    }
  } else if (value.is_text()) {
    const std::string_view t = value.text();
    switch (mode) {
      case kIndexExact: row = index->find_text(t); break;
      case kIndexAtMost: row = index->find_text_at_most(t); break;
      case kIndexAtLeast: row = index->find_text_at_least(t); break;
      default: return IndexAnswer::unavailable();
    }
  } else {
    return IndexAnswer::unavailable();
  }
  return row ? IndexAnswer::found(*row) : IndexAnswer::not_found();
}

IndexAnswer lookup_column_index_wildcard(const graph::MirrorLookup& mirror, LookupIndexCache* cache, SheetId sheet,
                                         std::uint32_t col, std::string_view pattern) {
  if (cache == nullptr) return IndexAnswer::unavailable();
  auto values = mirror.column_values(sheet, col);
  if (!values) return IndexAnswer::unavailable();
  const std::shared_ptr<const VerticalIndex> index = cache->get_or_build(sheet, col, *values);
  auto row = index->find_wildcard(pattern);
  return row ? IndexAnswer::found(*row) : IndexAnswer::not_found();
}

}  // namespace vek::engine
