#include "vek/functions/stat_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/flatten.hpp"

namespace vek::functions {
namespace {

using types::CellControl;
using types::CellControlType;
using types::CellErrorKind;
using types::CellValue;

CellValue n(double x) { return CellValue::number(x); }
CellValue t(std::string_view s) { return CellValue::from_text(s); }
CellValue b(bool v) { return CellValue::boolean(v); }
CellValue err(CellErrorKind k) { return CellValue::error(k); }
CellValue checkbox(bool checked) { return CellValue::control(CellControl{CellControlType::Checkbox, checked, !checked}); }
CellValue arr(std::vector<CellValue> data, std::size_t cols) { return CellValue::new_array(std::move(data), cols); }
CellValue picture() { return CellValue::image({types::SharedText("p.png"), types::SharedText("alt")}); }

using Numbers = std::expected<std::vector<double>, CellErrorKind>;
const double kInf = std::numeric_limits<double>::infinity();

TEST(NumbersOnly, CountsNumbersAndStopsAtErrors) {
  struct Case {
    const char* what;
    std::vector<CellValue> flat;
    Numbers expected;
  };
  const Case cases[] = {
      {"only numbers count", {n(1), t("2"), b(true), CellValue(), checkbox(true), picture(), arr({n(5)}, 1), n(3)},
       std::vector<double>{1, 3}},
      {"first error stops, kind only", {n(1), CellValue::error(CellErrorKind::Div0, "m"), err(CellErrorKind::Na)},
       std::unexpected(CellErrorKind::Div0)},
      {"nothing", {}, std::vector<double>{}},
  };
  for (const Case& c : cases) EXPECT_EQ(numbers_only(c.flat), c.expected) << c.what;
}

TEST(NumbersAVariant, TextBooleansAndCheckboxes) {
  struct Case {
    const char* what;
    std::vector<CellValue> flat;
    Numbers expected;
  };
  const Case cases[] = {
      {"empty text skipped, blank and abc count 0", {t(""), t(" "), t("abc"), t("2.5"), b(true)},
       std::vector<double>{0, 0, 2.5, 1}},
      {"text trimmed", {t("\xC2\xA0 3 \t"), t("-1e2")}, std::vector<double>{3, -100}},
      {"infinity from text", {t("inf"), t("-Infinity"), t("1e400")}, std::vector<double>{kInf, -kInf, kInf}},
      {"date text is not a float literal", {t("2024-01-01")}, std::vector<double>{0}},
      {"booleans and checkboxes", {b(false), checkbox(true), checkbox(false)}, std::vector<double>{0, 1, 0}},
      {"empties, pictures and nested arrays skipped", {CellValue(), picture(), arr({n(1)}, 1), n(4)},
       std::vector<double>{4}},
      {"error stops", {n(1), err(CellErrorKind::Num), t("x")}, std::unexpected(CellErrorKind::Num)},
  };
  for (const Case& c : cases) EXPECT_EQ(numbers_a_variant(c.flat), c.expected) << c.what;
  auto nan = numbers_a_variant(std::vector<CellValue>{t("NaN")});
  ASSERT_TRUE(nan.has_value());
  ASSERT_EQ(nan->size(), 1u);
  EXPECT_TRUE(std::isnan((*nan)[0]));
}

TEST(NumbersCollection, DirectTextCountsOnlyInAVariant) {
  // A direct "3" argument and an array element "3" look the same after flattening.
  std::vector<CellValue> args = {n(1), t("3"), arr({t("3")}, 1)};
  std::vector<CellValue> flat = flatten_values(args);
  EXPECT_EQ(numbers_only(flat), (Numbers(std::vector<double>{1})));
  EXPECT_EQ(numbers_a_variant(flat), (Numbers(std::vector<double>{1, 3, 3})));
}

TEST(PairedNumbers, Cases) {
  using Pairs = std::vector<std::pair<double, double>>;
  struct Case {
    const char* what;
    CellValue first;
    CellValue second;
    std::expected<Pairs, CellErrorKind> expected;
  };
  const Case cases[] = {
      {"non-numbers drop the pair", arr({n(1), n(2), n(3)}, 3), arr({n(4), t("x"), n(6)}, 3),
       Pairs{{1, 4}, {3, 6}}},
      {"longer list's tail ignored, even an error", arr({n(1), n(2), err(CellErrorKind::Div0)}, 3),
       arr({n(4), n(5)}, 2), Pairs{{1, 4}, {2, 5}}},
      {"error without message stops (first list first)", arr({n(1), err(CellErrorKind::Na)}, 2),
       arr({n(4), err(CellErrorKind::Div0)}, 2), std::unexpected(CellErrorKind::Na)},
      {"error in second list stops", arr({n(1), n(2)}, 2), arr({err(CellErrorKind::Ref), n(5)}, 2),
       std::unexpected(CellErrorKind::Ref)},
      {"error with message dropped with its partner", arr({n(1), CellValue::error(CellErrorKind::Na, "m"), n(3)}, 3),
       arr({n(4), n(5), n(6)}, 3), Pairs{{1, 4}, {3, 6}}},
      {"booleans and empties drop", arr({b(true), CellValue(), n(2)}, 1), arr({n(1), n(1), n(7)}, 1),
       Pairs{{2, 7}}},
      {"single values pair", n(2), n(3), Pairs{{2, 3}}},
  };
  for (const Case& c : cases) {
    auto got = paired_numbers(c.first, c.second);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (!got) {
      EXPECT_EQ(got.error(), c.expected.error()) << c.what;
      continue;
    }
    Pairs pairs;
    ASSERT_EQ(got->first.size(), got->second.size());
    for (std::size_t i = 0; i < got->first.size(); ++i) pairs.emplace_back(got->first[i], got->second[i]);
    EXPECT_EQ(pairs, *c.expected) << c.what;
  }
  std::vector<double> a = {5, 1}, d = {2, 3};
  EXPECT_EQ(paired_differences(a, d), (std::vector<double>{3, -2}));
}

TEST(SortedNumbersCached, SortsSharesAndClears) {
  sorted_cache_clear();
  std::vector<CellValue> values = {n(3), t("9"), n(1), n(2), b(true)};
  auto first = sorted_numbers_cached(values);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(**first, (std::vector<double>{1, 2, 3}));
  // Equal numbers from another list share the same sorted list.
  std::vector<CellValue> same = {n(3), n(1), n(2)};
  auto second = sorted_numbers_cached(same);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->get(), second->get());
  // Same numbers in another order are another entry.
  std::vector<CellValue> reordered = {n(1), n(2), n(3)};
  auto third = sorted_numbers_cached(reordered);
  EXPECT_NE(first->get(), third->get());
  EXPECT_EQ(**third, (std::vector<double>{1, 2, 3}));
  // A list kept by a caller survives the clear; the next call sorts anew.
  sorted_cache_clear();
  EXPECT_EQ(**first, (std::vector<double>{1, 2, 3}));
  auto after = sorted_numbers_cached(same);
  EXPECT_NE(first->get(), after->get());
  // Each thread has its own cache.
  const std::vector<double>* other_thread = nullptr;
  std::thread([&] { other_thread = sorted_numbers_cached(same)->get(); }).join();
  EXPECT_NE(other_thread, after->get());

