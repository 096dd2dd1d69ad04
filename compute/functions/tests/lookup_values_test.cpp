#include <gtest/gtest.h>

#include <random>

#include "function_test_support.hpp"
#include "vek/functions/value_search.hpp"
#include "vek/types/compare_values.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

const CellValue kXmatchNotFound = E(K::Na, "XMATCH: lookup value not found");
const CellValue kLookupNotFound = E(K::Na, "LOOKUP: lookup value not found");

CellValue image(std::string_view source) { return CellValue::image({types::SharedText(source)}); }

TEST(LookupValues, XmatchModes) {
  const CellValue abc = col({T("A"), T("B"), T("C")});
  const CellValue square = grid({{N(1), N(2)}, {N(3), N(2)}});
  const CellValue runs = row({N(1), N(3), N(3), N(3), N(9)});
  expect_calls({
      {"case-insensitive", call("XMATCH", {T("b"), abc}), N(2)},
      {"15-digit rounding", call("XMATCH", {N(0.3), col({N(0.1 + 0.2)})}), N(1)},
      {"row by row", call("XMATCH", {N(2), square}), N(2)},
      {"row by row, second row", call("XMATCH", {N(3), square}), N(3)},
      {"last to first", call("XMATCH", {N(2), row({N(1), N(2), N(3), N(2)}), N(0), N(-1)}), N(4)},
      {"next larger, first visited", call("XMATCH", {N(2.5), row({N(1), N(3), N(2), N(3)}), N(1)}), N(2)},
      {"next larger, last to first", call("XMATCH", {N(2.5), row({N(1), N(3), N(2), N(3)}), N(1), N(-1)}), N(4)},
      {"a text is larger than any number", call("XMATCH", {N(5), row({N(1), T("x"), B(true)}), N(1)}), N(2)},
      {"an error is larger, linear", call("XMATCH", {N(5), row({N(1), E(K::Na)}), N(1)}), N(2)},
      {"errors left out, binary", call("XMATCH", {N(5), row({N(1), E(K::Na)}), N(1), N(2)}), kXmatchNotFound},
      {"next smaller, binary ascending", call("XMATCH", {N(4), row({N(1), N(3), N(5), N(7)}), N(-1), N(2)}), N(2)},
      {"next larger, binary descending", call("XMATCH", {N(4), row({N(7), N(5), N(3), N(1)}), N(1), N(-2)}), N(2)},
      {"exact binary misses", call("XMATCH", {N(4), row({N(1), N(3), N(5), N(7)}), N(0), N(2)}), kXmatchNotFound},
      {"exact binary finds the first of a run", call("XMATCH", {N(3), runs, N(0), N(2)}), N(2)},
      {"next larger, first of a run", call("XMATCH", {N(3), runs, N(1), N(2)}), N(2)},
      {"next smaller, last of a run", call("XMATCH", {N(3), runs, N(-1), N(2)}), N(4)},
      {"next smaller, descending, first not greater", call("XMATCH", {N(4), row({N(9), N(5), N(3), N(3)}), N(-1), N(-2)}), N(3)},
      {"next larger, descending, last not less", call("XMATCH", {N(3), row({N(9), N(5), N(3), N(3)}), N(1), N(-2)}), N(4)},
      {"wildcard", call("XMATCH", {T("a*"), row({T("xa"), T("ab")}), N(2)}), N(2)},
      {"escaped star", call("XMATCH", {T("~*"), row({T("a"), T("*")}), N(2)}), N(2)},
      {"numbers by display text", call("XMATCH", {T("1*"), row({N(12), T("1x")}), N(2)}), N(1)},
      {"wildcard compares texts", call("XMATCH", {T("12"), row({N(12)}), N(2)}), N(1)},
      {"exact compares values", call("XMATCH", {T("12"), row({N(12)})}), kXmatchNotFound},
      {"wildcard last to first", call("XMATCH", {T("?"), row({T("a"), T("bb"), T("c")}), N(2), N(-1)}), N(3)},
      {"wildcard skips errors and arrays", call("XMATCH", {T("*"), row({E(K::Na), N(1)}), N(2)}), N(2)},
      {"empty finds the first empty", call("XMATCH", {Empty(), row({N(0), T(""), Empty()})}), N(3)},
      {"an array matches only an image", call("XMATCH", {row({N(1)}), row({N(1), image("p")})}), N(2)},
      {"array in wildcard mode", call("XMATCH", {row({N(1)}), row({N(1)}), N(2)}), E(K::Value)},
      {"scalar list", call("XMATCH", {N(7), N(7)}), N(1)},
  });
}

