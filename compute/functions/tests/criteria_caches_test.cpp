#include "vek/functions/criteria_caches.hpp"

#include <absl/hash/hash.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "function_test_support.hpp"
#include "vek/functions/criteria_bitset_cache.hpp"
#include "vek/functions/stat_values.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

// SUMIFS(C, A, key) over one column of keys and one of amounts.
AggregatePattern pattern_on(std::uint32_t end_row) {
  AggregatePattern p;
  p.call.kind = AggregateKind::SumIfs;
  p.call.value_range = ColumnRange{SheetId(0, 1), 2, 0, end_row};
  p.call.criteria.push_back(CriterionPattern{CriterionPattern::RelativeCell{SheetId(0, 1), 4}, ColumnRange{SheetId(0, 1), 0, 0, end_row}});
  return p;
}

struct Table {
  CellValue keys = col({T("n"), T("s"), T("N"), T("w")});
  CellValue amounts = col({N(1), N(2), N(4), E(K::Div0)});
  std::span<const CellValue> columns[1] = {keys.as_array().data()};

  SumifsCachedSum sum(const AggregatePattern& p, std::uint64_t stamp, std::string_view key) const {
    const CriteriaKey query[] = {criteria_key_of(T(key))};
    return sumifs_cached_sum(p, stamp, columns, amounts.as_array().data(), 4, query);
  }
};

// Column versions set by the test.
class Versions final : public ColumnVersions {
 public:
  std::uint64_t version = 7;
  std::uint64_t column_version(SheetId, std::uint32_t) const override { return version; }
};

TEST(CriteriaCaches, BitsetCacheEntriesServeWhileCurrent) {
  const SheetId sheet(0, 1);
  CriteriaBitsetCache cache;
  const CriteriaBitsetKey key{sheet, 2, 0, 9, criterion_fingerprint(T("Abc"))};
  // The fingerprint is that of the criterion's key: case and number texts
  // fold as equality criteria do.
  EXPECT_EQ(key.fingerprint, criterion_fingerprint(T("aBC")));
  EXPECT_EQ(criterion_fingerprint(N(3)), criterion_fingerprint(T("3")));
  ColumnBitset bits(10);
  bits.set(3);
  cache.insert(key, {T("abc"), bits, {{sheet, 2, 7}, {sheet, 4, 7}}});
  Versions versions;
  struct Case {
    const char* name;
    CriteriaBitsetKey key;
    CellValue criterion;
    std::uint64_t version;
    bool hit;
  } cases[] = {
      {"current, case aside", key, T("ABC"), 7, true},
      {"a column written since", key, T("abc"), 8, false},
      {"another criterion under the same key", key, T("abd"), 7, false},
      {"another range", CriteriaBitsetKey{sheet, 2, 0, 8, key.fingerprint}, T("abc"), 7, false},
  };
  std::uint64_t hits = 0;
  for (const Case& c : cases) {
    versions.version = c.version;
    const auto found = cache.find(c.key, c.criterion, versions);
    ASSERT_EQ(found.has_value(), c.hit) << c.name;
    if (found) {
      EXPECT_EQ(*found, bits) << c.name;
    }
    hits += c.hit ? 1 : 0;
  }
  EXPECT_EQ(cache.hits(), hits);
  EXPECT_EQ(cache.misses(), std::size(cases) - hits);
  // Threads of a pass read one entry at once.
  versions.version = 7;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) EXPECT_TRUE(cache.find(key, T("abc"), versions));
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(cache.hits(), hits + 800);
}

TEST(CriteriaCaches, SumifsResultsFollowTheirStamp) {
  function_caches_clear();
  const Table t;
  const AggregatePattern p = pattern_on(4);
  EXPECT_EQ(t.sum(p, 7, "N").sum, 5);
  EXPECT_EQ(criteria_cache_sizes().sumifs, 1u);
  EXPECT_TRUE(t.sum(p, 7, "w").errored);
  EXPECT_EQ(t.sum(p, 7, "w").error_kind, K::Div0);
  EXPECT_EQ(t.sum(p, 7, "q").sum, 0) << "no group is a sum of 0";

  // A group map seeded under the current stamp is served without reading the ranges.
  const CellValue other_keys = col({T("n")});
  const CellValue other_amounts = col({N(100)});
  const std::span<const CellValue> other[] = {other_keys.as_array().data()};
  auto seeded = build_sumifs_group_map(other, other_amounts.as_array().data(), 1);
  EXPECT_NE(sumifs_cache_insert(p, 8, seeded), nullptr) << "the map kept under stamp 7 is handed back";
  const CriteriaKey n[] = {criteria_key_of(T("n"))};
  EXPECT_EQ(sumifs_cached_sum(p, 8, {}, {}, 0, n).sum, 100);

  // A seed of another stamp is never served: the sum is computed afresh.
  sumifs_cache_insert(p, 3, seeded);
  EXPECT_EQ(t.sum(p, 9, "n").sum, 5);
  // Stamp 0 keeps nothing and serves nothing.
  sumifs_result_cache_clear();
  EXPECT_EQ(t.sum(p, 0, "n").sum, 5);
  EXPECT_EQ(sumifs_cache_insert(p, 0, seeded), nullptr);
  EXPECT_EQ(criteria_cache_sizes().sumifs, 0u);

  // Cached answers equal fresh ones after a clear.
  const double before = t.sum(p, 11, "S").sum;
  function_caches_clear();
  EXPECT_EQ(criteria_cache_sizes().sumifs, 0u);
  EXPECT_EQ(t.sum(p, 11, "S").sum, before);
}

