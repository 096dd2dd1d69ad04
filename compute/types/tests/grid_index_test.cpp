#include "vek/types/grid_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

#include "vek/types/grid_bounds.hpp"
#include "vek/types/panic.hpp"

namespace vek::types {
namespace {

constexpr std::uint64_t kClient = 0x42;
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
const SheetId kSheet{1};

std::shared_ptr<CellIdAllocator> fresh_allocator() { return *CellIdAllocator::create(kClient); }

std::vector<std::uint64_t> lows(const auto& ids) {
  std::vector<std::uint64_t> out;
  for (const auto& id : ids) out.push_back(id.low());
  return out;
}

U128 make_observed(std::uint64_t low) { return (static_cast<U128>(3) << 64) | low; }

GridIndex empty_index() { return GridIndex::create(kSheet, 0, 0, fresh_allocator()); }

// Positions and ids map one to one: every recorded cell is found both ways,
// and every id the test used is either unknown or recorded where it says.
void expect_inverse(const GridIndex& g, std::initializer_list<CellId> used = {}) {
  const std::vector<CellAt> cells = g.cells();
  EXPECT_EQ(cells.size(), g.cell_count());
  for (const CellAt& c : cells) {
    EXPECT_EQ(g.position_of(c.id), (GridPosition{c.row, c.col}));
    EXPECT_EQ(g.cell_at(c.row, c.col), c.id);
  }
  for (const CellId& id : used) {
    if (const auto pos = g.position_of(id)) {
      EXPECT_EQ(g.cell_at(pos->row, pos->col), id);
    }
  }
}

TEST(CellIdAllocator, CreationAllocationAndObserve) {
  auto refused = CellIdAllocator::create(kVirtualCellIdHigh);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kVirtualNamespaceClientIdMessage);

  auto allocator = fresh_allocator();
  EXPECT_EQ(allocator->allocate(), CellId(kClient, 1));
  EXPECT_EQ(allocator->allocate(), CellId(kClient, 2));
  struct Step {
    std::uint64_t observed_low;
    std::uint64_t next_after;
  };
  const Step steps[] = {{1, 3}, {9, 10}, {4, 10}, {std::numeric_limits<std::uint64_t>::max() - 1,
                                                   std::numeric_limits<std::uint64_t>::max()}};
  for (const Step& s : steps) {
    allocator->observe(make_observed(s.observed_low));
    EXPECT_EQ(allocator->next(), s.next_after) << s.observed_low;
  }
}

TEST(CellIdAllocator, ObservingTheLastLowWordSaturatesAndStopsAllocation) {
  auto allocator = fresh_allocator();
  allocator->observe((static_cast<U128>(7) << 64) | std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(allocator->next(), std::numeric_limits<std::uint64_t>::max());
  // Handing out the last value would repeat the observed id; wrapping would repeat every id.
  try {
    allocator->allocate();
    ADD_FAILURE() << "allocation went on";
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), kAllocatorExhaustedMessage);
  }
  EXPECT_EQ(allocator->next(), std::numeric_limits<std::uint64_t>::max());
}

