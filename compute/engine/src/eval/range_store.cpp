// The range store of a recalculation pass.
#include "vek/engine/range_store.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/engine/lookup_index.hpp"

namespace vek::engine {

using types::CellArray;
using types::CellValue;

namespace {

// What a reader of a rectangle sees at a place of the column store: the
// value, an array's first element, the empty value past the list's end.
CellValue column_cell(std::span<const CellValue> list, std::uint32_t row) {
  if (row >= list.size()) return CellValue();
  const CellValue& v = list[row];
  if (v.is_array()) {
    const CellArray& a = v.as_array();
    return a.empty() ? CellValue() : a.data().front();
  }
  return v;
}

constexpr std::size_t kShards = 16;

using Col = SheetColumn;

}  // namespace

CellValue build_range_values(const graph::MirrorLookup& mirror, const graph::RangeKey& key) {
  if (!mirror.row_extent(key.sheet) || key.end_row < key.start_row || key.end_col < key.start_col)
    return CellValue::from_array(CellArray());
  const std::size_t rows = std::size_t{key.end_row} - key.start_row + 1;
  const std::size_t cols = std::size_t{key.end_col} - key.start_col + 1;
  std::vector<CellValue> data;
  data.reserve(rows * cols);
  if (cols == 1) {
    auto list = mirror.column_values(key.sheet, key.start_col);
    for (std::size_t r = 0; r < rows; ++r)
      data.push_back(list ? column_cell(*list, static_cast<std::uint32_t>(key.start_row + r)) : CellValue());
    return CellValue::new_array(std::move(data), 1);
  }
  if (mirror.sheet_is_empty(key.sheet)) {
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < cols; ++c) {
        const CellValue* v = mirror.value_at(key.sheet, static_cast<std::uint32_t>(key.start_row + r),
                                             static_cast<std::uint32_t>(key.start_col + c));
        data.push_back(v != nullptr ? *v : CellValue());
      }
    }
    return CellValue::new_array(std::move(data), cols);
  }
  std::vector<std::optional<std::span<const CellValue>>> lists;
  lists.reserve(cols);
  for (std::size_t c = 0; c < cols; ++c)
    lists.push_back(mirror.column_values(key.sheet, static_cast<std::uint32_t>(key.start_col + c)));
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c)
      data.push_back(lists[c] ? column_cell(*lists[c], static_cast<std::uint32_t>(key.start_row + r)) : CellValue());
  return CellValue::new_array(std::move(data), cols);
}

struct RangeStore::Impl {
  struct Shard {
    mutable std::shared_mutex lock;
    absl::flat_hash_map<graph::RangeKey, CellValue> map;
  };
  absl::flat_hash_map<graph::RangeKey, CellValue> prefilled;
  std::array<Shard, kShards> lazy;
  LookupIndexCache indexes;

  Shard& shard_of(const graph::RangeKey& k) { return lazy[absl::Hash<graph::RangeKey>{}(k) % kShards]; }
};

RangeStore::RangeStore() : impl_(std::make_unique<Impl>()) {}
RangeStore::~RangeStore() = default;

CellValue RangeStore::get_or_build(const graph::MirrorLookup& mirror, const graph::RangeKey& key) {
  if (auto it = impl_->prefilled.find(key); it != impl_->prefilled.end()) return it->second;
  Impl::Shard& shard = impl_->shard_of(key);
  {
    std::shared_lock read(shard.lock);
    if (auto it = shard.map.find(key); it != shard.map.end()) return it->second;
  }
  CellValue built = build_range_values(mirror, key);
  std::unique_lock write(shard.lock);
  shard.map.insert_or_assign(key, built);
  return built;
}

void RangeStore::prefill(std::span<const graph::RangeKey> keys, const graph::MirrorLookup& mirror) {
  for (const graph::RangeKey& key : keys)
    if (!impl_->prefilled.contains(key)) impl_->prefilled.emplace(key, build_range_values(mirror, key));
}

void RangeStore::invalidate(std::span<const WrittenCell> written) {
  if (written.empty()) return;
  // The written rows of each written column, ascending.
  absl::flat_hash_map<Col, std::vector<std::uint32_t>> rows_by_col;
  for (const WrittenCell& w : written) rows_by_col[Col{w.sheet, w.col}].push_back(w.row);
  for (auto& [c, rows] : rows_by_col) std::sort(rows.begin(), rows.end());
  const auto touched = [&](const graph::RangeKey& k) {
    for (const auto& [c, rows] : rows_by_col) {
      if (c.sheet != k.sheet || c.col < k.start_col || c.col > k.end_col) continue;
      auto it = std::lower_bound(rows.begin(), rows.end(), k.start_row);
      if (it != rows.end() && *it <= k.end_row) return true;
    }
    return false;
  };
  absl::erase_if(impl_->prefilled, [&](const auto& e) { return touched(e.first); });
  for (Impl::Shard& shard : impl_->lazy) {
    std::unique_lock write(shard.lock);
    absl::erase_if(shard.map, [&](const auto& e) { return touched(e.first); });
  }
  for (const auto& [c, rows] : rows_by_col) impl_->indexes.remove(c.sheet, c.col);
}

LookupIndexCache& RangeStore::lookup_indexes() noexcept { return impl_->indexes; }

std::size_t RangeStore::prefilled_count() const { return impl_->prefilled.size(); }

std::size_t RangeStore::lazy_count() const {
  std::size_t n = 0;
  for (const Impl::Shard& shard : impl_->lazy) {
    std::shared_lock read(shard.lock);
    n += shard.map.size();
  }
  return n;
}

}  // namespace vek::engine
