#include "vek/types/sort_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "vek/types/compare_values.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/panic.hpp"

namespace vek::types {
namespace {

CellValue N(double x) { return CellValue::number(x); }
CellValue T(std::string_view s) { return CellValue::from_text(s); }
CellValue B(bool b) { return CellValue::boolean(b); }
CellValue E(CellErrorKind k) { return CellValue::error(k); }
CellValue box(bool value) { return CellValue::control({CellControlType::Checkbox, false, value}); }
CellValue grid(std::vector<std::vector<CellValue>> rows) { return CellValue::array_from_rows(std::move(rows)); }
CellValue image(std::string_view source) { return CellValue::image({SharedText(source)}); }

int sign(std::weak_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

TEST(CompareValues, TotalOrder) {
  struct Case {
    const char* name;
    CellValue a, b;
    int want;
  };
  const std::vector<Case> cases = {
      {"null before number", CellValue(), N(-1e300), -1},
      {"number before text", N(1e300), T(""), -1},
      {"text before boolean", T("zzz"), B(false), -1},
      {"boolean before error", B(true), E(CellErrorKind::Div0), -1},
      {"error before array", E(CellErrorKind::Na), grid({{N(1)}}), -1},
      {"checkbox ranks with booleans", box(true), E(CellErrorKind::Na), -1},
      {"numbers by value", N(2), N(10), -1},
      {"numbers at 15 digits", N(0.1 + 0.2), N(0.3), 0},
      {"16th digit ignored", N(1.0000000000000002), N(1), 0},
      {"15th digit counts", N(1.00000000000001), N(1), 1},
      {"tiny numbers unrounded", N(1e-7), N(1.000000000000001e-7), -1},
      {"zero and negative zero", N(0.0), N(-0.0), 0},
      {"texts ignore case", T("ABC"), T("abc"), 0},
      {"text prefix first", T("ab"), T("abc"), -1},
      {"texts by code point", T("b"), T("\xC3\xA4"), -1},
      {"non-ascii case folded", T("\xC3\x84"), T("\xC3\xA4"), 0},
      {"false before true", B(false), B(true), -1},
      {"boolean and checkbox by truth value", B(true), box(false), 1},
      {"checked checkbox equals TRUE", B(true), box(true), 0},
      {"unchecked checkbox equals FALSE", box(false), B(false), 0},
      {"unchecked checkbox before checked", box(false), box(true), -1},
      {"errors equal whatever the kind", E(CellErrorKind::Na), E(CellErrorKind::Ref), 0},
      {"array equals image", grid({{N(1)}}), image("x"), 0},
      {"arrays equal", grid({{N(1)}}), grid({{T("z"), N(2)}}), 0},
      {"error before image", E(CellErrorKind::Div0), image("x"), -1},
      {"upper Z after a", T("Z"), T("a"), 1},
      {"dotted capital I lowers to two characters", T("\xC4\xB0"), T("i\xCC\x87"), 0},
      {"dotted capital I after i", T("\xC4\xB0"), T("i"), 1},
      {"accents are not folded", T("a"), T("\xC3\xA1"), -1},
      {"no trimming", T(" a"), T("a"), -1},
      {"two thirds at 15 digits", N(2.0 / 3), N(0.666666666666667), 0},
      {"no rounding from 1e15 up", N(1e15), N(1e15 + 1), -1},
      {"empty before zero", CellValue(), N(0), -1},
      {"empty before the empty text", CellValue(), T(""), -1},
      {"number before a digit text", N(5), T("1"), -1},
      {"the sixteenth digit rounds", N(0.1234567890123456), N(0.123456789012346), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compare_values(c.a, c.b)), c.want) << c.name;
    EXPECT_EQ(sign(compare_values(c.b, c.a)), -c.want) << c.name << " (swapped)";
  }
}

// Values drawn from a small pool, so that equal pairs are frequent: numbers
// that differ beyond the fifteenth digit, texts differing in case, every kind.
std::vector<CellValue> value_pool() {
  return {CellValue(),     N(0),          N(-0.0),         N(0.3),          N(0.1 + 0.2),    N(1e15),
          N(1e15 + 1),     N(-2),         N(1e-7),         T(""),           T("a"),          T("A"),
          T("ab"),         T("\xC3\x84"), T("\xC3\xA4"), T("\xC4\xB0"), T("i\xCC\x87"), B(false),
          B(true),         box(true),     box(false),      E(CellErrorKind::Na), E(CellErrorKind::Div0),
          grid({{N(1)}}),  image("x")};
}

TEST(CompareValues, PreparedKeysAndHashesAgreeWithTheOrder) {
  const std::vector<CellValue> pool = value_pool();
  for (const CellValue& a : pool) {
    for (const CellValue& b : pool) {
      EXPECT_EQ(sign(compare_keys(OrderKey(a), OrderKey(b))), sign(compare_values(a, b))) << a << " vs " << b;
      if (compare_values(a, b) == 0) {
        EXPECT_EQ(ordering_hash(a), ordering_hash(b)) << a << " vs " << b;
      }
    }
  }
}

// The rounding finds the decade from a table; the definition asks log10.
TEST(CompareValues, RoundingAgreesWithTheLogarithm) {
  const auto by_log10 = [](double x) {
    if (x == 0 || !std::isfinite(x)) return x;
    const double e = std::floor(std::log10(std::fabs(x)));
    if (e < -6 || e > 14) return x;
    const double f = std::pow(10.0, 14 - e);
    return round_half_away(x * f) / f;
  };
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> exponent(-9, 17);
  for (int i = 0; i < 200000; ++i) {
    double x = std::pow(10.0, exponent(rng));
    if (i % 3 == 0) x = std::nextafter(std::pow(10.0, std::round(exponent(rng))), (i % 2) ? 0.0 : 1e300);
    if (i % 5 == 0) x = -x;
    EXPECT_EQ(round_for_ordering(x), by_log10(x)) << x;
  }
}

TEST(SortPositionsByKeys, SeveralKeysStableAndDirected) {
  using P = std::vector<std::size_t>;
  // Columns: group (ascending), name (descending).
  const CellValue g = grid({{N(2), T("b")}, {N(1), T("a")}, {N(2), T("C")}, {N(1), CellValue()}, {N(2), T("B")}});
  const auto& a = g.as_array();
  const SortKeyValues keys[] = {{a.data().data(), 2, a.rows(), 1}, {a.data().data() + 1, 2, a.rows(), -1}};
  P p = identity_permutation(5);
  sort_positions_by_keys(p, keys);
  EXPECT_EQ(p, (P{3, 1, 2, 0, 4})) << "empty first when descending; b and B keep their order";

  // Short texts compare by their prefixes alone; a NUL character still
  // makes a text longer than the same text without it.
  const std::vector<CellValue> short_texts = {T(std::string_view("a\0", 2)), T("B"), T("a"), T("b"), T("")};
  const SortKeyValues short_key = SortKeyValues::of(short_texts, 1);
  P q = identity_permutation(short_texts.size());
  sort_positions_by_keys(q, std::span<const SortKeyValues>(&short_key, 1));
  EXPECT_EQ(q, (P{4, 2, 0, 1, 3}));

  // A randomised check against a plain stable sort over compare_sort_keys,
  // for keys of mixed kinds, of numbers and of texts (each sorted its own
  // way), empty values among them.
  std::mt19937 rng(7);
  std::vector<CellValue> numbers = {CellValue()};
  for (int i = 0; i < 12; ++i) numbers.push_back(N(static_cast<double>(rng() % 5) / 3 - 0.5));
  numbers.push_back(N(0.1 + 0.2));
  numbers.push_back(N(0.3));
  std::vector<CellValue> texts = {CellValue()};
  const std::string_view pieces[] = {"a",      "A",      "b", "\xC3\x84", "\xC3\xA4", "item 1", "ITEM 1",
                                     "x",      "\xC4\xB0", "i\xCC\x87", std::string_view("\0", 1)};
  for (int i = 0; i < 30; ++i) {
    std::string t;
    const int parts = static_cast<int>(rng() % 6);
    for (int k = 0; k < parts; ++k) t += pieces[rng() % std::size(pieces)];
    texts.push_back(T(t));
  }
  const std::vector<CellValue> pools[] = {value_pool(), numbers, texts};
  for (int round = 0; round < 150; ++round) {
    const std::vector<CellValue>& pool = pools[round % 3];
    std::vector<CellValue> k1, k2;
    for (int i = 0; i < 40; ++i) {
      k1.push_back(pool[rng() % pool.size()]);
      k2.push_back(pool[rng() % pool.size()]);
    }
    const std::int64_t o1 = round % 2 ? -1 : 1;
    const std::int64_t o2 = round % 3 ? 1 : -3;
    const SortKeyValues both[] = {SortKeyValues::of(k1, o1), SortKeyValues::of(k2, o2)};
    // Positions in increasing order, or in a shuffled order that ties keep.
    P got = identity_permutation(k1.size());
    if (round % 4 == 3) std::shuffle(got.begin(), got.end(), rng);
    P want = got;
    sort_positions_by_keys(got, both);
    std::stable_sort(want.begin(), want.end(), [&](std::size_t x, std::size_t y) {
      auto c = compare_sort_keys(k1[x], k1[y], o1);
      if (c == 0) c = compare_sort_keys(k2[x], k2[y], o2);
      return c < 0;
    });
    EXPECT_EQ(got, want) << "round " << round;
  }
}

TEST(CompareSortKeys, EmptyKeysLast) {
  EXPECT_EQ(sign(compare_sort_keys(CellValue(), CellValue(), 1)), 0);
  EXPECT_EQ(sign(compare_sort_keys(CellValue(), N(1), 1)), 1);
  EXPECT_EQ(sign(compare_sort_keys(N(1), CellValue(), 1)), -1);
  EXPECT_EQ(sign(compare_sort_keys(CellValue(), N(1), -1)), -1);
  EXPECT_EQ(sign(compare_sort_keys(N(1), N(2), 0)), -1);
  EXPECT_EQ(sign(compare_sort_keys(N(1), N(2), -5)), 1);
}

std::vector<std::size_t> sorted_rows(const CellValue& array, std::size_t key_col, std::int64_t order) {
  auto p = identity_permutation(array.as_array().rows());
  sort_row_indices(array.as_array(), key_col, order, p);
  return p;
}

TEST(SortRowIndices, Cases) {
  using P = std::vector<std::size_t>;
  const CellValue numbers = grid({{N(3), T("x")}, {CellValue(), T("y")}, {N(1), T("z")}});
  const CellValue texts = grid({{T("b")}, {T("B")}, {T("a")}});
  struct Case {
    const char* name;
    CellValue array;
    std::size_t key_col;
    std::int64_t order;
    P want;
  };
  const std::vector<Case> cases = {
      {"ascending, empty last", numbers, 0, 1, P{2, 0, 1}},
      {"descending, empty first", numbers, 0, -1, P{1, 0, 2}},
      {"equal keys keep their order", texts, 0, 1, P{2, 0, 1}},
      {"equal keys keep their order descending", texts, 0, -1, P{0, 1, 2}},
      {"key column past the end", numbers, 2, 1, P{0, 1, 2}},
      {"second key column", numbers, 1, -1, P{2, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted_rows(c.array, c.key_col, c.order), c.want) << c.name;

  P bad = {0, 3};
  EXPECT_THROW(sort_row_indices(numbers.as_array(), 0, 1, bad), Panic);
}

TEST(SortColumnIndices, Cases) {
  using P = std::vector<std::size_t>;
  const CellValue g = grid({{N(3), N(1), N(2)}, {T("a"), CellValue(), T("A")}});
  const auto sorted = [&](std::size_t key_row, std::int64_t order, P p) {
    sort_column_indices(g.as_array(), key_row, order, p);
    return p;
  };
  EXPECT_EQ(sorted(0, 1, identity_permutation(3)), (P{1, 2, 0}));
  EXPECT_EQ(sorted(0, -1, identity_permutation(3)), (P{0, 2, 1}));
  EXPECT_EQ(sorted(1, 1, identity_permutation(3)), (P{0, 2, 1}));
  EXPECT_EQ(sorted(2, 1, identity_permutation(3)), (P{0, 1, 2})) << "key row past the end";
  EXPECT_EQ(sorted(0, 1, P{5, 0, 1}), (P{1, 0, 5})) << "a column outside reads as empty";
}

TEST(RowsInColumnOrder, Cases) {
  const CellValue g = grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}});
  using Rows = std::vector<std::vector<CellValue>>;
  const std::size_t perm[] = {2, 0};
  EXPECT_EQ(rows_in_column_order(g.as_array(), perm, 0, 2), (Rows{{N(3), N(1)}, {N(6), N(4)}}));
  const std::size_t outside[] = {1, 7};
  EXPECT_EQ(rows_in_column_order(g.as_array(), outside, 1, 3), (Rows{{N(5), CellValue()}, {CellValue(), CellValue()}}));
  EXPECT_TRUE(rows_in_column_order(g.as_array(), perm, 2, 1).empty());
}

TEST(DistinctRowIndices, Cases) {
  using P = std::vector<std::size_t>;
  const CellValue g = grid({{N(1), T("a")}, {N(1), T("A")}, {N(2), T("a")}});
  const P all = {0, 1, 2};
  EXPECT_EQ(distinct_row_indices(g.as_array(), all, 5), (P{0, 2}));
  EXPECT_EQ(distinct_row_indices(g.as_array(), all, 1), (P{0}));
  EXPECT_EQ(distinct_row_indices(g.as_array(), all, 0), (P{0, 2})) << "limit 0 never stops the walk";
  const P reversed = {2, 1, 0};
  EXPECT_EQ(distinct_row_indices(g.as_array(), reversed, 0), (P{2, 1})) << "first occurrence in candidate order";

  const CellValue sums = grid({{N(0.1 + 0.2)}, {N(0.3)}});
  EXPECT_EQ(distinct_row_indices(sums.as_array(), P{0, 1}, 0), (P{0}));

  EXPECT_THROW(distinct_row_indices(g.as_array(), P{0, 3}, 0), Panic);
}

TEST(FirstDistinctRows, StopsAtTheCount) {
  using P = std::vector<std::size_t>;
  const CellValue g = grid({{T("a"), N(1)}, {T("A"), N(1)}, {T("b"), N(1)}, {T("a"), N(2)}, {T("B"), N(1)}});
  const P walk = {0, 1, 2, 3, 4};
  EXPECT_EQ(first_distinct_rows(walk, 0, g.as_array()), P{}) << "a count of 0 returns none";
  EXPECT_EQ(first_distinct_rows(walk, 2, g.as_array()), (P{0, 2}));
  EXPECT_EQ(first_distinct_rows(walk, 9, g.as_array()), (P{0, 2, 3}));
  EXPECT_EQ(first_distinct_rows(P{4, 3, 2, 1, 0}, 9, g.as_array()), (P{4, 3, 1}));

  EXPECT_EQ(rows_equal_to_any(walk, P{4}, g.as_array()), (P{2, 4}));
  EXPECT_EQ(rows_equal_to_any(P{4, 3, 2, 1, 0}, P{0, 3}, g.as_array()), (P{3, 1, 0}));

  // Many rows, few distinct ones: the hashed walk keeps the first of each.
  std::vector<std::vector<CellValue>> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back({N(i % 7), T(i % 2 ? "x" : "X")});
  const CellValue many = grid(rows);
  EXPECT_EQ(first_distinct_rows(identity_permutation(3000), 100, many.as_array()), (P{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace vek::types
