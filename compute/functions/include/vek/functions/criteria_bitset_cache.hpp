#pragma once
// The criteria bitset cache of a recalculation pass: the rows of a
// single-column criteria range that match a recurring criterion, computed
// once (by the aggregate pre-pass) and shared by every thread of the pass.
// An entry says what it was computed from: the versions of the columns it
// read and the criterion value itself; a lookup serves it only while every
// column still has that version and the criterion is the same (texts
// compared without regard to case).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vek/functions/criteria_keys.hpp"
#include "vek/types/ids.hpp"

namespace vek::functions {

using types::SheetId;

// The fingerprint of a criterion's CriteriaKey, as the cache keys entries.
std::uint64_t criterion_fingerprint(const CellValue& criterion);

struct CriteriaBitsetKey {
  SheetId sheet;
  std::uint32_t column = 0;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  std::uint64_t fingerprint = 0;

  friend bool operator==(const CriteriaBitsetKey&, const CriteriaBitsetKey&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const CriteriaBitsetKey& k) {
    return H::combine(std::move(h), k.sheet, k.column, k.first_row, k.last_row, k.fingerprint);
  }
};

// A column's version when the entry was computed.
struct ColumnStamp {
  SheetId sheet;
  std::uint32_t column = 0;
  std::uint64_t version = 0;
};

struct CriteriaBitsetEntry {
  CellValue criterion;
  ColumnBitset bits;
  std::vector<ColumnStamp> stamps;
};

// The current version of a column (0 for a column never written).
class ColumnVersions {
 public:
  virtual ~ColumnVersions() = default;
  virtual std::uint64_t column_version(SheetId sheet, std::uint32_t column) const = 0;
};

// A sharded map under reader-writer locks; a lookup holds its shard's read
// lock only while probing and copying.
class CriteriaBitsetCache {
 public:
  CriteriaBitsetCache();
  ~CriteriaBitsetCache();
  CriteriaBitsetCache(const CriteriaBitsetCache&) = delete;
  CriteriaBitsetCache& operator=(const CriteriaBitsetCache&) = delete;

  // Keeps an entry (replacing one under the same key).
  void insert(const CriteriaBitsetKey& key, CriteriaBitsetEntry entry);
  // A copy of the entry's rows when it is usable for the criterion under
  // the columns' current versions (a hit); none otherwise (a miss).
  std::optional<ColumnBitset> find(const CriteriaBitsetKey& key, const CellValue& criterion,
                                   const ColumnVersions& versions) const;

  std::uint64_t hits() const noexcept { return hits_.load(std::memory_order_relaxed); }
  std::uint64_t misses() const noexcept { return misses_.load(std::memory_order_relaxed); }

 private:
  struct Shard;
  std::unique_ptr<Shard[]> shards_;
  mutable std::atomic<std::uint64_t> hits_{0};
  mutable std::atomic<std::uint64_t> misses_{0};
};

}  // namespace vek::functions
