#pragma once
// The per-thread result caches of the criteria routes: repeated criteria
// aggregates over the same ranges (a column of COUNTIF or SUMIFS formulas
// over one table) share one grouping pass instead of one pass per formula.
//
// Each cache belongs to the thread that uses it (no locks) and says what its
// entries were computed from, so that a changed input never meets an old
// answer:
// - the frequency caches: a fingerprint of the ranges' contents (two
//   independent 64-bit hashes, the second checked on every hit);
// - the array column-index and bitmask caches: the identity of the shared,
//   immutable array, which the entry keeps alive;
// - the position column-index and SUMIFS result caches: a stamp of the data
//   given by the caller (the evaluation context's data epoch, the
//   recalculation epoch); an entry serves only a lookup with its own stamp,
//   and stamp 0 promises nothing, so nothing is kept or served under it.
// Every cache is bounded: past kCriteriaCacheMaxEntries entries or
// kCriteriaCacheMaxWeight elements (rows, bits) it starts over, and an
// input heavier than the whole bound is answered without being kept.
//
// The recalculation clears the caches at the start of every recalculation
// (on every worker), at the start of every pass and, in the parallel
// evaluation, after every cell; it seeds a worker's SUMIFS cache with the
// aggregate pre-pass's group maps of the current epoch.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vek/functions/aggregate_pattern.hpp"
#include "vek/functions/criteria_keys.hpp"

namespace vek::functions {

inline constexpr std::size_t kCriteriaCacheMaxEntries = 256;
inline constexpr std::size_t kCriteriaCacheMaxWeight = std::size_t{1} << 22;

struct SumCount {
  double sum = 0;
  std::uint64_t count = 0;  // numbers added
};

// The sum over the positions whose criteria value has the criterion's key
// (with the empty values for an empty-text criterion), pairing the two
// ranges by position up to the shorter one; the first error met in the
// summed group instead. Served from the sum frequency cache, which SUMIF and
// AVERAGEIF share.
std::expected<double, CellErrorKind> sumif_frequency_sum(std::span<const CellValue> criteria_values,
                                                         std::span<const CellValue> sum_values,
                                                         const CellValue& criterion);
// The same with the count of numbers added.
std::expected<SumCount, CellErrorKind> averageif_frequency(std::span<const CellValue> criteria_values,
                                                           std::span<const CellValue> sum_values,
                                                           const CellValue& criterion);
// How many values have the criterion's key (empty values too for an
// empty-text criterion); from the count frequency cache.
std::uint64_t countif_frequency_count(std::span<const CellValue> values, const CellValue& criterion);

// The column index of an array value's elements; nullptr for any other
// value.
std::shared_ptr<const ColumnIndex> column_index_for_array(const CellValue& value);
// The column index of the cells of a single-column range (0-based inclusive
// rows), kept under the range's place and the data stamp.
std::shared_ptr<const ColumnIndex> column_index_for_column(SheetId sheet, std::uint32_t column,
                                                           std::uint32_t first_row, std::uint32_t last_row,
                                                           std::span<const CellValue> values,
                                                           std::uint64_t data_stamp);

// ANDs into the accumulator the positions of the range's elements (a value
// that is not an array is one element) that the compiled criterion accepts;
// positions beyond the range are cleared.
void and_predicate_bitmask(ColumnBitset& accumulator, const CellValue& range, const CellValue& criterion);

struct SumifsCachedSum {
  bool errored = false;
  CellErrorKind error_kind = CellErrorKind::Na;
  double sum = 0;
};

// The group sum of the query keys (one per criteria column) under a pattern:
// from the group map kept under the pattern and the stamp, or from a map
// built now over the columns (and kept). No group is a sum of 0.
SumifsCachedSum sumifs_cached_sum(const AggregatePattern& pattern, std::uint64_t stamp,
                                  std::span<const std::span<const CellValue>> criteria_columns,
                                  std::span<const CellValue> sum_values, std::uint32_t row_count,
                                  std::span<const CriteriaKey> query_keys);
// Keeps a group map computed elsewhere (the aggregate pre-pass) under the
// pattern and the stamp it was computed at; returns the map it replaced.
std::shared_ptr<const SumifsGroupMap> sumifs_cache_insert(const AggregatePattern& pattern, std::uint64_t stamp,
                                                          std::shared_ptr<const SumifsGroupMap> map);

// The pattern under which SUMIFS over these columns keeps its group map: the
// criteria are told apart by their position only, for the map depends on
// the columns alone.
AggregatePattern sumifs_columns_pattern(const ColumnRange& value_range, std::span<const ColumnRange> criteria_ranges);

// The stamp of group maps pre-built for a recalculation: its epoch with the
// top bit set, apart from every data stamp.
constexpr std::uint64_t sumifs_recalc_stamp(std::uint64_t epoch) noexcept {
  return epoch | (std::uint64_t{1} << 63);
}
// The group sum from a pre-built map only (kept under the pattern and the
// stamp, over row_count rows); none when there is no such map. Builds
// nothing.
std::optional<SumifsCachedSum> sumifs_prebuilt_sum(const AggregatePattern& pattern, std::uint64_t stamp,
                                                   std::uint32_t row_count, std::span<const CriteriaKey> query_keys);
// How many sums sumifs_prebuilt_sum has served, on every thread.
std::uint64_t sumifs_prebuilt_hits() noexcept;

struct SumifsCacheEntry {
  AggregatePattern pattern;
  std::uint64_t stamp = 0;
  std::shared_ptr<const SumifsGroupMap> map;
};
// Moves every entry kept under the stamp out of the calling thread's SUMIFS
// cache; entries of other stamps stay.
std::vector<SumifsCacheEntry> sumifs_cache_take(std::uint64_t stamp);

// Each empties the calling thread's cache(s) and nothing else.
void frequency_caches_clear() noexcept;     // count, then sum
void bitmask_cache_clear() noexcept;
void column_index_caches_clear() noexcept;  // array, then position
void sumifs_result_cache_clear() noexcept;
// The full clear of the function caches, in the recalculation's order:
// sorted numbers, frequency, bitmask, column index, SUMIFS results.
void function_caches_clear() noexcept;

// The entries each cache of the calling thread holds.
struct CriteriaCacheSizes {
  std::size_t sum_frequency = 0;
  std::size_t count_frequency = 0;
  std::size_t array_index = 0;
  std::size_t position_index = 0;
  std::size_t bitmask = 0;
  std::size_t sumifs = 0;
};
CriteriaCacheSizes criteria_cache_sizes() noexcept;

}  // namespace vek::functions
