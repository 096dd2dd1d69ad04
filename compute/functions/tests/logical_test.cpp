#include <gtest/gtest.h>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

const CellValue kNoBooleans = E(K::Value, "XOR: no valid boolean arguments provided");

TEST(LogicalFunctions, Xor) {
  expect_calls({
      {"TRUE, TRUE", call("XOR", {B(true), B(true)}), B(false)},
      {"three of four TRUE", call("XOR", {B(true), B(false), B(true), B(true)}), B(true)},
      {"numbers", call("XOR", {N(2), N(0)}), B(true)},
      {"range with TRUE, a text and an empty cell", call("XOR", {row({B(true), T("x"), Empty()})}), B(true)},
      {"the text TRUE counts for nothing", call("XOR", {T("TRUE"), B(false)}), B(false)},
      {"only texts and empty cells", call("XOR", {row({T("a"), Empty()}), T("TRUE")}), kNoBooleans},
      {"empty array", call("XOR", {CellValue::new_array({}, 0)}), kNoBooleans},
      {"an error wins", call("XOR", {B(true), E(K::Na, "m")}), E(K::Na)},
      {"first error of the list, after a text", call("XOR", {row({T("x"), E(K::Div0)}), E(K::Na)}), E(K::Div0)},
      {"errors are scanned before reading", call("XOR", {row({row({N(1)})}), E(K::Num)}), E(K::Num)},
      {"nested array", call("XOR", {row({row({N(1)})})}), E(K::Value, "XOR: could not convert argument to boolean")},
      {"checkbox by its value", call("XOR", {box(true)}), B(true)},
  });
}

TEST(LogicalFunctions, Switch) {
  const CellValue kNoMatch = E(K::Na, "SWITCH: no matching value and no default provided");
  expect_calls({
      {"second pair", call("SWITCH", {N(2), N(1), N(10), N(2), N(20)}), N(20)},
      {"no match", call("SWITCH", {N(3), N(1), N(10), N(2), N(20)}), kNoMatch},
      {"default", call("SWITCH", {N(3), N(1), N(10), N(2), N(20), N(99)}), N(99)},
      {"within 1e-10", call("SWITCH", {N(1 + 1e-11), N(1), T("hit"), T("miss")}), T("hit")},
      {"beyond 1e-10", call("SWITCH", {N(1 + 1e-9), N(1), T("hit"), T("miss")}), T("miss")},
      {"texts fold ASCII case", call("SWITCH", {T("abc"), T("ABC"), N(1)}), N(1)},
      {"non-ASCII case does not fold", call("SWITCH", {T("\xC3\xA4"), T("\xC3\x84"), N(1)}), kNoMatch},
      {"text 1 is not the number 1", call("SWITCH", {T("1"), N(1), N(10)}), kNoMatch},
      {"number 1 is not TRUE", call("SWITCH", {N(1), B(true), N(10), N(0)}), N(0)},
      {"booleans", call("SWITCH", {B(true), N(1), N(10), B(true), N(20)}), N(20)},
      {"empty matches empty", call("SWITCH", {Empty(), N(0), N(1), Empty(), N(2)}), N(2)},
      {"error expression reduced", call("SWITCH", {E(K::Ref, "m"), N(1), N(2)}), E(K::Ref)},
      {"error result returned whole", call("SWITCH", {N(1), N(1), E(K::Div0, "kept")}), E(K::Div0, "kept")},
      {"checkbox expression matches nothing", call("SWITCH", {box(true), B(true), N(1)}), kNoMatch},
      {"array expression lifted", call("SWITCH", {row({N(1), N(2)}), N(1), N(10), N(2), N(20)}), row({N(10), N(20)})},
      {"array result returned whole", call("SWITCH", {N(1), N(1), row({N(5), N(6)})}), row({N(5), N(6)})},
  });
}

}  // namespace
}  // namespace vek::functions::testing
