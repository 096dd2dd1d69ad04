#include "vek/layout_index/layout_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "vek/layout_index/sheet_layout.hpp"
#include "vek/types/panic.hpp"

namespace vek::layout_index {
namespace {

TEST(LayoutIndex, PositionsOfDefaultCustomAndHiddenIndexes) {
  LayoutIndex cols(10, 72);
  EXPECT_EQ(cols.position_of(3), 216);
  cols.set_size(1, 100);
  cols.hide(2);
  EXPECT_EQ(cols.position_of(2), 172);
  EXPECT_EQ(cols.position_of(3), 172);
  EXPECT_EQ(cols.position_of(4), 244);
  EXPECT_EQ(cols.position_of(15), cols.position_of(10) + 5 * 72);
  EXPECT_TRUE(cols.positions(4, 4).empty());
  EXPECT_EQ(cols.positions(4, 6), (std::vector<double>{244, 316, 388}));
  EXPECT_EQ(cols.effective_size(1), 100);
  EXPECT_EQ(cols.effective_size(2), 0);
  EXPECT_EQ(cols.effective_size(12), 72);
}

TEST(LayoutIndex, HideUnhideAndSizesOfHiddenIndexes) {
  LayoutIndex rows(8, 20);
  rows.hide(3);
  rows.hide(3);  // once only
  EXPECT_EQ(rows.position_of(8), 140);
  rows.unhide(5);  // not hidden: nothing
  EXPECT_EQ(rows.position_of(8), 140);
  rows.set_size(3, 50);  // remembered while hidden
  EXPECT_EQ(rows.position_of(8), 140);
  rows.unhide(3);
  EXPECT_EQ(rows.position_of(8), 190);
  rows.set_size(3, 20);  // the default: no custom size left
  EXPECT_EQ(rows.position_of(8), 160);
  rows.hide(3);
  rows.unhide(3);
  EXPECT_EQ(rows.position_of(8), 160);
  // Edits past the count are ignored; sizes that are not finite too.
  rows.set_size(8, 99);
  rows.hide(9);
  rows.set_size(2, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(rows.position_of(10), 200);
}

TEST(LayoutIndex, IndexAtPixel) {
  LayoutIndex cols(5, 72);
  cols.hide(1);
  struct Case {
    double x;
    std::uint64_t index;
  };
  const Case cases[] = {{0, 0}, {71.9, 0}, {72, 2}, {143.5, 2}, {144, 3}, {-1, 0}, {1e9, 4}};
  for (const Case& c : cases) EXPECT_EQ(cols.index_at_pixel(c.x).index, c.index) << c.x;
  EXPECT_EQ(cols.index_at_pixel(100).offset, 28);

  const LayoutIndex empty(0, 20);
  EXPECT_EQ(empty.index_at_pixel(500).index, 0u);
  EXPECT_EQ(empty.position_of(7), 140);
}

TEST(LayoutIndex, FromSizesSkipsWhatItCannotPlace) {
  const std::pair<std::uint64_t, double> sizes[] = {
      {2, 40}, {9, 99}, {2, 30}, {4, std::numeric_limits<double>::infinity()}, {5, 20}};
  const std::uint64_t hidden[] = {2, 7, 2, 12};
  const LayoutIndex rows = LayoutIndex::from_sizes(8, 20, sizes, hidden);
  // Row 2: 30 (the later size), hidden once; row 7 hidden; row 5 at the default.
  EXPECT_EQ(rows.position_of(3), 40);
  EXPECT_EQ(rows.position_of(8), 120);
  LayoutIndex shown = rows;
  shown.unhide(2);
  EXPECT_EQ(shown.position_of(3), 70);
}

TEST(PixelSearchWithoutLayout, DefaultSizes) {
  EXPECT_EQ(col_at_pixel(nullptr, 150).index, 2u);
  EXPECT_EQ(row_at_pixel(nullptr, 59.9).index, 2u);
  EXPECT_EQ(row_at_pixel(nullptr, -3).index, 0u);
  EXPECT_EQ(row_at_pixel(nullptr, std::numeric_limits<double>::quiet_NaN()).index, 0u);
  EXPECT_EQ(col_at_pixel(nullptr, 1e300).index, 4294967295u);
}

TEST(CharWidthToPixels, Conversions) {
  EXPECT_EQ(char_width_to_pixels(8.43), 72);
  EXPECT_EQ(char_width_to_pixels(1), 13);
  EXPECT_EQ(char_width_to_pixels(0), 0);
  EXPECT_EQ(char_width_to_pixels(-2), 0);
  EXPECT_EQ(points_to_pixels(15), 20);
}

// A million rows under random edits against a plain array of sizes and its
// prefix sums: positions of sampled rows and the row under sampled pixels.
TEST(LayoutIndex, RandomEditsAgreeWithNaivePrefixSums) {
  constexpr std::uint64_t kRows = 1048576;
  constexpr double kDefault = 20;
  std::mt19937_64 rng(20240601);
  LayoutIndex index(kRows, kDefault);
  std::vector<double> custom(kRows, kDefault);
  std::vector<bool> hidden(kRows, false);
  std::vector<double> edges(kRows + 1);

  auto pick = [&] {
    // Mostly a small hot range, so that edits meet each other.
    return rng() % 4 == 0 ? rng() % kRows : rng() % 4096;
  };
  for (int round = 0; round < 24; ++round) {
    for (int op = 0; op < 400; ++op) {
      const std::uint64_t i = pick();
      switch (rng() % 5) {
        case 0:
        case 1: {
          const double size = rng() % 4 == 0 ? kDefault : static_cast<double>(rng() % 120);
          index.set_size(i, size);
          custom[i] = size;
          break;
        }
        case 2:
        case 3:
          index.hide(i);
          hidden[i] = true;
          break;
        default:
          index.unhide(i);
          hidden[i] = false;
          break;
      }
    }
    edges[0] = 0;
    for (std::uint64_t i = 0; i < kRows; ++i) edges[i + 1] = edges[i] + (hidden[i] ? 0 : custom[i]);
    for (int probe = 0; probe < 500; ++probe) {
      const std::uint64_t i = probe < 10 ? kRows - static_cast<std::uint64_t>(probe) : pick();
      ASSERT_EQ(index.position_of(i), edges[i]) << "round " << round << ", row " << i;
      const double y = static_cast<double>(rng() % static_cast<std::uint64_t>(edges[kRows] + 100));
      const auto after = std::upper_bound(edges.begin(), edges.end(), y);
      const std::uint64_t want = std::min<std::uint64_t>(static_cast<std::uint64_t>(after - edges.begin()) - 1,
                                                         kRows - 1);
      ASSERT_EQ(index.index_at_pixel(y).index, want) << "round " << round << ", pixel " << y;
    }
    // Row boundaries exactly: the pixel of an edge belongs to the row that
    // starts there (the next one with a size).
    for (int probe = 0; probe < 100; ++probe) {
      const std::uint64_t i = pick();
      const double y = edges[i];
      const std::uint64_t want =
          std::min<std::uint64_t>(static_cast<std::uint64_t>(std::upper_bound(edges.begin(), edges.end(), y) -
                                                             edges.begin()) - 1,
                                  kRows - 1);
      ASSERT_EQ(index.index_at_pixel(y).index, want) << "round " << round << ", edge of row " << i;
    }
  }
}

}  // namespace
}  // namespace vek::layout_index
