#include <gtest/gtest.h>

#include <string>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

TEST(NumberText, Text) {
  expect_calls({
      {"grouping", call("TEXT", {N(1234.567), T("#,##0.00")}), T("1,234.57")},
      {"negative with a date code", call("TEXT", {N(-1), T("yyyy-mm-dd")}),
       E(K::Value, "TEXT: negative number -1 cannot be formatted with date/time format code")},
      {"negative fraction with a time code", call("TEXT", {N(-0.5), T("h:mm")}),
       E(K::Value, "TEXT: negative number -0.5 cannot be formatted with date/time format code")},
      {"negative with a number code", call("TEXT", {N(-1), T("0.0")}), T("-1.0")},
      {"TRUE", call("TEXT", {B(true), T("0.00")}), T("1.00")},
      {"empty", call("TEXT", {Empty(), T("0.0")}), T("0.0")},
      {"numeric text", call("TEXT", {T("12.5"), T("0.00")}), T("12.50")},
      {"padded numeric text", call("TEXT", {T(" 12.5"), T("0.00")}), T("12.50")},
      {"date text", call("TEXT", {T("2024-01-15"), T("d mmm yyyy")}), T("15 Jan 2024")},
      {"time text", call("TEXT", {T("13:30"), T("h:mm AM/PM")}), T("1:30 PM")},
      {"other text", call("TEXT", {T("abc"), T("0.00")}), T("abc")},
      {"text not starting like a number", call("TEXT", {T("x12"), T("0")}), T("x12")},
      {"text through the text section", call("TEXT", {T("abc"), T("0;0;0;\"<\"@\">\"")}), T("<abc>")},
      {"at sign", call("TEXT", {N(5), T("@")}), T("5")},
      {"at sign keeps a text", call("TEXT", {T(" x "), T("@")}), T(" x ")},
      {"at sign of empty", call("TEXT", {Empty(), T("@")}), T("")},
      {"date", call("TEXT", {N(45306), T("yyyy-mm-dd")}), T("2024-01-15")},
      {"value error whole", call("TEXT", {E(K::Na, "m"), T("0")}), E(K::Na, "m")},
      {"format error kind only", call("TEXT", {N(1), E(K::Na, "m")}), E(K::Na)},
      {"General", call("TEXT", {N(0.5), T("General")}), T("0.5")},
  });
}

TEST(NumberText, FixedAndDollar) {
  expect_calls({
      {"default", call("FIXED", {N(1234.567)}), T("1,234.57")},
      {"no commas", call("FIXED", {N(1234.567), N(1), B(true)}), T("1234.6")},
      {"negative decimals", call("FIXED", {N(1234.567), N(-2)}), T("1,200")},
      {"decimal correction", call("FIXED", {N(1.005), N(2)}), T("1.01")},
      {"half up", call("FIXED", {N(2.5), N(0)}), T("3")},
      {"half away from zero", call("FIXED", {N(-2.5), N(0)}), T("-3")},
      {"negative zero keeps its sign", call("FIXED", {N(-0.001)}), T("-0.00")},
      {"large", call("FIXED", {N(1e20), N(0)}), T("100,000,000,000,000,000,000")},
      {"millions, negative", call("FIXED", {N(-1234567.891), N(1)}), T("-1,234,567.9")},
      {"many decimals", call("FIXED", {N(0.1), N(20)}), T("0.10000000000000000555")},
      {"decimals as text", call("FIXED", {N(1.25), T("1")}), T("1.3")},
      {"decimals truncated", call("FIXED", {N(1.25), N(1.9)}), T("1.3")},
      {"number text", call("FIXED", {T("1234"), N(0)}), T("1,234")},
      {"number not a number", call("FIXED", {T("x")}), E(K::Value)},
      {"error whole", call("FIXED", {E(K::Na, "m")}), E(K::Na, "m")},
      {"no_commas error whole", call("FIXED", {N(1), N(2), E(K::Div0, "d")}), E(K::Div0, "d")},
      {"no_commas word", call("FIXED", {N(1), N(2), T("yes")}), E(K::Value)},
      {"decimals 65535", call("FIXED", {N(1), N(65535), B(true)}), T("1." + std::string(65535, '0'))},
      {"decimals above 65535", call("FIXED", {N(1), N(65536)}), E(K::Value)},
      // Beyond 10^-308 the scale is zero: nothing of the number is left, as
      // at -300.
      {"decimals -300", call("FIXED", {N(1234), N(-300)}), T("0")},
      {"decimals -400", call("FIXED", {N(1234), N(-400)}), T("0")},
      {"decimals -400, negative", call("FIXED", {N(-1234), N(-400)}), T("-0")},
      {"dollar decimals -400", call("DOLLAR", {N(-1234), N(-400)}), T("$0")},
      {"dollar", call("DOLLAR", {N(1234.567)}), T("$1,234.57")},
      {"dollar negative", call("DOLLAR", {N(-1234.567)}), T("($1,234.57)")},
      {"dollar half", call("DOLLAR", {N(0.5), N(0)}), T("$1")},
      {"dollar negative zero", call("DOLLAR", {N(-0.001)}), T("$0.00")},
      {"dollar thousands", call("DOLLAR", {N(1234567), N(-3)}), T("$1,235,000")},
      {"dollar decimals above 65535", call("DOLLAR", {N(1), N(1e9)}), E(K::Value)},
  });
}

