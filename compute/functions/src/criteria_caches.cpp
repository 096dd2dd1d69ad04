#include "vek/functions/criteria_caches.hpp"

#include <atomic>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <bit>
#include <cstring>
#include <tuple>

#include "criteria_maps.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/criteria.hpp"

namespace vek::functions {

namespace {

// ---------------------------------------------------------------------------
// Fingerprints: two 64-bit hashes of a list of values with different seeds
// and multipliers, over its length and each value's kind and payload (error
// messages left out, as every route ignores them).

struct Hash2 {
  std::uint64_t a = 0x243F6A8885A308D3ull;
  std::uint64_t b = 0x13198A2E03707344ull;

  void add(std::uint64_t x) noexcept {
    a = (a ^ x) * 0x9E3779B97F4A7C15ull;
    a ^= a >> 32;
    b = (b ^ x) * 0xC2B2AE3D27D4EB4Full;
    b ^= b >> 29;
  }
  void add_bytes(std::string_view s) noexcept {
    add(s.size());
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      add(w);
    }
    if (i < s.size()) {
      std::uint64_t w = 0;
      std::memcpy(&w, s.data() + i, s.size() - i);
      add(w);
    }
  }
  void add_value(const CellValue& v) {
    add(static_cast<std::uint64_t>(v.kind()) + 0x100);
    switch (v.kind()) {
      case CellValue::Kind::Number:
        add(std::bit_cast<std::uint64_t>(v.as_number()));
        return;
      case CellValue::Kind::Text:
        add_bytes(v.text());
        return;
      case CellValue::Kind::Boolean:
        add(v.as_boolean() ? 1 : 0);
        return;
      case CellValue::Kind::Control:
        add((v.as_control().value ? 1 : 0) | (v.as_control().checked ? 2 : 0));
        return;
      case CellValue::Kind::Error:
        add(static_cast<std::uint64_t>(v.error_kind()));
        return;
      case CellValue::Kind::Image: {
        const types::CellImage& image = v.as_image();
        add_bytes(image.source.view());
        add(image.alt_text ? 1 : 0);
        if (image.alt_text) add_bytes(image.alt_text->view());
        return;
      }
      case CellValue::Kind::Array: {
        const types::CellArray& array = v.as_array();
        add(array.cols());
        for (const CellValue& e : array.data()) add_value(e);
        return;
      }
      case CellValue::Kind::Null:
        return;
    }
  }
};

Hash2 fingerprint(std::span<const CellValue> values) {
  Hash2 h;
  h.add(values.size());
  for (const CellValue& v : values) h.add_value(v);
  return h;
}

// ---------------------------------------------------------------------------
// A bounded map: entries carry their weight (elements, rows or bits held).

template <class Key, class Entry>
struct BoundedCache {
  absl::flat_hash_map<Key, Entry> map;
  std::size_t weight = 0;

