#include "vek/types/numeric_column_scan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using vek::types::NumericColumnSegment;
using vek::types::RowBitmap;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumericColumnScan, HasNumberIn) {
  // Rows 10 to 15: a number at 10 and 14 only.
  const NumericColumnSegment seg{{1.5, kNaN, kNaN, kNaN, 0.0, kNaN}, 10};
  const NumericColumnSegment all_nan{{kNaN, kNaN, kNaN}, 0};
  const NumericColumnSegment empty{{}, 5};
  struct Case {
    const char* what;
    const NumericColumnSegment* seg;
    std::uint32_t first, last;
    bool expected;
  } cases[] = {
      {"rows before the segment", &seg, 0, 5, false},
      {"range reaching only the first row", &seg, 8, 10, true},
      {"range of NaN rows", &seg, 11, 13, false},
      {"zero counts as a number", &seg, 14, 14, true},
      {"range past the end", &seg, 15, 1000, false},
      {"range beyond the values", &seg, 16, 20, false},
      {"reversed range", &seg, 14, 10, false},
      {"whole sheet", &seg, 0, UINT32_MAX, true},
      {"only NaN", &all_nan, 0, UINT32_MAX, false},
      {"only NaN, one row", &all_nan, 1, 1, false},
      {"no values", &empty, 0, 100, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.seg->has_number_in(c.first, c.last), c.expected) << c.what;
}

TEST(NumericColumnScan, CountSet) {
  // Bits 0, 3, 63, 64, 100 and 127 set; bit_len 120 hides bit 127.
  RowBitmap bm{{(1ull << 0) | (1ull << 3) | (1ull << 63), (1ull << 0) | (1ull << 36) | (1ull << 63)},
               120};
  struct Case {
    const char* what;
    std::uint32_t from, to;
    std::uint32_t expected;
  } cases[] = {
      {"everything below bit_len", 0, 1000, 5},
      {"from equal to to", 3, 3, 0},
      {"from after to", 10, 3, 0},
      {"single set bit", 3, 4, 1},
      {"single clear bit", 4, 5, 0},
      {"across the word boundary", 63, 65, 2},
      {"to beyond bit_len stops there", 100, 200, 1},
      {"from at bit_len", 120, 200, 0},
      {"partial first word", 1, 64, 2},
      {"whole second word", 64, 128, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(bm.count_set(c.from, c.to), c.expected) << c.what;

  const RowBitmap sparse{{~0ull}, 1000};  // words beyond the vector read as zero
  EXPECT_EQ(sparse.count_set(0, 1000), 64u);
  EXPECT_EQ(sparse.count_set(64, 1000), 0u);
}

TEST(NumericColumnScan, SumNumbersAtSet) {
  std::vector<double> values(130);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  values[3] = kNaN;
  const RowBitmap bm{{(1ull << 1) | (1ull << 3) | (1ull << 5), (1ull << 0) | (1ull << 1)}, 128};
  struct Case {
    const char* what;
    std::size_t n;
    std::uint32_t from, to;
    double expected;
  } cases[] = {
      {"NaN at a set bit is skipped", 130, 0, 128, 1 + 5 + 64 + 65},
      {"set bits at or beyond n are ignored", 65, 0, 128, 1 + 5 + 64},
      {"n of zero", 0, 0, 128, 0},
      {"from skips earlier bits", 130, 4, 128, 5 + 64 + 65},
      {"to is exclusive", 130, 0, 5, 1},
      {"from equal to to", 130, 5, 5, 0},
      {"n beyond the values is bounded by them", 1'000'000, 0, 1'000'000, 1 + 5 + 64 + 65},
  };
  for (const auto& c : cases) EXPECT_EQ(bm.sum_numbers_at_set(values, c.n, c.from, c.to), c.expected) << c.what;

  // The sum follows position order, which shows with values that do not add
  // associatively.
  const std::vector<double> order{1e16, 1.0, -1e16, 1.0};
  const RowBitmap all{{0b1111}, 4};
  EXPECT_EQ(all.sum_numbers_at_set(order, 4, 0, 4), ((1e16 + 1.0) + -1e16) + 1.0);
}

TEST(NumericColumnScan, AgreesWithBitByBitScan) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 50; ++round) {
    RowBitmap bm;
    bm.words.resize(rng() % 6);
    for (auto& w : bm.words) w = rng() & rng();
    bm.bit_len = static_cast<std::uint32_t>(rng() % 400);
    std::vector<double> values(rng() % 400);
    for (auto& v : values) v = rng() % 5 == 0 ? kNaN : static_cast<double>(rng() % 100);
    for (int q = 0; q < 50; ++q) {
      const auto from = static_cast<std::uint32_t>(rng() % 420);
      const auto to = static_cast<std::uint32_t>(rng() % 420);
      const std::size_t n = rng() % 420;
      std::uint32_t count = 0;
      double sum = 0;
      for (std::uint32_t i = from; i < to && i < bm.bit_len; ++i) {
        const bool set = i / 64 < bm.words.size() && ((bm.words[i / 64] >> (i % 64)) & 1);
        if (!set) continue;
        ++count;
        if (i < n && i < values.size() && !std::isnan(values[i])) sum += values[i];
      }
      ASSERT_EQ(bm.count_set(from, to), count);
      ASSERT_EQ(bm.sum_numbers_at_set(values, n, from, to), sum);
    }
  }
}

}  // namespace
