// The range store of a recalculation pass.
#include "vek/engine/range_store.hpp"

#include <algorithm>
#include <array>
#include <atomic>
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

std::optional<graph::RangeKey> cut_to_used_part(const graph::MirrorLookup& mirror, graph::RangeKey key) {
  const auto rows = mirror.row_extent(key.sheet);
  const auto cols = mirror.col_extent(key.sheet);
  if (rows && cols) {
    if (key.end_row >= *rows) {
      if (*rows == 0) return std::nullopt;
      key.end_row = *rows - 1;
    }
    if (key.end_col >= *cols) {
      if (*cols == 0) return std::nullopt;
      key.end_col = *cols - 1;
    }
    if (key.start_row > key.end_row || key.start_col > key.end_col) return std::nullopt;
  } else if (key.end_row > kUnknownSheetReadLimit || key.end_col > kUnknownSheetReadLimit) {
    return std::nullopt;
  }
  return key;
}

struct RangeStore::Impl {
  struct Shard {
    mutable std::shared_mutex lock;
    absl::flat_hash_map<graph::RangeKey, CellValue> map;
  };
  absl::flat_hash_map<graph::RangeKey, CellValue> prefilled;
  std::array<Shard, kShards> lazy;
  // Entries in the lazy map, so a write can tell at once that nothing is
  // cached.
  std::atomic<std::size_t> lazy_entries{0};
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
  if (shard.map.insert_or_assign(key, built).second) impl_->lazy_entries.fetch_add(1, std::memory_order_relaxed);
  return built;
}

void RangeStore::prepare_ranges(std::span<const graph::RangeKey> keys, const graph::MirrorLookup& mirror) {
  for (const graph::RangeKey& key : keys) {
    const std::optional<graph::RangeKey> cut = cut_to_used_part(mirror, key);
    if (cut && !impl_->prefilled.contains(*cut)) impl_->prefilled.emplace(*cut, build_range_values(mirror, *cut));
  }
}

void RangeStore::invalidate_positions(std::span<const WrittenCell> written) {
  if (written.empty() || empty()) return;
  // The written rows of each written column, ascending and distinct.
  absl::flat_hash_map<Col, std::vector<std::uint32_t>> rows_by_col;
  for (const WrittenCell& w : written) rows_by_col[Col{w.sheet, w.col}].push_back(w.row);
  for (auto& [c, rows] : rows_by_col) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  }
  const auto hit = [&](const std::vector<std::uint32_t>& rows, const graph::RangeKey& k) {
    auto it = std::lower_bound(rows.begin(), rows.end(), k.start_row);
    return it != rows.end() && *it <= k.end_row;
  };
  // One lookup per column of the rectangle, or one test per written column
  // when the rectangle is the wider of the two.
  const auto touched = [&](const graph::RangeKey& k) {
    if (k.start_col > k.end_col) return false;
    if (std::uint64_t{k.end_col} - k.start_col < rows_by_col.size()) {
      for (std::uint64_t c = k.start_col; c <= k.end_col; ++c) {
        auto it = rows_by_col.find(Col{k.sheet, static_cast<std::uint32_t>(c)});
        if (it != rows_by_col.end() && hit(it->second, k)) return true;
      }
      return false;
    }
    for (const auto& [c, rows] : rows_by_col)
      if (c.sheet == k.sheet && c.col >= k.start_col && c.col <= k.end_col && hit(rows, k)) return true;
    return false;
  };
  absl::erase_if(impl_->prefilled, [&](const auto& e) { return touched(e.first); });
  for (Impl::Shard& shard : impl_->lazy) {
    std::unique_lock write(shard.lock);
    const std::size_t removed = absl::erase_if(shard.map, [&](const auto& e) { return touched(e.first); });
    impl_->lazy_entries.fetch_sub(removed, std::memory_order_relaxed);
  }
  for (const auto& [c, rows] : rows_by_col) impl_->indexes.remove(c.sheet, c.col);
}

void RangeStore::clear() {
  impl_->prefilled.clear();
  for (Impl::Shard& shard : impl_->lazy) {
    std::unique_lock write(shard.lock);
    shard.map.clear();
  }
  impl_->lazy_entries.store(0, std::memory_order_relaxed);
  impl_->indexes.clear();
}

bool RangeStore::empty() const noexcept {
  return impl_->prefilled.empty() && impl_->lazy_entries.load(std::memory_order_relaxed) == 0 &&
         impl_->indexes.builds() == 0;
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
