#include "vek/functions/criteria_aggregates.hpp"

#include <gtest/gtest.h>

#include "function_test_support.hpp"
#include "vek/functions/criteria_caches.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

// The body alone, without the call path's checks.
CellValue body(std::string_view name, std::vector<CellValue> args) {
  return FunctionRegistry::global().lookup(name)->eval(args);
}

TEST(CriteriaAggregates, PlainEqualityTest) {
  struct Case {
    CellValue criterion;
    bool plain;
  };
  const Case cases[] = {
      {N(5), true},          {B(true), true},           {E(K::Na), true},        {Empty(), true},
      {T("apple"), true},    {T(" 5 "), true},          {T("a~*b"), true},       {T("a~?"), true},
      {T(">5"), false},      {T("  <>x"), false},       {T("=a"), false},        {T("a*"), false},
      {T("a?c"), false},     {T("~~*"), false},         {T("TRUE"), false},      {T(" false "), false},
      {T("truth"), true},    {row({T(">1"), N(2)}), false},                      {CellValue::new_array({}, 0), true},
      {row({row({T("x*")})}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(criterion_is_plain_equality(c.criterion), c.plain) << c.criterion;
}

TEST(CriteriaAggregates, IfFamily) {
  const CellValue range = col({N(1), N(2), N(3), N(4)});
  const CellValue sums = col({N(10), N(20), N(30), N(40)});
  const CellValue shorter = col({N(10), N(20)});
  const CellValue longer = col({N(10), N(20), N(30), N(40), N(50)});
  const CellValue with_na = col({N(10), E(K::Na, "m"), N(30), N(40)});
  expect_calls({
      {"SUMIF with a sum range", call("SUMIF", {range, T(">2"), sums}), N(70)},
      {"SUMIF over the range itself", call("SUMIF", {range, T("<=2")}), N(3)},
      {"SUMIF equality", call("SUMIF", {range, N(3), sums}), N(30)},
      {"a shorter sum range never counts beyond its end", call("SUMIF", {range, T(">1"), shorter}), N(20)},
      {"equality route, shorter sum range", call("SUMIF", {range, N(4), shorter}), N(0)},
      {"a longer sum range is cut", call("SUMIF", {range, T(">0"), longer}), N(100)},
      {"#N/A at a matching position, message dropped", call("SUMIF", {range, T(">1"), with_na}), E(K::Na)},
      {"#N/A at a matching position, equality route", call("SUMIF", {range, N(2), with_na}), E(K::Na)},
      {"#N/A at a non-matching position is ignored", call("SUMIF", {range, T(">2"), with_na}), N(70)},
      {"zero sum is +0", call("SUMIF", {col({N(-1), N(1)}), T("<>x")}), N(0)},
      {"overflow", call("SUMIF", {col({N(1e308), N(1e308)}), T(">0")}), E(K::Num)},
      {"an error range is the result, kind only", call("SUMIF", {E(K::Div0, "m"), N(1)}), E(K::Div0)},
      {"criteria array gives an array", call("SUMIF", {range, grid({{N(1), N(2)}, {N(3), N(4)}}), sums}),
       grid({{N(10), N(20)}, {N(30), N(40)}})},
      {"criteria array with a compiled cell", call("SUMIF", {range, row({N(1), T(">2")}), sums}), row({N(10), N(70)})},
      {"COUNTIF", call("COUNTIF", {range, T("<3")}), N(2)},
      {"COUNTIF of an error", call("COUNTIF", {col({E(K::Div0), N(1), E(K::Div0, "m")}), E(K::Div0)}), N(2)},
      {"COUNTIF of an error through the matcher", call("COUNTIF", {col({E(K::Div0), E(K::Div0, "m")}), row({E(K::Div0), T(">0")})}),
       row({N(1), N(0)})},
      {"COUNTIF of the empty text", call("COUNTIF", {col({Empty(), T(""), T("a")}), T("")}), N(2)},
      {"COUNTIF wildcard", call("COUNTIF", {col({T("apple"), T("Apricot"), T("pear")}), T("a*")}), N(2)},
      {"AVERAGEIF", call("AVERAGEIF", {range, T(">2"), sums}), N(35)},
      {"AVERAGEIF without a match, equality route", call("AVERAGEIF", {range, T("x")}),
       E(K::Div0, "AVERAGEIF: no matching values found")},
      {"AVERAGEIF without a match, matcher", call("AVERAGEIF", {range, T(">9")}),
       E(K::Div0, "AVERAGEIF/AVERAGEIFS: no numeric values in matching rows")},
      {"AVERAGEIF over texts only", call("AVERAGEIF", {col({T("a"), T("a")}), T("a")}),
       E(K::Div0, "AVERAGEIF: no matching values found")},
  });
}

TEST(CriteriaAggregates, IfsFamily) {
  const CellValue region = col({T("N"), T("S"), T("N"), T("S"), T("N")});
  const CellValue year = col({N(1), N(1), N(2), N(2), N(1)});
  const CellValue amount = col({N(10), N(20), N(30), N(40), N(50)});
  const CellValue negatives = col({N(-5), N(-2), N(7)});
  expect_calls({
      {"SUMIFS two pairs", call("SUMIFS", {amount, region, T("n"), year, N(1)}), N(60)},
      {"SUMIFS compiled and plain", call("SUMIFS", {amount, region, T("<>N"), year, T(">=1")}), N(60)},
      {"COUNTIFS two pairs", call("COUNTIFS", {region, T("S"), year, N(2)}), N(1)},
      {"COUNTIFS one pair", call("COUNTIFS", {region, T("N")}), N(3)},
      {"AVERAGEIFS", call("AVERAGEIFS", {amount, region, T("N")}), N(30)},
      {"AVERAGEIFS without a match", call("AVERAGEIFS", {amount, region, T("W")}),
       E(K::Div0, "AVERAGEIF/AVERAGEIFS: no numeric values in matching rows")},
      {"MAXIFS", call("MAXIFS", {amount, year, N(2)}), N(40)},
      {"MAXIFS without a match is 0", call("MAXIFS", {amount, year, N(9)}), N(0)},
      {"MINIFS without a match is 0", call("MINIFS", {amount, region, T("W")}), N(0)},
      {"MINIFS over negatives", call("MINIFS", {negatives, negatives, T("<0")}), N(-5)},
      {"pairing, SUMIFS", call("SUMIFS", {amount, region, T("N"), year}),
       E(K::Value, "SUMIFS: criteria arguments must come in range/criteria pairs")},
      {"pairing, COUNTIFS", call("COUNTIFS", {region, T("N"), year}),
       E(K::Value, "COUNTIFS: criteria arguments must come in range/criteria pairs")},
      {"the body checks the pairing before errors", body("MAXIFS", {E(K::Na), region, T("N"), year}),
       E(K::Value, "MAXIFS: criteria arguments must come in range/criteria pairs")},
      {"the call path answers an error at a range first", call("MAXIFS", {E(K::Na), region, T("N"), year}),
       E(K::Na)},
      {"error range, kind only", call("MINIFS", {amount, E(K::Ref, "m"), T("N")}), E(K::Ref)},
      {"an error in the summed range at a match", call("SUMIFS", {col({N(1), E(K::Num, "m")}), col({N(1), N(1)}), N(1)}),
       E(K::Num)},
      {"criteria arrays give a row",
       call("SUMIFS", {amount, year, row({T(">1"), T(">2")}), region, T("N")}), row({N(30), N(0)})},
      {"a second criteria array is read by position, empty past its end",
       call("COUNTIFS", {region, row({T("N"), T("S"), T("W")}), year, row({N(1), N(2)})}),
       row({N(2), N(1), N(0)})},
      {"criteria ranges of different sizes: only positions inside all",
       call("COUNTIFS", {region, T("<>x"), col({N(1), N(1)}), N(1)}), N(2)},
      {"a shorter value range", call("SUMIFS", {col({N(10), N(20)}), region, T("N")}), N(10)},
  });
}

TEST(CriteriaAggregates, CachedAnswersEqualFreshOnes) {
  const CellValue range = col({T("a"), T("b"), T("A"), N(1), T("1"), Empty(), T("")});
  const CellValue values = col({N(1), N(2), N(4), N(8), N(16), N(32), N(64)});
  const std::vector<CellValue> criteria = {T("a"), T("b"), N(1), T(""), T("zz"), T("a*"), T(">0")};
  std::vector<CellValue> first;
  for (const CellValue& c : criteria) first.push_back(call("SUMIF", {range, c, values}));
  for (const CellValue& c : criteria) first.push_back(call("COUNTIFS", {range, c, values, T(">1")}));
  EXPECT_NE(criteria_cache_sizes().sum_frequency, 0u);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) function_caches_clear();
    std::size_t i = 0;
    for (const CellValue& c : criteria) EXPECT_EQ(call("SUMIF", {range, c, values}), first[i++]) << c;
    for (const CellValue& c : criteria)
      EXPECT_EQ(call("COUNTIFS", {range, c, values, T(">1")}), first[i++]) << c;
  }
  EXPECT_EQ(first[0], N(5));
  EXPECT_EQ(first[3], N(96));
  // An edit between two reads: the same place, a new value.
  const CellValue edited = col({T("a"), T("b"), T("A"), N(1), T("1"), Empty(), T("a")});
  EXPECT_EQ(call("SUMIF", {edited, T("a"), values}), N(69));
  EXPECT_EQ(call("COUNTIF", {range, T("a")}), N(2));
  EXPECT_EQ(call("COUNTIF", {edited, T("a")}), N(3));
}

}  // namespace
}  // namespace vek::functions::testing
