#include "vek/document/grid_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vek::document {
namespace {

using types::CellId;
using types::CellIdAllocator;
using types::GridPosition;
using types::SheetId;

constexpr std::uint64_t kClient = 7;

std::shared_ptr<CellIdAllocator> allocator() { return std::make_shared<CellIdAllocator>(kClient); }

void expect_inverse(const GridIndex& g) {
  EXPECT_EQ(g.pos_to_id.size(), g.id_to_pos.size());
  for (const auto& [pos, id] : g.pos_to_id) {
    auto it = g.id_to_pos.find(id);
    ASSERT_NE(it, g.id_to_pos.end());
    EXPECT_EQ(it->second, pos);
  }
}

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

TEST(MoveRows, SwapsCellsOfTwoRowsColumnByColumn) {
  GridIndex g = GridIndex::create(SheetId{1}, 3, 2, allocator());
  const CellId a0 = g.get_or_allocate(0, 0);
  const CellId a1 = g.get_or_allocate(0, 1);
  const CellId b0 = g.get_or_allocate(1, 0);
  const CellId c1 = g.get_or_allocate(2, 1);
  const RowMove moves[] = {{0, 1}, {1, 0}};
  move_rows(g, moves);
  EXPECT_EQ(g.pos_to_id.at(GridPosition{1, 0}), a0);
  EXPECT_EQ(g.pos_to_id.at(GridPosition{1, 1}), a1);
  EXPECT_EQ(g.pos_to_id.at(GridPosition{0, 0}), b0);
  EXPECT_FALSE(g.pos_to_id.contains(GridPosition{0, 1}));
  EXPECT_EQ(g.pos_to_id.at(GridPosition{2, 1}), c1);
  expect_inverse(g);
}

TEST(MoveRows, CellMovedOntoAFixedRowReplacesItsCell) {
  GridIndex g = GridIndex::create(SheetId{1}, 2, 1, allocator());
  const CellId top = g.get_or_allocate(0, 0);
  g.get_or_allocate(1, 0);
  const RowMove moves[] = {{0, 1}};
  move_rows(g, moves);
  EXPECT_EQ(g.pos_to_id.at(GridPosition{1, 0}), top);
  EXPECT_EQ(g.pos_to_id.size(), 1u);
  expect_inverse(g);
}

TEST(CollectCellsInRect, InclusiveBounds) {
  GridIndex g = GridIndex::create(SheetId{1}, 3, 3, allocator());
  const CellId mid = g.get_or_allocate(1, 1);
  g.get_or_allocate(2, 2);
  auto one = collect_cells_in_rect(g, 1, 1, 1, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (CellAt{mid, 1, 1}));
  EXPECT_TRUE(collect_cells_in_rect(g, 0, 0, 0, 0).empty());
  EXPECT_EQ(collect_cells_in_rect(g, 0, 2, 0, 2).size(), 2u);
}

}  // namespace
}  // namespace vek::document
