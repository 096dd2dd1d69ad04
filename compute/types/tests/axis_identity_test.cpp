#include "vek/types/axis_identity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vek/types/panic.hpp"

namespace vek::types {
namespace {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
const SheetId kSheet{1};
const SheetId kOtherSheet{2};

U128 make_u128(std::uint64_t hi, std::uint64_t lo) { return (static_cast<U128>(hi) << 64) | lo; }

AxisIdentitySegment seg(std::uint32_t position_start, std::uint64_t run_id, std::uint64_t seed,
                        std::uint32_t start_offset, std::uint32_t len) {
  return AxisIdentitySegment{position_start, AxisIdentityRun{run_id, seed, start_offset, len}};
}

AxisIdentityStore compact_store(std::vector<AxisIdentitySegment> segments) {
  return AxisIdentityStore::from_compact(CompactAxisIdentityStore{std::move(segments), {}});
}

template <class F>
std::string panic_text(F&& f) {
  try {
    f();
  } catch (const Panic& p) {
    return p.message();
  }
  return "no panic";
}

TEST(CompactAxisId, LayoutOfRowAndColumnIds) {
  EXPECT_EQ(axis_digest(kSheet, 7), 0x39207d05u);
  EXPECT_TRUE(axis_digest_matches(0x39207d05u, kSheet, 7));
  EXPECT_FALSE(axis_digest_matches(0x39207d05u, kOtherSheet, 7));
  EXPECT_EQ(RowId(compact_axis_id(false, kSheet, 5, 7, 3)).to_hex(), "a71039207d0500000000000500000003");
  EXPECT_EQ(ColId(compact_axis_id(true, kSheet, 5, 7, 3)).to_hex(), "a71839207d0500000000000500000003");
  // The largest run id spreads over both words.
  const U128 id = compact_axis_id(false, kSheet, (std::uint64_t{1} << 48) - 1, 7, kU32Max);
  EXPECT_EQ(RowId(id).to_hex(), "a71039207d05ffffffffffffffffffff");
  EXPECT_EQ(panic_text([] { compact_axis_id(false, kSheet, std::uint64_t{1} << 48, 7, 0); }),
            kRunIdOverflowMessage);
}

// Two segments of run 5: positions 0..9 -> offsets 0..9, 10..14 -> 20..24.
class CompactLookup : public ::testing::Test {
 protected:
  AxisIdentityStore store = compact_store({seg(0, 5, 7, 0, 10), seg(10, 5, 7, 20, 5)});
  static RowId row(std::uint32_t offset) { return RowId(compact_axis_id(false, kSheet, 5, 7, offset)); }
};

TEST_F(CompactLookup, PositionsAndIdsMapBothWays) {
  EXPECT_TRUE(store.is_compact());
  EXPECT_EQ(store.len(), 15u);
  struct Case {
    std::uint32_t position;
    std::optional<std::uint32_t> offset;
  };
  const Case cases[] = {{0, 0}, {9, 9}, {10, 20}, {12, 22}, {14, 24}, {15, std::nullopt}, {kU32Max, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    const auto id = store.row_id_at(kSheet, c.position);
    ASSERT_EQ(id.has_value(), c.offset.has_value());
    if (!id) continue;
    EXPECT_EQ(*id, row(*c.offset));
    EXPECT_EQ(store.row_position(kSheet, *id), c.position);
  }
}

TEST_F(CompactLookup, IdsOutsideTheAxisHaveNoPosition) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> position;
  };
  const U128 good = row(3).value();
  const Case cases[] = {
      {"offset between the two windows", store.row_position(kSheet, row(15))},
      {"offset past the second window", store.row_position(kSheet, row(25))},
      {"another run", store.row_position(kSheet, RowId(compact_axis_id(false, kSheet, 6, 7, 3)))},
      {"another seed", store.row_position(kSheet, RowId(compact_axis_id(false, kSheet, 5, 8, 3)))},
      {"another sheet", store.row_position(kOtherSheet, row(3))},
      {"row id in the column lookup", store.col_position(kSheet, ColId(good))},
      {"column id in the row lookup", store.row_position(kSheet, RowId(compact_axis_id(true, kSheet, 5, 7, 3)))},
      {"allocated id", store.row_position(kSheet, RowId(1, 3))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.position, std::nullopt) << c.what;
  // Any tag in 0xA710..0xA717 reads as a row id.
  const U128 retagged = (good & ~(static_cast<U128>(0xFFFF) << 112)) | (static_cast<U128>(0xA717) << 112);
  EXPECT_EQ(store.row_position(kSheet, RowId(retagged)), 3u);
}

TEST(CompactStore, EmptyStoreHasNothing) {
  const AxisIdentityStore store = compact_store({});
  EXPECT_TRUE(store.is_compact());
  EXPECT_EQ(store.len(), 0u);
  EXPECT_EQ(store.row_id_at(kSheet, 0), std::nullopt);
  EXPECT_TRUE(row_ids_in_range(store, kSheet, 0, 10).empty());
}

TEST(CompactStore, SegmentsInReverseIndexOrder) {
  // Runs out of order along the axis; the reverse index sorts by run and offset.
  AxisIdentityStore store =
      compact_store({seg(0, 9, 1, 100, 4), seg(4, 2, 3, 0, 4), seg(8, 9, 1, 0, 4), seg(12, 2, 3, 50, 2)});
  const auto& reverse = store.compact()->reverse_index;
  ASSERT_EQ(reverse.size(), 4u);
  EXPECT_EQ(reverse[0].position_start, 4u);
  EXPECT_EQ(reverse[1].position_start, 12u);
  EXPECT_EQ(reverse[2].position_start, 8u);
  EXPECT_EQ(reverse[3].position_start, 0u);
  for (std::uint32_t p = 0; p < store.len(); ++p) {
    const auto id = store.col_id_at(kSheet, p);
    ASSERT_TRUE(id);
    EXPECT_EQ(store.col_position(kSheet, *id), p);
  }
}

TEST(CompactStore, IdsInRangeStopAtGapsAndEnds) {
  // Positions 0..4, a gap at 5, then 6..9.
  const AxisIdentityStore store = compact_store({seg(0, 1, 1, 0, 5), seg(6, 1, 1, 10, 4)});
  struct Case {
    std::uint32_t start, end;
    std::size_t count;
  };
  const Case cases[] = {{0, 100, 5}, {2, 4, 2}, {5, 9, 0}, {6, 100, 4}, {7, 7, 0}, {8, 3, 0}, {10, 12, 0}};
  for (const Case& c : cases) {
    const auto ids = col_ids_in_range(store, kSheet, c.start, c.end);
    ASSERT_EQ(ids.size(), c.count) << c.start << ".." << c.end;
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], store.col_id_at(kSheet, c.start + i));
  }
}