TEST(CriteriaCaches, PatternsCompareByAllTheirFields) {
  AggregatePattern a = pattern_on(4);
  AggregatePattern b = pattern_on(4);
  EXPECT_EQ(a, b);
  b.call.criteria[0].range.end_row = 5;
  EXPECT_FALSE(a == b);
  b = a;
  b.tail_kind = AggregatePattern::TailKind::Number;
  EXPECT_FALSE(a == b);
  a.tail_kind = AggregatePattern::TailKind::Number;
  a.tail_cell.row = 3;  // a number tail's cell does not count
  EXPECT_EQ(a, b);
  EXPECT_EQ(absl::Hash<AggregatePattern>()(a), absl::Hash<AggregatePattern>()(b));
  b.call.criteria[0].how = CriterionPattern::StaticKey{criteria_key_of(T("x"))};
  EXPECT_FALSE(a == b);
}

TEST(CriteriaCaches, BitmasksKeepTheirLength) {
  function_caches_clear();
  const CellValue range = col({N(1), N(5), N(7), N(2), N(9)});
  ColumnBitset five = all_ones_bitset(5);
  and_predicate_bitmask(five, range, T(">3"));
  EXPECT_EQ(five.count(), 3u);
  EXPECT_EQ(criteria_cache_sizes().bitmask, 1u);
  // An 8-bit accumulator: the entry of the 5-element range is not used; the
  // positions past the range are cleared.
  ColumnBitset eight = all_ones_bitset(8);
  and_predicate_bitmask(eight, range, T(">3"));
  EXPECT_EQ(eight.count(), 3u);
  EXPECT_FALSE(eight.test(5));
  // A hit answers as the first call did.
  ColumnBitset again = all_ones_bitset(5);
  and_predicate_bitmask(again, range, T(">3"));
  EXPECT_EQ(again, five);
  // A single value as range; different values are different ranges.
  ColumnBitset one = all_ones_bitset(1);
  and_predicate_bitmask(one, N(4), T(">3"));
  EXPECT_EQ(one.count(), 1u);
  ColumnBitset other = all_ones_bitset(1);
  and_predicate_bitmask(other, N(2), T(">3"));
  EXPECT_EQ(other.count(), 0u);
}

TEST(CriteriaCaches, ColumnIndexes) {
  function_caches_clear();
  const CellValue range = col({T("a"), T("b"), T("a")});
  auto index = column_index_for_array(range);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(column_index_for_array(range), index) << "the same array is served from the cache";
  EXPECT_EQ(column_index_for_array(col({T("a"), T("b"), T("a")})) == index, false) << "another array, another index";
  EXPECT_EQ(column_index_for_array(N(1)), nullptr);

  const SheetId sheet(0, 1);
  const auto values = range.as_array().data();
  auto at_one = column_index_for_column(sheet, 0, 0, 2, values, 1);
  EXPECT_EQ(column_index_for_column(sheet, 0, 0, 2, values, 1), at_one);
  const CellValue edited = col({T("a"), T("a"), T("a")});
  auto after_edit = column_index_for_column(sheet, 0, 0, 2, edited.as_array().data(), 2);
  EXPECT_EQ(after_edit->positions(criteria_key_of(T("a"))).size(), 3u) << "a new stamp never meets the old index";
  auto unstamped = column_index_for_column(sheet, 0, 0, 2, values, 0);
  EXPECT_NE(unstamped, after_edit);
  column_index_caches_clear();
  EXPECT_EQ(criteria_cache_sizes().array_index, 0u);
  EXPECT_EQ(criteria_cache_sizes().position_index, 0u);
}

TEST(CriteriaCaches, BoundedAndClearedTogether) {
  function_caches_clear();
  for (std::size_t i = 0; i < kCriteriaCacheMaxEntries + 10; ++i) {
    const CellValue range = col({N(static_cast<double>(i)), N(1)});
    EXPECT_EQ(countif_frequency_count(range.as_array().data(), N(1)), i == 1 ? 2u : 1u);
    EXPECT_EQ(call("SUMIF", {range, N(1)}), N(i == 1 ? 2 : 1));
    column_index_for_array(range);
  }
  const CriteriaCacheSizes sizes = criteria_cache_sizes();
  EXPECT_LE(sizes.count_frequency, kCriteriaCacheMaxEntries);
  EXPECT_LE(sizes.sum_frequency, kCriteriaCacheMaxEntries);
  EXPECT_LE(sizes.array_index, kCriteriaCacheMaxEntries);
  EXPECT_GT(sizes.count_frequency, 0u);
  EXPECT_EQ(sorted_numbers_cached(std::vector<CellValue>{N(2), N(1)}).value()->front(), 1);
  function_caches_clear();
  const CriteriaCacheSizes cleared = criteria_cache_sizes();
  EXPECT_EQ(cleared.count_frequency + cleared.sum_frequency + cleared.array_index + cleared.position_index +
                cleared.bitmask + cleared.sumifs,
            0u);
  EXPECT_EQ(sorted_cache_size().lists, 0u);
}

}  // namespace
}  // namespace vek::functions::testing
