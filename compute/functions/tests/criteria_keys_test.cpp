#include "vek/functions/criteria_keys.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "function_test_support.hpp"
#include "vek/functions/criteria_aggregates.hpp"
#include "vek/functions/criteria_caches.hpp"
#include "vek/types/criteria.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;
using Key = CriteriaKey;

TEST(CriteriaKeys, Normalisation) {
  struct Case {
    const char* what;
    CellValue value;
    Key key;
  };
  const std::vector<Case> cases = {
      {"number on the 1e-10 grid", N(1), Key::number(10000000000)},
      {"text 1", T("1"), Key::number(10000000000)},
      {"text 1 between blanks", T(" 1 "), Key::number(10000000000)},
      {"within the grid", N(1.00000000001), Key::number(10000000000)},
      {"half away from zero", N(-0.00000000005), Key::number(-1)},
      {"negative zero", N(-0.0), Key::number(0)},
      {"exponent text", T("1e3"), Key::number(10000000000000)},
      {"beyond 9e8: the number's bits", N(1e9), Key::number(std::bit_cast<std::int64_t>(1e9))},
      {"text lower-cased, untrimmed", T(" \xC3\x84pple"), Key::text(" \xC3\xA4pple")},
      {"date text stays a text", T("1/5/1900"), Key::text("1/5/1900")},
      {"percent text stays a text", T("50%"), Key::text("50%")},
      {"inf text stays a text", T("inf"), Key::text("inf")},
      {"empty text", T(""), Key::text("")},
      {"boolean", B(true), Key::boolean(true)},
      {"checkbox shares the boolean key", box(true), Key::boolean(true)},
      {"error by kind", E(K::Na, "m"), Key::error(K::Na)},
      {"empty", Empty(), Key()},
      {"1x1 array is its element", row({T("A")}), Key::text("a")},
      {"larger array is empty", row({T("a"), T("b")}), Key()},
  };
  for (const Case& c : cases) EXPECT_EQ(criteria_key_of(c.value), c.key) << c.what;
  EXPECT_NE(criteria_key_of(N(900000001)), criteria_key_of(N(900000001.00001))) << "large numbers are exact";
}

TEST(CriteriaKeys, ColumnIndexAndBitsets) {
  const CellValue values = col({T("a"), N(1), T("A"), Empty(), T(""), T("1"), E(K::Na, "m"), box(true)});
  const ColumnIndex index(values.as_array().data());
  EXPECT_EQ(index.element_count(), 8u);
  auto positions = [&](const CellValue& criterion) {
    std::vector<std::uint32_t> out;
    bitset_for_key(index, criterion).for_each_set([&](std::uint32_t p) { out.push_back(p); });
    return out;
  };
  using P = std::vector<std::uint32_t>;
  EXPECT_EQ(positions(T("a")), (P{0, 2}));
  EXPECT_EQ(positions(N(1)), (P{1, 5}));
  EXPECT_EQ(positions(T("")), (P{3, 4})) << "an empty-text criterion takes the empty values too";
  EXPECT_EQ(positions(Empty()), (P{3}));
  EXPECT_EQ(positions(E(K::Na)), (P{6}));
  EXPECT_EQ(positions(B(true)), (P{7}));
  EXPECT_EQ(positions(T("zz")), P{});

  ColumnBitset ten = all_ones_bitset(10);
  bitset_and(ten, all_ones_bitset(6));
  EXPECT_EQ(ten.count(), 6u) << "a shorter bitset clears bits 6 to 9";
  EXPECT_FALSE(ten.test(6));
  ColumnBitset accumulator = all_ones_bitset(10);
  bitset_and(accumulator, all_ones_bitset(12));
  EXPECT_EQ(accumulator, all_ones_bitset(10)) << "bits beyond the accumulator are ignored";
  ColumnBitset wide = all_ones_bitset(130);
  ColumnBitset some(70);
  some.set(0);
  some.set(69);
  bitset_and(wide, some);
  EXPECT_EQ(wide.count(), 2u);
  EXPECT_TRUE(wide.test(69));
}

TEST(CriteriaKeys, SumifsGroupMap) {
  const CellValue region = col({T("N"), T("s"), T("n"), T("S"), T("n"), T("x")});
  const CellValue year = col({N(1), N(1), N(2), N(1), N(1)});  // one shorter: the last row reads empty
  const CellValue amount = col({N(1), N(2), N(4), E(K::Div0), N(16), N(32), N(64)});
  const std::span<const CellValue> columns[] = {region.as_array().data(), year.as_array().data()};
  auto map = build_sumifs_group_map(columns, amount.as_array().data(), 6);
  EXPECT_EQ(map->group_count(), 4u);
  auto lookup = [&](std::string_view r, const CellValue& y) {
    const Key keys[] = {criteria_key_of(T(r)), criteria_key_of(y)};
    return sumifs_group_lookup(*map, keys);
  };
  ASSERT_TRUE(lookup("n", N(1)));
  EXPECT_EQ(lookup("n", N(1))->sum, 17);
  EXPECT_TRUE(lookup("S", N(1))->errored) << "an error poisons its group";
  EXPECT_EQ(lookup("S", N(1))->error_kind, K::Div0);
  EXPECT_EQ(lookup("x", Empty())->sum, 32) << "past a column's end a row reads empty";
  EXPECT_FALSE(lookup("n", N(3)));
  EXPECT_FALSE(lookup("q", N(1)));

  const std::span<const CellValue> none[] = {amount.as_array().data()};
  EXPECT_FALSE(sumifs_group_lookup(*build_sumifs_group_map({}, amount.as_array().data(), 2), {}) ->errored);
  EXPECT_EQ(sumifs_group_lookup(*build_sumifs_group_map({}, amount.as_array().data(), 2), {})->sum, 3);
  const Key one[] = {criteria_key_of(N(1))};
  EXPECT_FALSE(sumifs_group_lookup(*build_sumifs_group_map(none, amount.as_array().data(), 0), one));
}

