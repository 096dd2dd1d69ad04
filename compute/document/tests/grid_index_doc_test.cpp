#include "vek/document/grid_index_doc.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vek::document {
namespace {

using types::CellId;
using types::CellIdAllocator;
using types::SheetId;

constexpr std::uint64_t kClient = 7;

std::shared_ptr<CellIdAllocator> allocator() { return std::make_shared<CellIdAllocator>(kClient); }

TEST(GridIndexFromHexIds, SkipsUnreadableTextsAndObservesIds) {
  auto alloc = allocator();
  const std::string forty(39, '0');
  const std::string long_one = forty + "1";
  const std::vector<std::string_view> rows = {"+00ab", "xyz", "", long_one};
  GridIndex g = grid_index_from_hex_ids(SheetId{1}, rows, {}, alloc);
  EXPECT_EQ(g.rows.len(), 2u);
  EXPECT_EQ(g.rows.row_id_at(g.sheet_id, 0)->value(), 0xab);
  EXPECT_EQ(g.rows.row_id_at(g.sheet_id, 1)->value(), 1);
  EXPECT_GE(alloc->next(), 0xacu);
  EXPECT_EQ(g.cols.len(), 0u);
}

TEST(GridIndexFromAxisStores, ObservesExplicitIds) {
  auto alloc = allocator();
  GridIndex g = grid_index_from_axis_stores(SheetId{1}, types::AxisIdentityStore::from_ids({5, 900}),
                                            types::AxisIdentityStore::from_ids({}), alloc);
  EXPECT_EQ(alloc->next(), 901u);
  EXPECT_EQ(g.rows.len(), 2u);
}

TEST(ReorderAxisIdentity, SwapsRowIdsAndLeavesOthers) {
  GridIndex g = GridIndex::create(SheetId{1}, 4, 1, allocator());
  const auto before = g.row_ids();
  const RowMove moves[] = {{0, 1}, {1, 0}};
  reorder_axis_identity(g, moves);
  const auto after = g.row_ids();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], before[1]);
  EXPECT_EQ(after[1], before[0]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(after[3], before[3]);
  reorder_axis_identity(g, {});
  EXPECT_EQ(g.row_ids(), after);
}

}  // namespace
}  // namespace vek::document