  void clear() noexcept {
    map.clear();
    weight = 0;
  }
  void erase(typename absl::flat_hash_map<Key, Entry>::iterator it) {
    weight -= it->second.weight;
    map.erase(it);
  }
  // Keeps the entry under the key, replacing what was there; starts over past
  // the bounds; an entry heavier than the whole bound is not kept.
  void store(const Key& key, Entry entry) {
    if (auto it = map.find(key); it != map.end()) erase(it);
    if (entry.weight > kCriteriaCacheMaxWeight) return;
    if (map.size() >= kCriteriaCacheMaxEntries || weight + entry.weight > kCriteriaCacheMaxWeight) clear();
    weight += entry.weight;
    map.emplace(key, std::move(entry));
  }
};

using FrequencyKey = std::tuple<std::uint64_t, std::size_t, std::uint64_t, std::size_t>;

struct SumFrequencyEntry {
  std::size_t weight = 0;
  std::uint64_t criteria_check = 0;
  std::uint64_t sum_check = 0;
  std::shared_ptr<const detail::SumFrequencyMap> map;
};

struct CountFrequencyEntry {
  std::size_t weight = 0;
  std::uint64_t check = 0;
  std::shared_ptr<const detail::CountFrequencyMap> map;
};

struct ArrayIndexEntry {
  std::size_t weight = 0;
  CellValue array;  // keeps the keyed storage alive
  std::shared_ptr<const ColumnIndex> index;
};

using PositionKey = std::tuple<SheetId, std::uint32_t, std::uint32_t, std::uint32_t>;

struct PositionIndexEntry {
  std::size_t weight = 0;
  std::uint64_t stamp = 0;
  std::shared_ptr<const ColumnIndex> index;
};

// (range identity, bit count, criterion hash)
using BitmaskKey = std::tuple<std::uint64_t, std::uint32_t, std::uint64_t>;

struct BitmaskEntry {
  std::size_t weight = 0;
  CellValue range;      // an array kept alive, or the single value compared on a hit
  CellValue criterion;  // compared on a hit
  ColumnBitset bits;
};

struct SumifsEntry {
  std::size_t weight = 0;
  std::uint64_t stamp = 0;
  std::shared_ptr<const SumifsGroupMap> map;
};

struct CriteriaCaches {
  BoundedCache<FrequencyKey, SumFrequencyEntry> sum_frequency;
  BoundedCache<FrequencyKey, CountFrequencyEntry> count_frequency;
  BoundedCache<std::pair<const void*, std::size_t>, ArrayIndexEntry> array_index;
  BoundedCache<PositionKey, PositionIndexEntry> position_index;
  BoundedCache<BitmaskKey, BitmaskEntry> bitmask;
  BoundedCache<AggregatePattern, SumifsEntry> sumifs;
};

CriteriaCaches& caches() {
  thread_local CriteriaCaches c;
  return c;
}

std::shared_ptr<const detail::SumFrequencyMap> sum_frequency_map(std::span<const CellValue> criteria_values,
                                                                 std::span<const CellValue> sum_values) {
  const Hash2 c = fingerprint(criteria_values);
  const Hash2 s = fingerprint(sum_values);
  const FrequencyKey key{c.a, criteria_values.size(), s.a, sum_values.size()};
  auto& cache = caches().sum_frequency;
  if (auto it = cache.map.find(key);
      it != cache.map.end() && it->second.criteria_check == c.b && it->second.sum_check == s.b)
    return it->second.map;
  auto map = std::make_shared<const detail::SumFrequencyMap>(detail::build_sum_frequency_map(criteria_values, sum_values));
  cache.store(key, SumFrequencyEntry{std::min(criteria_values.size(), sum_values.size()), c.b, s.b, map});
  return map;
}

// The identity of a range in the bitmask cache: an array's storage, or the
// hash of a single value.
std::uint64_t range_identity(const CellValue& range) {
  if (range.is_array()) return reinterpret_cast<std::uintptr_t>(&range.as_array());
  Hash2 h;
  h.add_value(range);
  return h.a;
}

bool same_range(const CellValue& stored, const CellValue& range) {
  if (range.is_array()) return stored.is_array() && &stored.as_array() == &range.as_array();
  return stored == range;
}

}  // namespace

std::expected<double, CellErrorKind> sumif_frequency_sum(std::span<const CellValue> criteria_values,
                                                         std::span<const CellValue> sum_values,
                                                         const CellValue& criterion) {
  auto answer = detail::sum_frequency_answer(*sum_frequency_map(criteria_values, sum_values), criterion);
  if (!answer) return std::unexpected(answer.error());
  return answer->sum;
}

std::expected<SumCount, CellErrorKind> averageif_frequency(std::span<const CellValue> criteria_values,
                                                           std::span<const CellValue> sum_values,
                                                           const CellValue& criterion) {
  return detail::sum_frequency_answer(*sum_frequency_map(criteria_values, sum_values), criterion);
}