TEST(CompactStore, SplitAndSegmentLookup) {
  struct Case {
    const char* what;
    std::uint32_t at;
    std::vector<AxisIdentitySegment> after;
  };
  const std::vector<AxisIdentitySegment> before = {seg(0, 4, 1, 10, 5), seg(8, 4, 1, 30, 2)};
  const Case cases[] = {
      {"own start", 0, before},
      {"boundary at the end of the first", 5, before},
      {"in the gap", 6, before},
      {"axis length", 10, before},
      {"beyond the end", 50, before},
      {"one past the start", 1, {seg(0, 4, 1, 10, 1), seg(1, 4, 1, 11, 4), seg(8, 4, 1, 30, 2)}},
      {"inside the second", 9, {seg(0, 4, 1, 10, 5), seg(8, 4, 1, 30, 1), seg(9, 4, 1, 31, 1)}},
  };
  for (const Case& c : cases) {
    std::vector<AxisIdentitySegment> segments = before;
    split_segment_at(segments, c.at);
    EXPECT_EQ(segments, c.after) << c.what;
  }
  EXPECT_EQ(segment_at(before, 3), before[0]);
  EXPECT_EQ(segment_at(before, 9), before[1]);
  EXPECT_EQ(segment_at(before, 6), std::nullopt);
  EXPECT_EQ(segment_at(before, 10), std::nullopt);
  EXPECT_EQ(segment_at({}, 0), std::nullopt);
}

