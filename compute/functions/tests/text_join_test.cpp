#include <gtest/gtest.h>

#include <string>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

TEST(TextJoin, ConcatAndConcatenate) {
  const std::string half(20000, 'x');
  expect_calls({
      {"kinds", call("CONCAT", {T("a"), N(1), B(true)}), T("a1TRUE")},
      {"array row by row", call("CONCAT", {grid({{T("a"), T("b")}, {T("c"), T("d")}})}), T("abcd")},
      {"empty contributes nothing", call("CONCAT", {T("a"), Empty(), T("b")}), T("ab")},
      {"error kind only", call("CONCAT", {T("a"), E(K::Na, "m")}), E(K::Na)},
      {"error inside an array", call("CONCAT", {row({T("a"), E(K::Div0, "m")})}), E(K::Div0)},
      {"limit", call("CONCAT", {T(half), T(half)}), E(K::Value, "CONCAT: result exceeds 32767 character limit")},
      {"limit before a later error", call("CONCAT", {T(half + half), E(K::Na)}),
       E(K::Value, "CONCAT: result exceeds 32767 character limit")},
      {"exactly the limit", call("CONCAT", {T(std::string(32767, 'y'))}), T(std::string(32767, 'y'))},
      {"CONCATENATE keeps the message", call("CONCATENATE", {T("a"), E(K::Na, "m")}), E(K::Na, "m")},
      {"CONCATENATE lifts", call("CONCATENATE", {col({T("a"), N(2), Empty()}), T("x")}),
       col({T("ax"), T("2x"), T("x")})},
      {"CONCAT joins the same column", call("CONCAT", {col({T("a"), N(2), Empty()}), T("x")}), T("a2x")},
      {"CONCATENATE has no limit", call("CONCATENATE", {T(half), T(half)}), T(half + half)},
  });
}

TEST(TextJoin, Join) {
  const std::string limit = "JOIN: result exceeds 32767 character limit";
  expect_calls({
      {"plain", call("JOIN", {T("-"), T("a"), T("b"), T("c")}), T("a-b-c")},
      {"column", call("JOIN", {T("-"), col({T("a"), T("b")}), T("c")}), T("a-b-c")},
      {"empty is a piece", call("JOIN", {T("-"), T("a"), Empty(), T("b")}), T("a--b")},
      {"2 by 2", call("JOIN", {T("-"), grid({{T("a"), T("b")}, {T("c"), T("d")}})}),
       E(K::Value, "JOIN: value arrays must be one-dimensional")},
      {"array delimiter, even beside an error", call("JOIN", {row({T("-"), E(K::Na)}), T("a")}),
       E(K::Value, "JOIN: delimiter must be scalar")},
      {"delimiter error whole", call("JOIN", {E(K::Ref, "r"), T("a")}), E(K::Ref, "r")},
      {"error argument whole", call("JOIN", {T("-"), T("a"), E(K::Na, "m")}), E(K::Na, "m")},
      {"error element kind only", call("JOIN", {T("-"), col({T("a"), E(K::Na, "m")})}), E(K::Na)},
      {"exactly the limit", call("JOIN", {T("-"), T(std::string(32765, 'a')), T("b")}),
       T(std::string(32765, 'a') + "-b")},
      {"one past the limit", call("JOIN", {T("-"), T(std::string(32766, 'a')), T("b")}), E(K::Value, limit)},
      // Building stops at the limit; the values after it are still looked at
      // for their errors.
      {"error after the limit still wins", call("JOIN", {T("-"), T(std::string(40000, 'a')), E(K::Na, "m")}),
       E(K::Na, "m")},
      {"2 by 2 after the limit still wins",
       call("JOIN", {T("-"), T(std::string(40000, 'a')), grid({{T("a"), T("b")}, {T("c"), T("d")}})}),
       E(K::Value, "JOIN: value arrays must be one-dimensional")},
  });
}

TEST(TextJoin, Textjoin) {
  const std::string limit = "TEXTJOIN: result exceeds 32767 character limit";
  expect_calls({
      {"ignore empty texts", call("TEXTJOIN", {T(","), B(true), T("a"), T(""), T("b")}), T("a,b")},
      {"keep empty texts", call("TEXTJOIN", {T(","), B(false), T("a"), T(""), T("b")}), T("a,,b")},
      {"ignore empty values", call("TEXTJOIN", {T(","), B(true), row({T("a"), Empty(), T("b")})}), T("a,b")},
      {"keep empty values", call("TEXTJOIN", {T(","), B(false), row({T("a"), Empty(), T("b")})}), T("a,,b")},
      {"ignore_empty a word", call("TEXTJOIN", {T(","), T("yes"), T("a")}), E(K::Value)},
      {"ignore_empty text true", call("TEXTJOIN", {T(","), T("true"), T("a"), T("")}), T("a")},
      {"ignore_empty empty is FALSE", call("TEXTJOIN", {T(","), Empty(), T("a"), T("")}), T("a,")},
      {"array delimiter", call("TEXTJOIN", {row({T(","), T(";")}), B(true), T("a"), T("b")}), E(K::Value)},
      {"error kind only", call("TEXTJOIN", {T(","), B(true), T("a"), E(K::Div0, "d")}), E(K::Div0)},
      {"delimiter error whole", call("TEXTJOIN", {E(K::Ref, "r"), E(K::Na, "n"), T("a")}), E(K::Ref, "r")},
      {"ignore_empty error whole", call("TEXTJOIN", {T(","), E(K::Na, "n"), T("a")}), E(K::Na, "n")},
      {"nothing left", call("TEXTJOIN", {T(","), B(true), T(""), Empty(), row({Empty(), T("")})}), T("")},
      {"numbers", call("TEXTJOIN", {N(0), B(false), N(1), N(2)}), T("102")},
      {"long delimiter stops at the limit",
       call("TEXTJOIN", {T(std::string(1000, '-')), B(false), row(std::vector<CellValue>(100, T("a")))}),
       E(K::Value, limit)},
      {"error after the limit still wins",
       call("TEXTJOIN", {T(std::string(1000, '-')), B(false), row(std::vector<CellValue>(100, T("a"))), E(K::Na)}),
       E(K::Na)},
  });
}

// A long delimiter over a large column would build tens of gigabytes if the
// limit were measured on the finished text.
TEST(TextJoin, LimitStopsTheBuildingEarly) {
  const CellValue many = col(std::vector<CellValue>(1000000, T("")));
  const CellValue delimiter = T(std::string(32767, '-'));
  expect_calls({
      {"JOIN", call("JOIN", {delimiter, many}), E(K::Value, "JOIN: result exceeds 32767 character limit")},
      {"TEXTJOIN", call("TEXTJOIN", {delimiter, B(false), many}),
       E(K::Value, "TEXTJOIN: result exceeds 32767 character limit")},
  });
}

}  // namespace
}  // namespace vek::functions::testing