  EXPECT_EQ(sorted_numbers_cached(std::vector<CellValue>{n(1), err(CellErrorKind::Div0)}),
            (std::expected<SortedNumbers, CellErrorKind>(std::unexpected(CellErrorKind::Div0))));
  auto empty = sorted_numbers_cached(std::vector<CellValue>{t("x")});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE((*empty)->empty());
  sorted_cache_clear();
}

TEST(SortedNumbersCached, StaysWithinItsBounds) {
  sorted_cache_clear();
  for (std::size_t i = 0; i < kSortedCacheMaxLists + 5; ++i) {
    std::vector<CellValue> one = {n(static_cast<double>(i))};
    ASSERT_TRUE(sorted_numbers_cached(one).has_value());
  }
  EXPECT_GT(sorted_cache_size().lists, 0u);
  EXPECT_LE(sorted_cache_size().lists, kSortedCacheMaxLists);
  // Long lists: the numbers kept stay within their bound, and a list longer
  // than the whole bound is sorted but not kept.
  std::vector<CellValue> quarter(kSortedCacheMaxNumbers / 4 + 1);
  for (double base : {0.0, 1.0, 2.0, 3.0, 4.0}) {
    for (std::size_t i = 0; i < quarter.size(); ++i) quarter[i] = n(base - static_cast<double>(i));
    ASSERT_TRUE(sorted_numbers_cached(quarter).has_value());
    EXPECT_LE(sorted_cache_size().numbers, kSortedCacheMaxNumbers);
  }
  std::vector<CellValue> huge(kSortedCacheMaxNumbers + 1, n(2));
  huge.front() = n(1);
  sorted_cache_clear();
  auto sorted = sorted_numbers_cached(huge);
  ASSERT_TRUE(sorted.has_value());
  EXPECT_EQ((*sorted)->size(), huge.size());
  EXPECT_EQ((*sorted)->front(), 1);
  EXPECT_EQ(sorted_cache_size().lists, 0u);
  sorted_cache_clear();
}

TEST(SortedNumbersCached, SortsLongListsInNumericOrder) {
  // Long lists take the radix route: signs, zeros of both signs, repeats,
  // subnormal, tiny and huge magnitudes.
  std::mt19937_64 rng(5);
  std::vector<double> pool = {0.0, -0.0, 1.0, -1.0, 5e-324, -5e-324, 1e-300, -1e-300, 1e300, -1.7e308, 1.7e308, 0.5, 3};
  for (std::size_t size : {600u, 5000u}) {
    std::vector<CellValue> values;
    std::vector<double> want;
    for (std::size_t i = 0; i < size; ++i) {
      const double x = i % 3 == 0 ? pool[rng() % pool.size()] : std::ldexp(static_cast<double>(rng() % 2001) - 1000.0,
                                                                           static_cast<int>(rng() % 40) - 20);
      values.push_back(n(x));
      want.push_back(x);
    }
    std::stable_sort(want.begin(), want.end());
    sorted_cache_clear();
    auto got = sorted_numbers_cached(values);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ((*got)->size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ((**got)[i], want[i]) << size << " at " << i;
  }
  sorted_cache_clear();
}

TEST(SortedNumbersOfValue, KeepsArraysByIdentityWithinBounds) {
  sorted_cache_clear();
  const CellValue column = arr({n(3), t("x"), n(1), n(2)}, 1);
  auto first = sorted_numbers_of_value(column);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(**first, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(sorted_cache_size().arrays, 1u);
  EXPECT_EQ(sorted_cache_size().array_elements, 4u);
  // The same array value, and a copy sharing it, are served the same list;
  // an equal array elsewhere finds it by its numbers.
  const CellValue copy = column;
  EXPECT_EQ(sorted_numbers_of_value(copy)->get(), first->get());
  EXPECT_EQ(sorted_numbers_of_value(arr({n(3), n(1), n(2)}, 3))->get(), first->get());
  // A value that is not an array, errors (never kept), and the bounds.
  EXPECT_EQ(**sorted_numbers_of_value(n(7)), (std::vector<double>{7}));
  EXPECT_EQ(sorted_numbers_of_value(arr({n(1), err(CellErrorKind::Na)}, 2)),
            (std::expected<SortedNumbers, CellErrorKind>(std::unexpected(CellErrorKind::Na))));
  for (std::size_t i = 0; i < kSortedCacheMaxArrays + 3; ++i) {
    ASSERT_TRUE(sorted_numbers_of_value(arr({n(static_cast<double>(i)), n(1)}, 2)).has_value());
    EXPECT_LE(sorted_cache_size().arrays, kSortedCacheMaxArrays);
  }
  const CellValue huge = arr(std::vector<CellValue>(kSortedCacheMaxNumbers + 1, n(1)), 1);
  ASSERT_TRUE(sorted_numbers_of_value(huge).has_value());
  EXPECT_LE(sorted_cache_size().array_elements, kSortedCacheMaxNumbers);
  sorted_cache_clear();
  EXPECT_EQ(sorted_cache_size().arrays, 0u);
  EXPECT_EQ(sorted_cache_size().array_elements, 0u);
}

TEST(PairedSummary, AgreesWithTheCollectedPairs) {
  struct Case {
    const char* what;
    CellValue a;
    CellValue b;
  };
  const Case cases[] = {
      {"texts and lengths", arr({n(1), n(2), n(3), n(9)}, 4), arr({n(4), t("x"), n(6)}, 3)},
      {"error with a message is dropped", arr({n(1), n(5), n(2)}, 3),
       arr({n(2), CellValue::error(CellErrorKind::Na, "m"), n(7)}, 3)},
      {"first argument's error first", arr({n(1), err(CellErrorKind::Num)}, 2), arr({n(1), err(CellErrorKind::Ref)}, 2)},
      {"no pairs", t("a"), n(1)},
      {"large offset", arr({n(1e9 + 1), n(1e9 + 2), n(1e9 + 4)}, 3), arr({n(-3), n(0.5), n(2)}, 3)},
  };
  for (const Case& c : cases) {
    auto pairs = paired_numbers(c.a, c.b);
    auto summary = paired_summary(c.a, c.b);
    ASSERT_EQ(pairs.has_value(), summary.has_value()) << c.what;
    if (!pairs) {
      EXPECT_EQ(pairs.error(), summary.error()) << c.what;
      continue;
    }
    const std::size_t count = pairs->first.size();
    ASSERT_EQ(summary->n, count) << c.what;
    if (count == 0) continue;
    const PairedMoments& m = summary->moments;
    const SquaredDeviations a = sum_squared_deviations(pairs->first);
    const SquaredDeviations b = sum_squared_deviations(pairs->second);
    double products = 0;
    for (std::size_t i = 0; i < count; ++i)
      products += (pairs->first[i] - a.mean) * (pairs->second[i] - b.mean);
    EXPECT_DOUBLE_EQ(m.first.value(), a.mean) << c.what;
    EXPECT_DOUBLE_EQ(m.second.value(), b.mean) << c.what;
    EXPECT_NEAR(m.ss_first, a.sum, 1e-12 * (1 + a.sum)) << c.what;
    EXPECT_NEAR(m.ss_second, b.sum, 1e-12 * (1 + b.sum)) << c.what;
    EXPECT_NEAR(m.products, products, 1e-9) << c.what;
  }
}

TEST(Percentiles, InclusiveAndExclusive) {
  const std::vector<double> s = {1, 2, 3, 4};
  struct Case {
    double p;
    double inc;
    std::optional<double> exc;
  };
  const Case cases[] = {
      {0.0, 1, std::nullopt}, {0.1, 1.3, std::nullopt}, {0.2, 1.6, 1},   {0.5, 2.5, 2.5},
      {0.8, 3.4, 4},          {0.9, 3.7, std::nullopt}, {1.0, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(percentile_inc_sorted(s, c.p), c.inc) << c.p;
    std::optional<double> exc = percentile_exc_sorted(s, c.p);
    ASSERT_EQ(exc.has_value(), c.exc.has_value()) << c.p;
    if (exc) {
      EXPECT_DOUBLE_EQ(*exc, *c.exc) << c.p;
    }
  }
  const std::vector<double> one = {7};
  EXPECT_EQ(percentile_inc_sorted(one, 0.3), 7);
  EXPECT_EQ(percentile_exc_sorted(one, 0.5), 7);
  // Outside the callers' contract the answers stay defined.
  EXPECT_TRUE(std::isnan(percentile_inc_sorted({}, 0.5)));
  EXPECT_TRUE(std::isnan(percentile_inc_sorted(s, 1.5)));
  EXPECT_TRUE(std::isnan(percentile_inc_sorted(s, std::nan(""))));
  EXPECT_FALSE(percentile_exc_sorted({}, 0.5).has_value());
  EXPECT_FALSE(percentile_exc_sorted(s, std::nan("")).has_value());
}

TEST(SumSquaredDeviations, MeanAndSum) {
  const std::vector<double> x = {2, 4, 4, 4, 5, 5, 7, 9};
  SquaredDeviations d = sum_squared_deviations(x);
  EXPECT_EQ(d.mean, 5);
  EXPECT_EQ(d.sum, 32);
  const std::vector<double> one = {3};
  EXPECT_EQ(sum_squared_deviations(one).sum, 0);
}

TEST(FiniteNumberResult, Rule) {
  EXPECT_EQ(finite_number_result(1.5), n(1.5));
  CellValue zero = finite_number_result(-0.0);
  ASSERT_TRUE(zero.is_number());
  EXPECT_FALSE(std::signbit(zero.as_number()));
  for (double bad : {kInf, -kInf, std::nan("")}) {
    CellValue v = finite_number_result(bad);
    ASSERT_TRUE(v.is_error());
    EXPECT_EQ(v.error_kind(), CellErrorKind::Num);
    EXPECT_FALSE(v.has_error_message());
  }
}

TEST(CoerceToBool, Cases) {
  using R = std::expected<bool, CellErrorKind>;
  struct Case {
    const char* what;
    CellValue value;
    R expected;
  };
  const Case cases[] = {
      {"zero", n(0), false},
      {"small number", n(0.0001), true},
      {"negative", n(-2), true},
      {"mixed-case true", t("tRuE"), true},
      {"false", t("FALSE"), false},
      {"leading blank", t(" true"), std::unexpected(CellErrorKind::Value)},
      {"numeric text", t("1"), std::unexpected(CellErrorKind::Value)},
      {"empty text", t(""), std::unexpected(CellErrorKind::Value)},
      {"boolean", b(true), true},
      {"checked checkbox", checkbox(true), true},
      {"unchecked checkbox", checkbox(false), false},
      {"empty", CellValue(), false},
      {"error", CellValue::error(CellErrorKind::Ref, "m"), std::unexpected(CellErrorKind::Ref)},
      {"array", arr({b(true)}, 1), std::unexpected(CellErrorKind::Value)},
      {"picture", picture(), std::unexpected(CellErrorKind::Value)},
  };
  for (const Case& c : cases) EXPECT_EQ(coerce_to_bool(c.value), c.expected) << c.what;
}

}  // namespace
}  // namespace vek::functions