TEST(CompactStore, SplitKeepsEveryIdAtItsPosition) {
  AxisIdentityStore store = compact_store({seg(0, 3, 9, 0, 20)});
  const auto before = row_ids_in_range(store, kSheet, 0, 20);
  split_segment_at(store.compact()->segments, 7);
  split_segment_at(store.compact()->segments, 13);
  store.compact()->rebuild_reverse_index();
  EXPECT_EQ(store.compact()->segments.size(), 3u);
  EXPECT_EQ(row_ids_in_range(store, kSheet, 0, 20), before);
  for (std::uint32_t p = 0; p < 20; ++p) EXPECT_EQ(store.row_position(kSheet, before[p]), p);
}

TEST(CompactStore, InsertionMakesTheAxisExplicit) {
  struct Case {
    std::uint32_t at;
    std::vector<int> layout;  // -1, -2: the inserted ids; n: former position n
  };
  const Case cases[] = {{1, {0, -1, -2, 1, 2}}, {0, {-1, -2, 0, 1, 2}}, {3, {0, 1, 2, -1, -2}}, {99, {0, 1, 2, -1, -2}}};
  for (const Case& c : cases) {
    AxisIdentityStore store = compact_store({seg(0, 8, 2, 0, 3)});
    const auto former = row_ids_in_range(store, kSheet, 0, 3);
    const std::vector<RowId> added = {RowId(1, 100), RowId(1, 101)};
    insert_row_ids(store, kSheet, c.at, added);
    EXPECT_FALSE(store.is_compact());
    ASSERT_EQ(store.len(), 5u);
    for (std::uint32_t p = 0; p < 5; ++p) {
      const int k = c.layout[p];
      EXPECT_EQ(store.row_id_at(kSheet, p), k < 0 ? added[-k - 1] : former[k]) << "at " << c.at << " pos " << p;
    }
  }
}

TEST(CompactStore, CheckRejectsStoresOutOfRange) {
  struct Case {
    std::vector<AxisIdentitySegment> segments;
    std::optional<std::string_view> error;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{seg(0, 1, 0, 0, 10), seg(10, 1, 0, 10, 5)}, std::nullopt},
      {{seg(0, 1, 0, 0, kU32Max)}, std::nullopt},
      {{seg(0, std::uint64_t{1} << 48, 0, 0, 1)}, kRunIdOverflowMessage},
      {{seg(kU32Max, 1, 0, 0, 1)}, kSegmentPositionOverflowMessage},
      {{seg(0, 1, 0, kU32Max, 1)}, kRunEndOffsetOverflowMessage},
      {{seg(0, 1, 0, 0, 10), seg(9, 1, 0, 10, 5)}, kSegmentOrderMessage},
      {{seg(5, 1, 0, 0, 1), seg(0, 1, 0, 10, 1)}, kSegmentOrderMessage},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(check_compact_store(CompactAxisIdentityStore{cases[i].segments, {}}), cases[i].error) << "case " << i;
  }
}

TEST(CompactStore, BrokenLimitsPanicWithTheirText) {
  // A window reaching past offset 2^32 - 1, and a segment ending past position 2^32 - 1.
  const AxisIdentityStore past_offset = compact_store({seg(0, 1, 0, kU32Max - 1, 4)});
  EXPECT_EQ(panic_text([&] { past_offset.row_id_at(kSheet, 3); }), kOffsetOverflowMessage);
  EXPECT_EQ(panic_text([&] { past_offset.row_position(kSheet, RowId(compact_axis_id(false, kSheet, 1, 0, kU32Max))); }),
            kRunEndOffsetOverflowMessage);
  const AxisIdentityStore past_end = compact_store({seg(kU32Max - 1, 1, 0, 0, 4)});
  EXPECT_EQ(panic_text([&] { (void)past_end.len(); }), kSegmentPositionOverflowMessage);
  std::vector<AxisIdentitySegment> segments = {seg(kU32Max - 1, 1, 0, 0, 4)};
  EXPECT_EQ(panic_text([&] { split_segment_at(segments, 5); }), kSegmentPositionOverflowMessage);
  // An axis at its largest length refuses one more id before expanding anything.
  AxisIdentityStore full = compact_store({seg(0, 1, 0, 0, kU32Max)});
  const RowId extra(1, 1);
  EXPECT_EQ(panic_text([&] { insert_row_ids(full, kSheet, 0, std::span(&extra, 1)); }), kAxisLengthOverflowMessage);
  EXPECT_TRUE(full.is_compact());
  EXPECT_EQ(full.len(), kU32Max);
}