// Group maps numbered densely (few tuples), by a 64-bit number and by tuple
// (more tuples possible than 64 bits count) answer as a plain tally does.
TEST(CriteriaKeys, SumifsGroupMapLayoutsAgree) {
  struct Layout {
    std::size_t columns, rows;
    int distinct;
  };
  const Layout layouts[] = {{2, 50, 4}, {2, 200, 200}, {17, 16, 16}};
  std::mt19937_64 rng(8109);
  for (const Layout& l : layouts) {
    std::vector<std::vector<CellValue>> cols(l.columns);
    std::vector<CellValue> sums;
    for (std::size_t r = 0; r < l.rows; ++r) {
      for (auto& c : cols) c.push_back(N(static_cast<double>(rng() % l.distinct)));
      sums.push_back(N(static_cast<double>(r)));
    }
    if (l.columns == 17)  // every key of every column, so that 16^17 tuples are possible
      for (auto& c : cols)
        for (std::size_t r = 0; r < l.rows; ++r) c[r] = N(static_cast<double>(r));
    std::vector<std::span<const CellValue>> spans(cols.begin(), cols.end());
    auto map = build_sumifs_group_map(spans, sums, static_cast<std::uint32_t>(l.rows));
    for (std::size_t r = 0; r < l.rows; ++r) {
      std::vector<Key> keys;
      double want = 0;
      for (const auto& c : cols) keys.push_back(criteria_key_of(c[r]));
      for (std::size_t q = 0; q < l.rows; ++q) {
        bool same = true;
        for (std::size_t j = 0; j < cols.size(); ++j) same = same && cols[j][q] == cols[j][r];
        if (same) want += sums[q].as_number();
      }
      auto got = sumifs_group_lookup(*map, keys);
      ASSERT_TRUE(got) << l.columns << " columns, row " << r;
      EXPECT_EQ(got->sum, want) << l.columns << " columns, row " << r;
      keys.back() = criteria_key_of(N(-1));
      EXPECT_FALSE(sumifs_group_lookup(*map, keys));
    }
  }
}

TEST(CriteriaKeys, FrequencyRoutes) {
  frequency_caches_clear();
  const CellValue crit = col({T("a"), T("A"), T("b")});
  const CellValue sums = col({N(1), N(2), N(4)});
  const auto c = crit.as_array().data();
  const auto s = sums.as_array().data();
  EXPECT_EQ(sumif_frequency_sum(c, s, T("a")), 3.0);
  EXPECT_EQ(sumif_frequency_sum(c, s, T("b")), 4.0);
  EXPECT_EQ(sumif_frequency_sum(c, s, T("c")), 0.0);
  EXPECT_EQ(countif_frequency_count(c, T("A")), 2u);

  const CellValue errs = col({T("k"), T("k"), T("j"), T("k")});
  const CellValue vals = col({N(1), E(K::Na, "m"), N(5), E(K::Div0)});
  EXPECT_EQ(sumif_frequency_sum(errs.as_array().data(), vals.as_array().data(), T("k")),
            std::unexpected(K::Na)) << "the first error of the group";
  EXPECT_EQ(sumif_frequency_sum(errs.as_array().data(), vals.as_array().data(), T("j")), 5.0);

  // Ranges of different lengths pair up to the shorter one.
  const CellValue longer = col({T("k"), T("k"), T("k")});
  const CellValue shorter = col({N(1), N(2)});
  EXPECT_EQ(sumif_frequency_sum(longer.as_array().data(), shorter.as_array().data(), T("k")), 3.0);
  EXPECT_EQ(sumif_frequency_sum(shorter.as_array().data(), longer.as_array().data(), N(2)), 0.0);

  // An empty-text criterion counts blank cells and empty texts together.
  const CellValue blanks = col({Empty(), T(""), T(" "), N(0)});
  EXPECT_EQ(countif_frequency_count(blanks.as_array().data(), T("")), 2u);
  const CellValue bools = col({B(true), box(true), box(false)});
  EXPECT_EQ(countif_frequency_count(bools.as_array().data(), B(true)), 2u);
  const CellValue nas = col({E(K::Na), E(K::Na, "m"), E(K::Ref)});
  EXPECT_EQ(countif_frequency_count(nas.as_array().data(), E(K::Na)), 2u);
  auto avg = averageif_frequency(c, s, T("A"));
  ASSERT_TRUE(avg);
  EXPECT_EQ(avg->sum, 3);
  EXPECT_EQ(avg->count, 2u);
}