TEST(LookupValues, XmatchArguments) {
  const CellValue list = row({N(1)});
  expect_calls({
      {"lookup error whole", call("XMATCH", {E(K::Div0, "m"), list, T("x")}), E(K::Div0, "m")},
      {"match mode 3", call("XMATCH", {N(1), list, N(3)}),
       E(K::Value, "XMATCH: invalid match_mode (3), must be 0, -1, 1, or 2")},
      {"search mode first", call("XMATCH", {N(1), list, N(3), N(0)}),
       E(K::Value, "XMATCH: invalid search_mode (0), must be 1, -1, 2, or -2")},
      {"1.9 counts as 1", call("XMATCH", {N(0.5), row({N(1), N(2)}), N(1.9)}), N(1)},
      {"-1.5 counts as -1", call("XMATCH", {N(1.5), row({N(1), N(2)}), N(-1.5)}), N(1)},
      {"saturated mode in the message", call("XMATCH", {N(1), list, N(1e10)}),
       E(K::Value, "XMATCH: invalid match_mode (2147483647), must be 0, -1, 1, or 2")},
      {"mode error without message", call("XMATCH", {N(1), list, E(K::Na, "m")}), E(K::Na)},
      {"unreadable mode", call("XMATCH", {N(1), list, T("x")}), E(K::Value)},
      {"match mode read before search mode", call("XMATCH", {N(1), list, E(K::Ref), E(K::Num)}), E(K::Ref)},
      {"mode as a date text", call("XMATCH", {N(1), list, T(" 1 ")}), N(1)},
  });
}

TEST(LookupValues, Xlookup) {
  const CellValue keys = col({N(1), N(2), N(3)});
  expect_calls({
      {"column to column", call("XLOOKUP", {N(2), keys, col({T("a"), T("b"), T("c")})}), T("b")},
      {"a row of a table", call("XLOOKUP", {N(2), keys, grid({{T("a"), T("x")}, {T("b"), T("y")}, {T("c"), T("z")}})}),
       row({T("b"), T("y")})},
      {"row to row", call("XLOOKUP", {N(2), row({N(1), N(2), N(3)}), row({T("a"), T("b"), T("c")})}), T("b")},
      {"a row of keys selects a row", call("XLOOKUP", {N(3), row({N(1), N(2), N(3)}), col({T("a"), T("b"), T("c")})}),
       T("c")},
      {"not found", call("XLOOKUP", {N(9), col({N(1), N(2)}), col({T("a"), T("b")})}),
       E(K::Na, "XLOOKUP: lookup value not found")},
      {"if_not_found", call("XLOOKUP", {N(9), col({N(1), N(2)}), col({T("a"), T("b")}), T("none")}), T("none")},
      {"if_not_found error as it is", call("XLOOKUP", {N(9), keys, keys, E(K::Div0, "m")}), E(K::Div0, "m")},
      {"return array too short", call("XLOOKUP", {N(3), keys, col({T("a"), T("b")})}),
       E(K::Ref, "return array row index (2) out of range (2)")},
      {"scalar return past index 0", call("XLOOKUP", {N(2), keys, T("v")}),
       E(K::Ref, "return value index (1) out of range for scalar value")},
      {"binary next smaller", call("XLOOKUP", {N(2.5), keys, keys, T("-"), N(-1), N(2)}), N(2)},
      {"modes named for XLOOKUP", call("XLOOKUP", {N(2), keys, keys, T("-"), N(0), N(5)}),
       E(K::Value, "XLOOKUP: invalid search_mode (5), must be 1, -1, 2, or -2")},
      {"return array not read without a match", call("XLOOKUP", {N(9), keys, E(K::Num), T("none")}), T("none")},
  });
}

// The linear and binary searches agree on sorted data; the approximate
// bisection leaves out errors scattered among the values.
TEST(LookupValues, BinarySearchesAgreeWithLinearOnSortedData) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<CellValue> values;
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) values.push_back(N(static_cast<double>(rng() % 6)));
    std::sort(values.begin(), values.end(),
              [](const CellValue& a, const CellValue& b) { return types::compare_values(a, b) < 0; });
    std::vector<CellValue> with_errors;
    for (const CellValue& v : values) {
      if (rng() % 4 == 0) with_errors.push_back(E(K::Na));
      with_errors.push_back(v);
    }
    const CellValue lookup = N(static_cast<double>(rng() % 7) - 0.5 * (rng() % 2));
    for (const MatchMode mode : {MatchMode::NextSmaller, MatchMode::NextLarger, MatchMode::Exact}) {
      const auto linear = find_match(lookup, ValueList(values), mode, SearchMode::FirstToLast);
      // The exact bisection reads errors where the order places them: above
      // every number, so only the approximate one runs over scattered errors.
      const std::vector<CellValue>& searched = mode == MatchMode::Exact ? values : with_errors;
      const auto binary = find_match(lookup, ValueList(searched), mode, SearchMode::BinaryAscending);
      ASSERT_TRUE(linear && binary);
      ASSERT_EQ(linear->has_value(), binary->has_value()) << "round " << round;
      if (*linear) {
        EXPECT_TRUE(types::compare_values(values[**linear], searched[**binary]) == 0) << "round " << round;
      }
    }
  }
}