TEST(ExplicitStore, LookupsAndInsertion) {
  AxisIdentityStore store = AxisIdentityStore::from_ids({make_u128(1, 10), make_u128(1, 11), make_u128(1, 12)});
  EXPECT_FALSE(store.is_compact());
  EXPECT_EQ(store.len(), 3u);
  EXPECT_EQ(store.row_id_at(kSheet, 1), RowId(1, 11));
  EXPECT_EQ(store.row_id_at(kSheet, 3), std::nullopt);
  // Explicit lists hold whatever ids they were given: no tag or sheet check.
  EXPECT_EQ(store.col_position(kOtherSheet, ColId(1, 12)), 2u);
  EXPECT_EQ(store.row_position(kSheet, RowId(1, 13)), std::nullopt);
  const std::vector<RowId> added = {RowId(1, 20)};
  insert_row_ids(store, kSheet, 1, added);
  insert_row_ids(store, kSheet, 50, added);
  EXPECT_EQ(row_ids_in_range(store, kSheet, 0, 9),
            (std::vector<RowId>{RowId(1, 10), RowId(1, 20), RowId(1, 11), RowId(1, 12), RowId(1, 20)}));
  EXPECT_EQ(store.row_position(kSheet, RowId(1, 20)), 1u);  // the first of two equal ids
  EXPECT_EQ(store.row_position(kSheet, RowId(1, 12)), 3u);
}

// Long explicit lists answer id lookups from an index; it must agree with a
// scan from the front through inserts at every place, duplicates included.
TEST(ExplicitStore, IndexAgreesWithAScanFromTheFront) {
  std::mt19937_64 rng(42);
  std::vector<U128> reference;
  AxisIdentityStore store;
  for (int step = 0; step < 400; ++step) {
    const std::size_t count = 1 + rng() % 5;
    std::vector<RowId> ids;
    for (std::size_t i = 0; i < count; ++i) ids.emplace_back(7, rng() % 300);  // repeats on purpose
    const auto at = static_cast<std::uint32_t>(rng() % (reference.size() + 3));
    insert_row_ids(store, kSheet, at, ids);
    const std::size_t q = std::min<std::size_t>(at, reference.size());
    for (std::size_t i = 0; i < count; ++i) reference.insert(reference.begin() + q + i, ids[i].value());
    if (step % 37 != 0) continue;
    for (std::uint64_t low = 0; low < 300; ++low) {
      const auto it = std::find(reference.begin(), reference.end(), make_u128(7, low));
      const std::optional<std::uint32_t> expected =
          it == reference.end() ? std::nullopt : std::optional<std::uint32_t>(it - reference.begin());
      ASSERT_EQ(store.row_position(kSheet, RowId(7, low)), expected) << "step " << step << " id " << low;
    }
  }
  ASSERT_EQ(store.len(), reference.size());
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), store.explicit_ids().begin()));
  // A copy answers from its own list.
  AxisIdentityStore copy = store;
  insert_row_ids(store, kSheet, 0, std::vector<RowId>{RowId(9, 9)});
  EXPECT_EQ(copy.row_position(kSheet, RowId(9, 9)), std::nullopt);
  EXPECT_EQ(store.row_position(kSheet, RowId(9, 9)), 0u);
}

}  // namespace
}  // namespace vek::types