// A random value for the agreement test: numbers near the key grid's
// boundaries, numeric and date texts, texts in mixed and non-ASCII case,
// empties, errors with and without messages, -0, booleans and checkboxes.
CellValue random_value(std::mt19937_64& rng) {
  static const char* const kTexts[] = {"apple", "APPLE", "Apple", "\xC3\xA4pple", "\xC3\x84PPLE", "pear",
                                       " pear", "5",     " 5 ",   "5.0",          "1e1",          "1/5/1900",
                                       "",      "  ",    "x5",    "50%",          "\xC4\xB0",     "i\xCC\x87"};
  std::uniform_int_distribution<int> pick(0, 9);
  switch (pick(rng)) {
    case 0:
    case 1: {
      const double base = std::uniform_int_distribution<int>(3, 7)(rng);
      const int step = std::uniform_int_distribution<int>(-12, 12)(rng);
      return N(base + step * 1e-11);
    }
    case 2:
      return N(std::uniform_int_distribution<int>(0, 1)(rng) ? -0.0 : 1e9 + std::uniform_int_distribution<int>(0, 1)(rng));
    case 3:
    case 4:
    case 5:
      return T(kTexts[std::uniform_int_distribution<std::size_t>(0, std::size(kTexts) - 1)(rng)]);
    case 6:
      return Empty();
    case 7:
      return std::uniform_int_distribution<int>(0, 1)(rng) ? E(K::Na) : E(K::Na, "message");
    case 8:
      return B(std::uniform_int_distribution<int>(0, 1)(rng) != 0);
    default:
      return box(std::uniform_int_distribution<int>(0, 1)(rng) != 0);
  }
}

bool is_date_text(const CellValue& v) { return v.is_text() && v.text() == "1/5/1900"; }

// Where the Parts let the key route and the compiled matcher part ways: the
// key grid against the 1e-10 tolerance at a grid boundary, date texts (read
// as numbers only by the matcher), letters folded beyond ASCII (only by the
// keys), a numeric criterion text with blanks around it or a percent sign,
// checkboxes under a boolean criterion and errors with a message (both
// matched by the keys only).
bool routes_may_differ(const CellValue& criterion, const CellValue& cell) {
  if (is_date_text(cell) || is_date_text(criterion)) return true;
  if (criterion.is_boolean() && cell.is_control()) return true;
  if (cell.is_error() && cell.has_error_message()) return true;
  if (criterion.is_text()) {
    const std::string_view t = criterion.text();
    if (t != types::trim_white_space(t) || t.ends_with('%')) return true;
  }
  const auto number = [](const CellValue& v) -> std::optional<double> {
    const Key k = criteria_key_of(v);
    if (k.kind() != Key::Kind::Number) return std::nullopt;
    if (v.is_number()) return v.as_number();
    return types::parse_float_literal(types::trim_white_space(v.text()));
  };
  if (auto a = number(criterion), b = number(cell); a && b && *a != *b && std::fabs(*a - *b) < 2e-10) return true;
  if (criterion.is_text() && cell.is_text()) {
    const bool unicode_equal = types::unicode_lowercase(criterion.text()) == types::unicode_lowercase(cell.text());
    const bool ascii_equal = types::eq_ignore_ascii_case(criterion.text(), cell.text());
    if (unicode_equal != ascii_equal) return true;
  }
  return false;
}

TEST(CriteriaKeys, KeyRouteAgreesWithCompiledMatcher) {
  std::mt19937_64 rng(20240611);
  for (int round = 0; round < 40; ++round) {
    std::vector<CellValue> column;
    for (int i = 0; i < 60; ++i) column.push_back(random_value(rng));
    const CellValue range = col(column);
    for (int q = 0; q < 20; ++q) {
      const CellValue criterion = random_value(rng);
      if (!criterion_is_plain_equality(criterion)) continue;
      const Key key = criteria_key_of(criterion);
      const types::CriterionMatcher matcher = types::compile_criterion(criterion);
      const ColumnBitset by_index = bitset_for_key(*column_index_for_array(range), criterion);
      std::uint64_t keyed = 0;
      for (std::size_t i = 0; i < column.size(); ++i) {
        const Key cell_key = criteria_key_of(column[i]);
        const bool key_equal = cell_key == key || (key.is_empty_text() && cell_key == Key());
        keyed += key_equal;
        EXPECT_EQ(by_index.test(static_cast<std::uint32_t>(i)), key_equal);
        if (routes_may_differ(criterion, column[i])) continue;
        EXPECT_EQ(key_equal, matcher.matches(column[i]))
            << "criterion " << criterion << " cell " << column[i];
      }
      EXPECT_EQ(countif_frequency_count(column, criterion), keyed) << "criterion " << criterion;
    }
  }
}

}  // namespace
}  // namespace vek::functions::testing