TEST(CellIdAllocator, ConcurrentAllocationNeverRepeatsAnId) {
  auto allocator = fresh_allocator();
  constexpr int kThreads = 4;
  constexpr int kEach = 5000;
  std::vector<std::vector<std::uint64_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        got[t].push_back(allocator->allocate().low());
        if (i % 100 == 0) allocator->observe(static_cast<U128>(allocator->next() + 3));
      }
    });
  }
  for (auto& th : threads) th.join();
  std::vector<std::uint64_t> all;
  for (const auto& g : got) all.insert(all.end(), g.begin(), g.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(GridIndex, CreateAllocatesRowsThenColumns) {
  GridIndex index = GridIndex::create(kSheet, 3, 2, fresh_allocator());
  EXPECT_EQ(lows(index.row_ids()), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(lows(index.col_ids()), (std::vector<std::uint64_t>{4, 5}));
  EXPECT_EQ(index.row_ids()[0].high(), kClient);
  EXPECT_EQ(index.get_or_allocate(0, 0), CellId(kClient, 6));
}

TEST(GridIndex, GetOrAllocateExtendsRowsColumnsThenCell) {
  GridIndex index = empty_index();
  const CellId id = index.get_or_allocate(2, 1).value();
  EXPECT_EQ(lows(index.row_ids()), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(lows(index.col_ids()), (std::vector<std::uint64_t>{4, 5}));
  EXPECT_EQ(id, CellId(kClient, 6));
  EXPECT_EQ(index.get_or_allocate(2, 1), id);
  EXPECT_EQ(index.allocator->next(), 7u);
  EXPECT_EQ(index.position_of(id), (GridPosition{2, 1}));
}

TEST(GridIndex, ExtendAxesReturnsWhatItAppended) {
  GridIndex index = GridIndex::create(kSheet, 2, 2, fresh_allocator());
  // Compact rows of length 0 behave as an empty axis and become explicit.
  index.rows = AxisIdentityStore::from_compact({});
  AxisExtension added = index.extend_axes_to(1, 3).value();
  EXPECT_EQ(lows(added.rows), (std::vector<std::uint64_t>{5, 6}));
  EXPECT_EQ(lows(added.cols), (std::vector<std::uint64_t>{7, 8}));
  EXPECT_FALSE(index.rows.is_compact());
  EXPECT_EQ(index.row_ids(), added.rows);
  EXPECT_EQ(index.col_ids().size(), 4u);
  added = index.extend_axes_to(0, 0).value();
  EXPECT_TRUE(added.rows.empty());
  EXPECT_TRUE(added.cols.empty());
}

TEST(GridIndex, ExtendingToTheLastRowTargetsTheLargestLength) {
  GridIndex index = empty_index();
  const AxisIdentitySegment whole{0, AxisIdentityRun{1, 2, 0, kU32Max}};
  index.rows = AxisIdentityStore::from_compact(CompactAxisIdentityStore{{whole}, {}});
  const AxisExtension added = index.extend_axes_to(kU32Max, 0).value();
  EXPECT_TRUE(added.rows.empty());
  EXPECT_TRUE(index.rows.is_compact());
  EXPECT_EQ(added.cols.size(), 1u);
}

// The axes grow only inside the grid: a position beyond it is refused with
// the cell position error before any id is allocated, by each of the three
// operations that grow the axes.
TEST(GridIndex, PositionsBeyondTheGridAreRefusedWithoutAllocating) {
  struct Case {
    const char* what;
    std::uint32_t row;
    std::uint32_t col;
    bool refused;
  };
  const Case cases[] = {
      {"last row and column of the grid", kMaxRowIndex, kMaxColIndex, false},
      {"first row past the grid", kGridRows, 0, true},
      {"first column past the grid", 0, kGridCols, true},
      {"largest row index", kU32Max, 0, true},
      {"largest column index", 0, kU32Max, true},
  };
  const std::string want_prefix = "Invalid input: Cell position sheet=00000000000000000000000000000001 row=";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int op = 0; op < 3; ++op) {
      GridIndex index = empty_index();
      std::optional<ComputeError> error;
      if (op == 0) {
        if (auto r = index.extend_axes_to(c.row, c.col); !r) error = r.error();
      } else if (op == 1) {
        if (auto r = index.get_or_allocate(c.row, c.col); !r) error = r.error();
      } else {
        if (auto r = index.insert_with_id(CellId(kClient, 7), c.row, c.col); !r) error = r.error();
      }
      EXPECT_EQ(error.has_value(), c.refused) << "operation " << op;
      if (!c.refused) continue;
      EXPECT_EQ(error->to_string(), cell_position_out_of_bounds(kSheet, c.row, c.col).to_string());
      EXPECT_EQ(error->to_string().substr(0, want_prefix.size()), want_prefix);
      EXPECT_EQ(index.rows.len(), 0u);
      EXPECT_EQ(index.cols.len(), 0u);
      EXPECT_EQ(index.cell_count(), 0u);
      EXPECT_EQ(index.allocator->next(), 1u) << "operation " << op;
    }
  }
}

TEST(GridIndex, InsertWithIdKeepsTheMapsInverse) {
  GridIndex index = empty_index();
  const CellId a(kClient, 50), b(kClient, 60);
  EXPECT_EQ(index.insert_with_id(a, 1, 1), std::nullopt);
  EXPECT_EQ(index.allocator->next(), 55u);  // raised past 50, then 4 axis ids taken
  // Moving a: the old position empties.
  EXPECT_EQ(index.insert_with_id(a, 3, 0), (GridPosition{1, 1}));
  EXPECT_EQ(index.cell_at(1, 1), std::nullopt);
  // b onto a's position evicts a.
  EXPECT_EQ(index.insert_with_id(b, 3, 0), std::nullopt);
  EXPECT_EQ(index.position_of(a), std::nullopt);
  EXPECT_EQ(index.cell_at(3, 0), b);
  // Recording an id again at its own position changes nothing.
  EXPECT_EQ(index.insert_with_id(b, 3, 0), (GridPosition{3, 0}));
  EXPECT_EQ(index.cell_count(), 1u);
  expect_inverse(index, {a, b});
  // Ids of another namespace raise the counter by their low word too.
  index.insert_with_id(CellId(9, 500), 0, 0);
  EXPECT_EQ(index.allocator->next(), 501u);
  // A virtual id leaves the counter alone.
  const CellId virt = virtual_cell_id(kSheet, index.row_ids()[0], index.col_ids()[0]);
  index.insert_with_id(virt, 2, 0);
  EXPECT_EQ(index.allocator->next(), 501u);
  EXPECT_EQ(index.get_or_allocate(2, 0), virt);
  expect_inverse(index, {a, b, CellId(9, 500), virt});
}

TEST(GridIndex, RemoveCell) {
  GridIndex index = empty_index();
  const CellId id = index.get_or_allocate(0, 0).value();
  index.remove_cell(CellId(kClient, 999));
  EXPECT_EQ(index.cell_count(), 1u);
  index.remove_cell(id);
  EXPECT_EQ(index.cell_count(), 0u);
  EXPECT_EQ(index.position_of(id), std::nullopt);
  EXPECT_EQ(index.cell_at(0, 0), std::nullopt);
}

TEST(GridIndex, MoveRowsSwapsCellsOfTwoRowsColumnByColumn) {
  GridIndex g = GridIndex::create(kSheet, 3, 2, fresh_allocator());
  const CellId a0 = g.get_or_allocate(0, 0).value();
  const CellId a1 = g.get_or_allocate(0, 1).value();
  const CellId b0 = g.get_or_allocate(1, 0).value();
  const CellId c1 = g.get_or_allocate(2, 1).value();
  const RowMove moves[] = {{0, 1}, {1, 0}};
  g.move_rows(moves);
  EXPECT_EQ(g.cell_at(1, 0), a0);
  EXPECT_EQ(g.cell_at(1, 1), a1);
  EXPECT_EQ(g.cell_at(0, 0), b0);
  EXPECT_EQ(g.cell_at(0, 1), std::nullopt);
  EXPECT_EQ(g.cell_at(2, 1), c1);
  expect_inverse(g, {a0, a1, b0, c1});
}

TEST(GridIndex, MoveRowsOntoAFixedRowReplacesItsCell) {
  GridIndex g = GridIndex::create(kSheet, 2, 1, fresh_allocator());
  const CellId top = g.get_or_allocate(0, 0).value();
  const CellId bottom = g.get_or_allocate(1, 0).value();
  const RowMove moves[] = {{0, 1}};
  g.move_rows(moves);
  EXPECT_EQ(g.cell_at(1, 0), top);
  EXPECT_EQ(g.cell_count(), 1u);
  EXPECT_EQ(g.position_of(bottom), std::nullopt);
  expect_inverse(g, {top, bottom});
}

TEST(GridIndex, CellsInRectInclusiveBounds) {
  GridIndex g = GridIndex::create(kSheet, 3, 3, fresh_allocator());
  const CellId mid = g.get_or_allocate(1, 1).value();
  g.get_or_allocate(2, 2);
  auto one = g.cells_in_rect(1, 1, 1, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (CellAt{mid, 1, 1}));
  EXPECT_TRUE(g.cells_in_rect(0, 0, 0, 0).empty());
  EXPECT_EQ(g.cells_in_rect(0, 2, 0, 2).size(), 2u);
}

// Copies are deep: the copy's cells change apart from the original's.
TEST(GridIndex, CopiesOwnTheirCells) {
  GridIndex a = GridIndex::create(kSheet, 2, 2, fresh_allocator());
  const CellId id = a.get_or_allocate(0, 0).value();
  GridIndex b = a;
  b.remove_cell(id);
  b.get_or_allocate(1, 1);
  EXPECT_EQ(a.cell_at(0, 0), id);
  EXPECT_EQ(a.cell_count(), 1u);
  EXPECT_EQ(b.cell_at(0, 0), std::nullopt);
  EXPECT_EQ(b.cell_count(), 1u);
  GridIndex moved = std::move(b);
  EXPECT_EQ(moved.cell_count(), 1u);
  a = moved;
  EXPECT_EQ(a.cell_at(0, 0), std::nullopt);
  EXPECT_EQ(a.cell_count(), 1u);
}

}  // namespace
}  // namespace vek::types
