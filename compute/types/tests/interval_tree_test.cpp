#include "vek/types/interval_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

namespace {

using vek::types::IntervalTree;

struct Rect {
  std::uint32_t start_row, end_row, start_col, end_col;
  int id;
};

using Tree = IntervalTree<Rect>;

std::vector<int> ids(const std::vector<const Rect*>& found) {
  std::vector<int> out;
  for (const Rect* r : found) out.push_back(r->id);
  return out;
}

std::vector<int> sorted_ids(const std::vector<const Rect*>& found) {
  auto out = ids(found);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(IntervalTree, EmptyTreeHasNoRootAndFindsNothing) {
  const Tree tree = Tree::build(std::vector<Rect>{});
  EXPECT_FALSE(tree.root().has_value());
  EXPECT_TRUE(tree.nodes().empty());
  EXPECT_TRUE(tree.query_point(0, 0).empty());
  EXPECT_TRUE(tree.query_rect(0, 0, UINT32_MAX, UINT32_MAX).empty());
}

TEST(IntervalTree, SingleEntryIsTheRoot) {
  const Tree tree = Tree::build(std::vector<Rect>{{3, 7, 1, 2, 1}});
  ASSERT_EQ(tree.root(), 0u);
  ASSERT_EQ(tree.nodes().size(), 1u);
  EXPECT_EQ(tree.nodes()[0].max_end_row, 7u);
  EXPECT_EQ(tree.nodes()[0].left, Tree::kNoChild);
  EXPECT_EQ(tree.nodes()[0].right, Tree::kNoChild);
}

TEST(IntervalTree, BuildsFromTheMiddleInPreOrder) {
  // Given out of order; sorted by (start_row, start_col) they are A B C D.
  const std::vector<Rect> entries = {
      {5, 6, 0, 0, 'D'}, {1, 9, 4, 4, 'B'}, {1, 2, 0, 0, 'A'}, {2, 3, 0, 0, 'C'}};
  const Tree tree = Tree::build(entries);
  const auto nodes = tree.nodes();
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].entry.id, 'C');
  EXPECT_EQ(nodes[1].entry.id, 'B');
  EXPECT_EQ(nodes[2].entry.id, 'A');
  EXPECT_EQ(nodes[3].entry.id, 'D');
  EXPECT_EQ(nodes[0].left, 1u);
  EXPECT_EQ(nodes[0].right, 3u);
  EXPECT_EQ(nodes[1].left, 2u);
  EXPECT_EQ(nodes[1].right, Tree::kNoChild);
  EXPECT_EQ(nodes[0].max_end_row, 9u);
  EXPECT_EQ(nodes[1].max_end_row, 9u);
  EXPECT_EQ(nodes[2].max_end_row, 2u);
  EXPECT_EQ(nodes[3].max_end_row, 6u);
  // The caller's list is untouched.
  EXPECT_EQ(entries[0].id, 'D');
}