TEST(NumberText, ValueAndNumbervalue) {
  expect_calls({
      {"currency", call("VALUE", {T("$1,234.50")}), N(1234.5)},
      {"parentheses", call("VALUE", {T("(100)")}), N(-100)},
      {"percent", call("VALUE", {T("50%")}), N(0.5)},
      {"negative percent", call("VALUE", {T("(5%)")}), N(-0.05)},
      {"euro", call("VALUE", {T("\xE2\x82\xAC" "12")}), N(12)},
      {"empty text", call("VALUE", {T("")}), E(K::Value, "VALUE: cannot convert empty string to a number")},
      {"blank text", call("VALUE", {T("  ")}), E(K::Value, "VALUE: cannot convert empty string to a number")},
      {"word", call("VALUE", {T(" abc ")}), E(K::Value, "VALUE: cannot convert 'abc' to a number")},
      {"TRUE", call("VALUE", {B(true)}), N(1)},
      {"number", call("VALUE", {N(2.5)}), N(2.5)},
      {"empty", call("VALUE", {Empty()}), E(K::Value, "VALUE: argument must be text")},
      {"checkbox", call("VALUE", {box(true)}), E(K::Value, "VALUE: argument must be text")},
      {"error whole", call("VALUE", {E(K::Na, "m")}), E(K::Na, "m")},
      {"date", call("VALUE", {T("2024-01-15")}), N(45306)},
      {"time", call("VALUE", {T("12:00")}), N(0.5)},
      {"infinity", call("VALUE", {T("inf")}), E(K::Num)},
      {"beyond the double range", call("VALUE", {T("1e400")}), E(K::Num)},
      {"negative zero", call("VALUE", {T("-0")}), N(0)},
      {"separators", call("NUMBERVALUE", {T("1.234,5"), T(","), T(".")}), N(1234.5)},
      {"trailing percent", call("NUMBERVALUE", {T("2.5%")}), N(0.025)},
      {"blank", call("NUMBERVALUE", {T(" ")}), N(0)},
      {"blanks and euro", call("NUMBERVALUE", {T("1 000 \xE2\x82\xAC")}), N(1000)},
      {"no parentheses", call("NUMBERVALUE", {T("(5)")}), E(K::Value, "NUMBERVALUE: cannot convert '(5)' to a number")},
      {"group removed first", call("NUMBERVALUE", {T("1.5"), T("."), T(".")}), N(15)},
      {"long group separator", call("NUMBERVALUE", {T("1ab000"), T("."), T("ab")}), N(1000)},
      {"nan", call("NUMBERVALUE", {T("nan")}), E(K::Num)},
      {"error in a separator whole", call("NUMBERVALUE", {T("1"), E(K::Na, "m")}), E(K::Na, "m")},
  });
}

TEST(NumberText, ToFunctions) {
  expect_calls({
      {"TO_TEXT of a number", call("TO_TEXT", {N(1.5)}), T("1.5")},
      {"TO_TEXT of TRUE", call("TO_TEXT", {B(true)}), B(true)},
      {"TO_TEXT of an error", call("TO_TEXT", {E(K::Na, "m")}), E(K::Na, "m")},
      {"TO_PERCENT", call("TO_PERCENT", {N(0.25)}), N(0.25)},
      {"TO_DATE of a text", call("TO_DATE", {T("x")}), T("x")},
      {"TO_DOLLARS", call("TO_DOLLARS", {N(3)}), N(3)},
      {"TO_PURE_NUMBER of empty", call("TO_PURE_NUMBER", {Empty()}), Empty()},
  });
}

}  // namespace
}  // namespace vek::functions::testing