// The linear searches of the range scan against those of the order of
// values: empty cells, texts beyond ASCII and other kinds.
TEST(LookupValues, RangeScanComparison) {
  const CellValue empty;
  struct Case {
    const char* name;
    CellValue value;
    std::vector<CellValue> items;
    MatchMode match;
    SearchMode search;
    std::optional<std::size_t> by_values;
    std::optional<std::size_t> by_scan;
  } cases[] = {
      {"0 skips an empty item", N(0), {empty, N(0)}, MatchMode::Exact, SearchMode::FirstToLast, 1, 1},
      {"empty finds the empty item", empty, {N(0), empty}, MatchMode::Exact, SearchMode::FirstToLast, 1, 1},
      {"the empty text is not an empty item", T(""), {empty, T("")}, MatchMode::Exact, SearchMode::FirstToLast,
       1, 1},
      {"ASCII letters fold", T("ABC"), {T("abc")}, MatchMode::Exact, SearchMode::FirstToLast, 0, 0},
      {"other letters do not fold on the scan", T("\xC3\x89"), {T("\xC3\xA9")}, MatchMode::Exact,
       SearchMode::FirstToLast, 0, std::nullopt},
      {"15 digits", N(0.1 + 0.2), {N(0.3)}, MatchMode::Exact, SearchMode::LastToFirst, 0, 0},
      {"next larger keeps to numbers", N(5), {N(1), T("x"), B(true)}, MatchMode::NextLarger,
       SearchMode::FirstToLast, 1, std::nullopt},
      {"next smaller keeps to numbers", N(5), {empty, N(3), N(4)}, MatchMode::NextSmaller, SearchMode::FirstToLast,
       2, 2},
      {"next smaller, last to first", N(5), {N(4), N(2), N(4)}, MatchMode::NextSmaller, SearchMode::LastToFirst, 2,
       2},
      {"empty meets empty at once", empty, {N(1), empty}, MatchMode::NextLarger, SearchMode::FirstToLast, 1, 1},
  };
  for (const Case& c : cases) {
    const auto by_values = find_match(c.value, ValueList(c.items), c.match, c.search);
    const auto by_scan = find_match(c.value, ValueList(c.items), c.match, c.search, LinearComparison::RangeScan);
    ASSERT_TRUE(by_values && by_scan) << c.name;
    EXPECT_EQ(*by_values, c.by_values) << c.name;
    EXPECT_EQ(*by_scan, c.by_scan) << c.name;
  }
}

TEST(LookupValues, Lookup) {
  expect_calls({
      {"one row: first row searched", call("LOOKUP", {N(4), row({N(1), N(3), N(5)})}), N(3)},
      {"taller than wide", call("LOOKUP", {N(4), grid({{N(1), T("a")}, {N(3), T("b")}, {N(5), T("c")}})}), T("b")},
      {"square: first row, last row's value", call("LOOKUP", {N(4), grid({{N(1), N(2)}, {N(3), N(4)}})}), N(4)},
      {"below every value", call("LOOKUP", {N(0), row({N(1), N(3), N(5)})}), kLookupNotFound},
      {"vector form", call("LOOKUP", {N(9), row({N(1), N(3), N(5)}), row({T("a"), T("b"), T("c")})}), T("c")},
      {"result vector too short", call("LOOKUP", {N(3), col({N(1), N(3)}), col({T("x")})}),
       E(K::Na, "LOOKUP: result index out of range in result_vector")},
      {"errors left out, positions kept",
       call("LOOKUP", {N(4), row({N(1), E(K::Na), N(3), N(5)}), row({T("a"), T("b"), T("c"), T("d")})}), T("c")},
      {"second argument a scalar", call("LOOKUP", {N(2), N(5)}),
       E(K::Value, "LOOKUP: second argument must be an array")},
      {"second argument an error", call("LOOKUP", {N(2), E(K::Ref, "m")}), E(K::Ref)},
      {"empty array", call("LOOKUP", {N(2), CellValue::new_array({}, 0)}), E(K::Na, "LOOKUP: lookup array is empty")},
      {"lookup error whole", call("LOOKUP", {E(K::Num, "m"), row({N(1)})}), E(K::Num, "m")},
  });
}

