#include "vek/graph/dependency_graph.hpp"

#include <gtest/gtest.h>

#include "fake_mirror.hpp"
#include "vek/graph/formula_watch_index.hpp"

namespace vek::graph {
namespace {

using testing::FakeMirror;

const SheetId kSheet{1};
const SheetId kOther{2};

CellId cell(std::uint64_t n) { return CellId{0, n}; }
Precedent ref(std::uint64_t n) { return Precedent::of_cell(cell(n)); }
RangeKey rect(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1, SheetId s = kSheet) {
  return RangeKey{s, r0, c0, r1, c1};
}
Precedent range(const RangeKey& k, bool lookup = false) { return Precedent::of_range(k, lookup); }

// Checks the invariants that tie the reverse tables to the lists.
void expect_consistent(const DependencyGraph& g) {
  std::size_t edges = 0;
  for (const auto& [c, list] : g.precedents()) {
    edges += list.size();
    for (const Precedent& p : list) {
      if (p.is_cell()) {
        ASSERT_NE(g.cell_dependents_of(p.cell), nullptr);
        EXPECT_TRUE(g.cell_dependents_of(p.cell)->contains(c));
      } else {
        ASSERT_NE(g.range_dependents_of(p.range), nullptr);
        EXPECT_TRUE(g.range_dependents_of(p.range)->contains(c));
      }
    }
  }
  EXPECT_EQ(g.total_edges(), edges);
  for (const auto& [k, readers] : g.range_dependents()) EXPECT_FALSE(readers.empty());
  for (const auto& [c, readers] : g.cell_dependents()) EXPECT_FALSE(readers.empty());
  absl::flat_hash_map<SheetId, std::uint64_t> counts;
  for (const auto& [k, readers] : g.range_dependents()) ++counts[k.sheet];
  EXPECT_EQ(g.sheet_range_counts(), counts);
  EXPECT_EQ(g.sheets_with_ranges().size(), counts.size());
}

TEST(DependencyGraph, SetAndRemovePrecedents) {
  const RangeKey a1b2 = rect(0, 0, 1, 1);
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::vector<Precedent>>> sets;  // in order
    std::vector<std::uint64_t> removals;                                  // remove_precedents with the index kept
    std::uint64_t total_edges;
    std::uint64_t max_precedents;
    std::size_t range_keys;
    std::size_t sheet_list_len;  // keys in the sheet's list of kSheet
  };
  const std::vector<Case> cases = {
      {"a cell twice is one edge", {{10, {ref(1), ref(1)}}}, {}, 1, 1, 0, 0},
      {"a range with and without the lookup flag: two precedents, one key",
       {{10, {range(a1b2), range(a1b2, true)}}}, {}, 2, 2, 1, 1},
      {"a second reader of a key changes no count", {{10, {range(a1b2)}}, {11, {range(a1b2)}}}, {}, 2, 1, 1, 1},
      {"an empty list registers the cell only", {{10, {}}}, {}, 0, 0, 0, 0},
      {"removing the last reader removes the key", {{10, {range(a1b2)}}, {11, {range(a1b2)}}}, {10, 11}, 0, 1, 0, 0},
      {"removing a cell without a list changes nothing", {{10, {ref(1)}}}, {12}, 1, 1, 0, 0},
      {"max_precedents never decreases", {{10, {ref(1), ref(2), ref(3)}}}, {10}, 0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DependencyGraph g;
    for (const auto& [n, list] : c.sets) g.set_precedents(cell(n), list, true);
    for (std::uint64_t n : c.removals) g.remove_precedents(cell(n), true);
    expect_consistent(g);
    EXPECT_EQ(g.total_edges(), c.total_edges);
    EXPECT_EQ(g.max_precedents(), c.max_precedents);
    EXPECT_EQ(g.range_dependents().size(), c.range_keys);
    auto list = g.sheet_ranges().find(kSheet);
    EXPECT_EQ(list == g.sheet_ranges().end() ? 0 : list->second.size(), c.sheet_list_len);
    EXPECT_EQ(g.sheet_range_tree(kSheet) != nullptr, c.sheet_list_len > 0);
    for (const auto& [n, list] : c.sets) EXPECT_TRUE(g.registered_cells().contains(cell(n)));
  }
}

TEST(DependencyGraph, LookupRangesAndRemoveCell) {
  const RangeKey a1b2 = rect(0, 0, 1, 1);
  const RangeKey c1 = rect(0, 2, 0, 2);
  DependencyGraph g;
  g.set_precedents(cell(10), {range(a1b2, true)}, true);
  ASSERT_EQ(g.lookup_ranges().at(cell(10)), std::vector<RangeKey>{a1b2});
  // Re-registering without a lookup range keeps the earlier lookup list.
  g.remove_precedents(cell(10), true);
  g.set_precedents(cell(10), {ref(1)}, true);
  EXPECT_TRUE(g.lookup_ranges().contains(cell(10)));

  // F reads A1 (cell 1), the range A1:B2 and C1 (cell 3); removing A1 keeps
  // the others in order.
  g.set_precedents(cell(20), {ref(1), range(a1b2), ref(3), range(c1)}, true);
  g.set_precedents(cell(1), {ref(3)}, true);
  g.add_volatile(cell(1));
  const std::uint64_t before = g.total_edges();
  g.remove_cell(cell(1));
  const std::vector<Precedent> expected = {range(a1b2), ref(3), range(c1)};
  EXPECT_EQ(*g.precedents_of(cell(20)), expected);
  EXPECT_EQ(g.total_edges(), before - 1 - 1 - 1);  // A1's own list, and A1 in F's and cell 10's lists
  EXPECT_FALSE(g.registered_cells().contains(cell(1)));
  EXPECT_FALSE(g.volatile_cells().contains(cell(1)));
  EXPECT_EQ(g.cell_dependents_of(cell(1)), nullptr);
  g.remove_cell(cell(10));
  EXPECT_FALSE(g.lookup_ranges().contains(cell(10)));
  expect_consistent(g);
}

TEST(DependencyGraph, RangeIndexWithoutMaintenance) {
  const RangeKey a1b2 = rect(0, 0, 1, 1);
  DependencyGraph g;
  g.set_precedents(cell(10), {range(a1b2)}, false);
  g.set_precedents(cell(11), {range(rect(5, 0, 9, 0, kOther))}, false);
  EXPECT_EQ(g.sheet_range_tree(kSheet), nullptr);  // no index until rebuilt
  EXPECT_EQ(g.sheet_range_counts().at(kSheet), 1u);
  g.rebuild_range_index();
  ASSERT_NE(g.sheet_range_tree(kSheet), nullptr);
  EXPECT_EQ(g.sheet_range_tree(kSheet)->query_point(1, 1).size(), 1u);
  EXPECT_EQ(g.sheet_ranges().at(kOther).size(), 1u);
  // Removal without maintenance leaves the stale key in the tree only.
  g.remove_precedents(cell(10), false);
  EXPECT_EQ(g.range_dependents_of(a1b2), nullptr);
  EXPECT_FALSE(g.sheets_with_ranges().contains(kSheet));
  EXPECT_EQ(g.sheet_ranges().at(kSheet).size(), 1u);
  g.rebuild_range_index();
  EXPECT_EQ(g.sheet_range_tree(kSheet), nullptr);
  EXPECT_FALSE(g.sheet_ranges().contains(kSheet));
}

TEST(DependencyGraph, TransitiveDependentsAndAllCells) {
  FakeMirror mirror;
  mirror.place(kSheet, cell(1), {0, 0});  // A1
  mirror.place(kSheet, cell(2), {5, 1});  // B6
  DependencyGraph g;
  g.set_precedents(cell(10), {ref(1)}, true);               // reads A1
  g.set_precedents(cell(11), {range(rect(0, 1, 9, 1))}, true);  // reads B1:B10
  g.set_precedents(cell(12), {ref(10), ref(11)}, true);
  g.set_precedents(cell(13), {ref(14)}, true);  // a circle
  g.set_precedents(cell(14), {ref(13)}, true);
  mirror.place(kSheet, cell(10), {0, 5});
  mirror.place(kSheet, cell(11), {0, 6});
  struct Case {
    std::uint64_t start;
    std::vector<std::uint64_t> expected;
  };
  for (const Case& c : std::vector<Case>{{1, {1, 10, 12}}, {2, {2, 11, 12}}, {12, {12}}, {13, {13, 14}}}) {
    CellSet expected;
    for (std::uint64_t n : c.expected) expected.insert(cell(n));
    EXPECT_EQ(g.transitive_dependents(cell(c.start), mirror), expected) << c.start;
  }
  g.add_volatile(cell(99));
  const CellSet all = g.all_cells();
  for (std::uint64_t n : {1, 10, 11, 12, 13, 14, 99}) EXPECT_TRUE(all.contains(cell(n))) << n;
  EXPECT_FALSE(all.contains(cell(2)));
}

TEST(DependencyGraph, PositionsInRows) {
  PositionsBySheet positions;
  positions[kSheet] = {{3, 0, cell(1)}, {1, 2, cell(2)}, {1, 0, cell(3)}, {7, 1, cell(4)}};
  sort_positions(positions[kSheet]);
  EXPECT_EQ(positions[kSheet][0].cell, cell(3));
  struct Case {
    RangeKey range;
    std::vector<std::uint64_t> expected;
  };
  for (const Case& c : std::vector<Case>{{rect(1, 0, 3, 9), {3, 2, 1}},
                                         {rect(4, 0, 6, 9), {}},
                                         {rect(0, 0, 9, 0, kOther), {}},
                                         {rect(7, 0, 7, 0), {4}}}) {
    std::vector<std::uint64_t> got;
    for (const PositionRecord& r : positions_in_rows(positions, c.range)) got.push_back(r.cell.low());
    EXPECT_EQ(got, c.expected);
  }
}

TEST(FormulaWatchIndex, KeysAndWatchers) {
  FormulaWatchIndex index;
  const WatchKey b7{WatchKey::Position{kSheet, 6, 1}};
  const WatchKey id{WatchKey::Cell{cell(7)}};
  const WatchKey name{WatchKey::Name{std::nullopt, "rate"}};
  index.set_keys(cell(1), {b7, id, b7});
  index.set_keys(cell(2), {b7, name});
  EXPECT_EQ(index.keys_of(cell(1))->size(), 2u);
  absl::flat_hash_set<CellId> got;
  index.watchers_of(b7, got);
  EXPECT_EQ(got, (absl::flat_hash_set<CellId>{cell(1), cell(2)}));
  index.set_keys(cell(1), {});
  EXPECT_EQ(index.keys_of(cell(1)), nullptr);
  got.clear();
  index.watchers_of(id, got);
  EXPECT_TRUE(got.empty());
  index.remove_cell(cell(2));
  EXPECT_EQ(index.watched_key_count(), 0u);
}

}  // namespace
}  // namespace vek::graph