std::uint64_t countif_frequency_count(std::span<const CellValue> values, const CellValue& criterion) {
  const Hash2 h = fingerprint(values);
  const FrequencyKey key{h.a, values.size(), 0, 0};
  auto& cache = caches().count_frequency;
  if (auto it = cache.map.find(key); it != cache.map.end() && it->second.check == h.b)
    return detail::count_frequency_answer(*it->second.map, criterion);
  auto map = std::make_shared<const detail::CountFrequencyMap>(detail::build_count_frequency_map(values));
  cache.store(key, CountFrequencyEntry{values.size(), h.b, map});
  return detail::count_frequency_answer(*map, criterion);
}

std::shared_ptr<const ColumnIndex> column_index_for_array(const CellValue& value) {
  if (!value.is_array()) return nullptr;
  const types::CellArray& array = value.as_array();
  const std::pair<const void*, std::size_t> key{&array, array.size()};
  auto& cache = caches().array_index;
  if (auto it = cache.map.find(key); it != cache.map.end()) return it->second.index;
  auto index = std::make_shared<const ColumnIndex>(array.data());
  cache.store(key, ArrayIndexEntry{array.size(), value, index});
  return index;
}

std::shared_ptr<const ColumnIndex> column_index_for_column(SheetId sheet, std::uint32_t column,
                                                           std::uint32_t first_row, std::uint32_t last_row,
                                                           std::span<const CellValue> values,
                                                           std::uint64_t data_stamp) {
  const PositionKey key{sheet, column, first_row, last_row};
  auto& cache = caches().position_index;
  if (data_stamp != 0)
    if (auto it = cache.map.find(key); it != cache.map.end() && it->second.stamp == data_stamp)
      return it->second.index;
  auto index = std::make_shared<const ColumnIndex>(values);
  if (data_stamp != 0) cache.store(key, PositionIndexEntry{values.size(), data_stamp, index});
  return index;
}

void and_predicate_bitmask(ColumnBitset& accumulator, const CellValue& range, const CellValue& criterion) {
  Hash2 criterion_hash;
  criterion_hash.add_value(criterion);
  const BitmaskKey key{range_identity(range), accumulator.bit_count, criterion_hash.a};
  auto& cache = caches().bitmask;
  if (auto it = cache.map.find(key);
      it != cache.map.end() && same_range(it->second.range, range) && it->second.criterion == criterion) {
    bitset_and(accumulator, it->second.bits);
    return;
  }
  const std::span<const CellValue> elements = value_elements(range);
  const types::CriterionMatcher matcher = types::compile_criterion(criterion);
  ColumnBitset bits(static_cast<std::uint32_t>(elements.size()));
  for (std::size_t j = 0; j < elements.size(); ++j)
    if (matcher.matches(elements[j])) bits.set(static_cast<std::uint32_t>(j));
  bitset_and(accumulator, bits);
  const BitmaskKey stored_key{std::get<0>(key), bits.bit_count, std::get<2>(key)};
  cache.store(stored_key, BitmaskEntry{elements.size(), range, criterion, std::move(bits)});
}

SumifsCachedSum sumifs_cached_sum(const AggregatePattern& pattern, std::uint64_t stamp,
                                  std::span<const std::span<const CellValue>> criteria_columns,
                                  std::span<const CellValue> sum_values, std::uint32_t row_count,
                                  std::span<const CriteriaKey> query_keys) {
  auto& cache = caches().sumifs;
  std::shared_ptr<const SumifsGroupMap> map;
  if (stamp != 0)
    if (auto it = cache.map.find(pattern); it != cache.map.end() && it->second.stamp == stamp) map = it->second.map;
  if (map == nullptr) {
    map = build_sumifs_group_map(criteria_columns, sum_values, row_count);
    if (stamp != 0) cache.store(pattern, SumifsEntry{row_count, stamp, map});
  }
  const std::optional<SumifsGroupEntry> entry = sumifs_group_lookup(*map, query_keys);
  if (!entry) return {};
  if (entry->errored) return SumifsCachedSum{true, entry->error_kind, 0};
  return SumifsCachedSum{false, CellErrorKind::Na, entry->sum};
}

