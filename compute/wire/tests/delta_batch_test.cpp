#include "vek/wire/delta_batch.hpp"

#include <gtest/gtest.h>

#include "vek/types/panic.hpp"
#include "vek/wire/change_payload.hpp"
#include "vek/wire/testing/wire_reader.hpp"
#include "wire_fixtures.hpp"

namespace vek::wire {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EncodeViewportDeltas, FramesPairsInOrder) {
  EXPECT_EQ(encode_viewport_deltas({}), (Bytes{0, 0}));

  const Bytes payload = {7, 8, 9};
  const ViewportDelta one[] = {{"vp", payload}};
  EXPECT_EQ(encode_viewport_deltas(one), (Bytes{1, 0, 2, 'v', 'p', 3, 0, 0, 0, 7, 8, 9}));
}

TEST(EncodeViewportDeltas, ChangePayloadsOfSeveralViewportsReadBack) {
  ChangeSet changes;
  changes.cells.push_back(
      ChangedCell{"s", types::GridPosition{5, 5}, types::CellValue::number(3), "3", std::nullopt, 0});
  const Bytes inside = encode_viewport_change_payload(changes, "s", ViewportBounds{0, 0, 9, 9}, std::nullopt, nullptr);
  const Bytes outside =
      encode_viewport_change_payload(changes, "s", ViewportBounds{6, 0, 9, 9}, std::nullopt, nullptr);
  const std::string sheet_key = "__sheet_" + std::string(32, 'a');
  const ViewportDelta deltas[] = {{"grid-1", inside}, {sheet_key, outside}};
  auto batch = testing::read_delta_batch(encode_viewport_deltas(deltas));
  ASSERT_TRUE(batch) << batch.error();
  ASSERT_EQ(batch->size(), 2u);
  EXPECT_EQ((*batch)[0].key, "grid-1");
  EXPECT_EQ((*batch)[1].key, sheet_key);
  auto first = testing::read_change_payload((*batch)[0].payload);
  auto second = testing::read_change_payload((*batch)[1].payload);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->records.size(), 1u);
  EXPECT_EQ(first->records[0].text, "3");
  EXPECT_TRUE(second->records.empty());
}

TEST(EncodeViewportDeltas, KeysAndCountsBeyondTheirFieldsAreBrokenInvariants) {
  const std::string long_key(256, 'k');
  const ViewportDelta one[] = {{long_key, {}}};
  EXPECT_THROW(encode_viewport_deltas(one), vek::Panic);
  const std::vector<ViewportDelta> many(65536, ViewportDelta{"k", {}});
  EXPECT_THROW(encode_viewport_deltas(many), vek::Panic);
}

TEST(MergeViewportDeltaBatches, JoinsEntriesSkippingEmptyAndShortBatches) {
  const Bytes a = {1, 0, 1, 'a', 1, 0, 0, 0, 42};
  const Bytes empty = {0, 0};
  const Bytes stub = {1};
  const std::span<const std::uint8_t> three[] = {a, empty, stub};
  auto merged = merge_viewport_delta_batches(three);
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged, a);

  const Bytes b = {2, 0, 1, 'b', 0, 0, 0, 0, 1, 'c', 0, 0, 0, 0};
  const std::span<const std::uint8_t> two[] = {b, a};
  merged = merge_viewport_delta_batches(two);
  ASSERT_TRUE(merged);
  auto read = testing::read_delta_batch(*merged);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].key, "b");
  EXPECT_EQ((*read)[1].key, "c");
  EXPECT_EQ((*read)[2].payload, Bytes{42});

  EXPECT_EQ(merge_viewport_delta_batches({}), Bytes({0, 0}));
}

TEST(MergeViewportDeltaBatches, RefusesAJoinPastTheCount) {
  std::vector<ViewportDelta> deltas(40000, ViewportDelta{"k", {}});
  const Bytes half = encode_viewport_deltas(deltas);
  const std::span<const std::uint8_t> two[] = {half, half};
  auto merged = merge_viewport_delta_batches(two);
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error().to_string(), "Evaluation error: viewport delta batch too large: 80000 entries (max 65535)");
}

}  // namespace
}  // namespace vek::wire