TEST(IntervalTree, PointQueries) {
  // 1: rows 2-4, cols 3-5. 2: a single cell at (10, 10). 3: rows 0-100 but
  // only col 50, an ancestor of entries that do match. 4 and 5: duplicates.
  // 6: inverted rows, never matches.
  const std::vector<Rect> entries = {
      {2, 4, 3, 5, 1}, {10, 10, 10, 10, 2}, {0, 100, 50, 50, 3},
      {7, 8, 0, 0, 4}, {7, 8, 0, 0, 5},     {9, 1, 0, 100, 6},
  };
  const Tree tree = Tree::build(entries);
  struct Case {
    const char* what;
    std::uint32_t row, col;
    std::vector<int> ids;
  } cases[] = {
      {"top-left corner", 2, 3, {1}},
      {"bottom-right corner", 4, 5, {1}},
      {"top-right corner", 2, 5, {1}},
      {"bottom-left corner", 4, 3, {1}},
      {"interior", 3, 4, {1}},
      {"one row below", 5, 3, {}},
      {"one column right", 2, 6, {}},
      {"one column left", 2, 2, {}},
      {"single cell", 10, 10, {2}},
      {"tall column range", 60, 50, {3}},
      {"rows covered, columns not", 60, 49, {}},
      {"duplicates both reported", 7, 0, {4, 5}},
      {"inverted rows never match", 5, 0, {}},
      {"beyond every end row", 1000, 50, {}},
      {"largest row", UINT32_MAX, UINT32_MAX, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted_ids(tree.query_point(c.row, c.col)), c.ids) << c.what;
}

TEST(IntervalTree, RectQueries) {
  const std::vector<Rect> entries = {
      {2, 4, 3, 5, 1}, {10, 12, 10, 12, 2}, {0, 100, 50, 50, 3}, {20, 20, 0, 0, 4}, {5, 2, 0, 9, 5},
  };
  const Tree tree = Tree::build(entries);
  struct Case {
    const char* what;
    std::uint32_t start_row, start_col, end_row, end_col;
    std::vector<int> ids;
  } cases[] = {
      {"touches the bottom-right corner cell", 4, 5, 8, 8, {1}},
      {"touches the top-left corner cell", 0, 0, 2, 3, {1}},
      {"just misses below", 5, 0, 9, 9, {}},
      {"contains two; the inverted entry is empty", 0, 0, 15, 15, {1, 2}},
      {"inside one", 11, 11, 11, 11, {2}},
      {"crosses the tall column", 30, 40, 30, 60, {3}},
      {"everything", 0, 0, UINT32_MAX, UINT32_MAX, {1, 2, 3, 4}},
      {"below every end row", 101, 0, UINT32_MAX, UINT32_MAX, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted_ids(tree.query_rect(c.start_row, c.start_col, c.end_row, c.end_col)), c.ids)
        << c.what;
  }
}

// Random trees against a linear scan: same matches, reported in pre-order
// (which is node index order), with a balanced shape and correct augmentation.
TEST(IntervalTree, AgreesWithLinearScan) {
  std::mt19937 rng(20240115);
  for (std::size_t n : {1u, 2u, 3u, 7u, 64u, 1000u}) {
    std::vector<Rect> entries;
    std::uniform_int_distribution<std::uint32_t> pos(0, 200), len(0, 30);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t r = pos(rng), c = pos(rng) / 4;
      // A few inverted rectangles and some duplicate keys.
      const bool inverted = i % 37 == 5;
      const std::uint32_t end_row = inverted ? r - std::min(r, 1u) : r + len(rng);
      entries.push_back({r, end_row, c, c + len(rng) / 5, static_cast<int>(i)});
      if (i % 11 == 0) entries.push_back(entries.back());
    }
    const Tree tree = Tree::build(entries);
    const auto nodes = tree.nodes();
    ASSERT_EQ(nodes.size(), entries.size());

    std::size_t depth = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      std::uint32_t expect = nodes[i].entry.end_row;
      for (std::uint32_t child : {nodes[i].left, nodes[i].right}) {
        if (child == Tree::kNoChild) continue;
        ASSERT_GT(child, i);
        expect = std::max(expect, nodes[child].max_end_row);
      }
      ASSERT_EQ(nodes[i].max_end_row, expect);
    }
    std::vector<std::size_t> level(nodes.size(), 1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      depth = std::max(depth, level[i]);
      for (std::uint32_t child : {nodes[i].left, nodes[i].right}) {
        if (child != Tree::kNoChild) level[child] = level[i] + 1;
      }
    }
    EXPECT_LE(depth, static_cast<std::size_t>(std::bit_width(nodes.size())));

    auto check = [&](std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1,
                     const std::vector<const Rect*>& found, const std::string& what) {
      std::vector<int> expected;
      for (const Rect& e : entries) {
        if (e.start_row <= r1 && e.end_row >= r0 && e.start_col <= c1 && e.end_col >= c0 &&
            e.start_row <= e.end_row && e.start_col <= e.end_col) {
          expected.push_back(e.id);
        }
      }
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(sorted_ids(found), expected) << what;
      ASSERT_TRUE(std::is_sorted(found.begin(), found.end())) << what << ": not in pre-order";
    };
    for (int q = 0; q < 300; ++q) {
      const std::uint32_t r = pos(rng), c = pos(rng) / 4;
      const auto point = tree.query_point(r, c);
      check(r, c, r, c, point, "point " + std::to_string(n));
      ASSERT_EQ(tree.first_containing(r, c), point.empty() ? nullptr : point.front()) << "first of the point query";
      const std::uint32_t r1 = r + len(rng), c1 = c + len(rng) / 3;
      check(r, c, r1, c1, tree.query_rect(r, c, r1, c1), "rect " + std::to_string(n));
    }
  }
}

}  // namespace