std::shared_ptr<const SumifsGroupMap> sumifs_cache_insert(const AggregatePattern& pattern, std::uint64_t stamp,
                                                          std::shared_ptr<const SumifsGroupMap> map) {
  auto& cache = caches().sumifs;
  std::shared_ptr<const SumifsGroupMap> replaced;
  if (auto it = cache.map.find(pattern); it != cache.map.end()) replaced = it->second.map;
  if (map == nullptr || stamp == 0) return replaced;
  const std::size_t weight = map->row_count();
  cache.store(pattern, SumifsEntry{weight, stamp, std::move(map)});
  return replaced;
}

AggregatePattern sumifs_columns_pattern(const ColumnRange& value_range, std::span<const ColumnRange> criteria_ranges) {
  AggregatePattern pattern;
  pattern.call.kind = AggregateKind::SumIfs;
  pattern.call.value_range = value_range;
  for (std::size_t i = 0; i < criteria_ranges.size(); ++i)
    pattern.call.criteria.push_back(CriterionPattern{
        CriterionPattern::FixedCell{criteria_ranges[i].sheet, static_cast<std::uint32_t>(i), 0}, criteria_ranges[i]});
  return pattern;
}

namespace {
std::atomic<std::uint64_t> prebuilt_hits{0};
}  // namespace

std::optional<SumifsCachedSum> sumifs_prebuilt_sum(const AggregatePattern& pattern, std::uint64_t stamp,
                                                   std::uint32_t row_count, std::span<const CriteriaKey> query_keys) {
  const auto& cache = caches().sumifs;
  auto it = cache.map.find(pattern);
  if (stamp == 0 || it == cache.map.end() || it->second.stamp != stamp || it->second.map->row_count() != row_count)
    return std::nullopt;
  prebuilt_hits.fetch_add(1, std::memory_order_relaxed);
  const std::optional<SumifsGroupEntry> entry = sumifs_group_lookup(*it->second.map, query_keys);
  if (!entry) return SumifsCachedSum{};
  if (entry->errored) return SumifsCachedSum{true, entry->error_kind, 0};
  return SumifsCachedSum{false, CellErrorKind::Na, entry->sum};
}

std::uint64_t sumifs_prebuilt_hits() noexcept { return prebuilt_hits.load(std::memory_order_relaxed); }

std::vector<SumifsCacheEntry> sumifs_cache_take(std::uint64_t stamp) {
  auto& cache = caches().sumifs;
  std::vector<SumifsCacheEntry> out;
  for (auto it = cache.map.begin(); it != cache.map.end();) {
    if (it->second.stamp != stamp) {
      ++it;
      continue;
    }
    out.push_back(SumifsCacheEntry{it->first, stamp, it->second.map});
    cache.erase(it++);
  }
  return out;
}

void frequency_caches_clear() noexcept {
  caches().count_frequency.clear();
  caches().sum_frequency.clear();
}

void bitmask_cache_clear() noexcept { caches().bitmask.clear(); }

void column_index_caches_clear() noexcept {
  caches().array_index.clear();
  caches().position_index.clear();
}

void sumifs_result_cache_clear() noexcept { caches().sumifs.clear(); }

void function_caches_clear() noexcept {
  sorted_cache_clear();
  frequency_caches_clear();
  bitmask_cache_clear();
  column_index_caches_clear();
  sumifs_result_cache_clear();
}

CriteriaCacheSizes criteria_cache_sizes() noexcept {
  const CriteriaCaches& c = caches();
  return CriteriaCacheSizes{c.sum_frequency.map.size(), c.count_frequency.map.size(), c.array_index.map.size(),
                            c.position_index.map.size(), c.bitmask.map.size(), c.sumifs.map.size()};
}

}  // namespace vek::functions