TEST(LookupValues, Choose) {
  expect_calls({
      {"second value", call("CHOOSE", {N(2), T("a"), T("b"), T("c")}), T("b")},
      {"truncated", call("CHOOSE", {N(2.9), T("a"), T("b")}), T("b")},
      {"TRUE is 1", call("CHOOSE", {B(true), T("a"), T("b")}), T("a")},
      {"an error value chosen as it is", call("CHOOSE", {N(1), E(K::Div0, "m")}), E(K::Div0, "m")},
      {"zero", call("CHOOSE", {N(0), T("a")}),
       E(K::Value, "CHOOSE: index_num (0) is out of range, must be between 1 and 1")},
      {"negative shows 0", call("CHOOSE", {N(-1), T("a")}),
       E(K::Value, "CHOOSE: index_num (0) is out of range, must be between 1 and 1")},
      {"past the values", call("CHOOSE", {N(3), T("a"), T("b")}),
       E(K::Value, "CHOOSE: index_num (3) is out of range, must be between 1 and 2")},
      {"index error whole", call("CHOOSE", {E(K::Na, "m"), T("a")}), E(K::Na, "m")},
      {"array index", call("CHOOSE", {row({N(1)}), T("a")}), E(K::Value)},
  });
}

TEST(LookupValues, AddressAndAreas) {
  expect_calls({
      {"absolute", call("ADDRESS", {N(2), N(3)}), T("$C$2")},
      {"abs 2", call("ADDRESS", {N(2), N(3), N(2)}), T("C$2")},
      {"abs 3", call("ADDRESS", {N(2), N(3), N(3)}), T("$C2")},
      {"abs 4", call("ADDRESS", {N(2), N(3), N(4)}), T("C2")},
      {"two letters", call("ADDRESS", {N(1), N(28)}), T("$AB$1")},
      {"last column", call("ADDRESS", {N(1), N(16384)}), T("$XFD$1")},
      {"R1C1", call("ADDRESS", {N(2), N(3), N(1), B(false)}), T("R2C3")},
      {"R1C1 relative", call("ADDRESS", {N(2), N(3), N(4), B(false)}), T("R[2]C[3]")},
      {"R1C1 abs 2", call("ADDRESS", {N(2), N(3), N(2), B(false)}), T("R2C[3]")},
      {"R1C1 abs 3", call("ADDRESS", {N(2), N(3), N(3), B(false)}), T("R[2]C3")},
      {"sheet unquoted", call("ADDRESS", {N(1), N(1), N(1), B(true), T("My Sheet")}), T("My Sheet!$A$1")},
      {"sheet R1C1", call("ADDRESS", {N(1), N(1), N(1), B(false), T("S")}), T("S!R1C1")},
      {"empty sheet", call("ADDRESS", {N(1), N(1), N(1), B(true), T("")}), T("$A$1")},
      {"row 0", call("ADDRESS", {N(0), N(1)}), E(K::Value, "ADDRESS: row_num (0) must be at least 1")},
      {"column 0.5", call("ADDRESS", {N(1), N(0.5)}), E(K::Value, "ADDRESS: column_num (0) must be at least 1")},
      {"truncated", call("ADDRESS", {N(1.9), N(2.2)}), T("$B$1")},
      {"abs 5", call("ADDRESS", {N(1), N(1), N(5)}), E(K::Value, "ADDRESS: abs_num (5) must be 1, 2, 3, or 4")},
      {"abs -2 clamps to 0", call("ADDRESS", {N(1), N(1), N(-2)}),
       E(K::Value, "ADDRESS: abs_num (0) must be 1, 2, 3, or 4")},
      {"empty abs", call("ADDRESS", {N(1), N(1), Empty()}), E(K::Value, "ADDRESS: abs_num (0) must be 1, 2, 3, or 4")},
      {"empty a1 is FALSE", call("ADDRESS", {N(1), N(1), N(1), Empty()}), T("R1C1")},
      {"row error first, whole", call("ADDRESS", {E(K::Na, "m"), E(K::Div0)}), E(K::Na, "m")},
      {"a1 error without message", call("ADDRESS", {N(1), N(1), N(1), E(K::Na, "m")}), E(K::Na)},
      {"abs range checked last", call("ADDRESS", {N(1), N(1), N(9), T("x")}), E(K::Value)},
      {"lifted", call("ADDRESS", {col({N(1), N(2)}), N(1)}), col({T("$A$1"), T("$A$2")})},
      {"AREAS of a value", call("AREAS", {N(5)}), N(1)},
      {"AREAS of an error", call("AREAS", {E(K::Ref)}), N(1)},
      {"AREAS of an array", call("AREAS", {row({N(1), N(2)})}), N(1)},
  });
}

}  // namespace
}  // namespace vek::functions::testing
