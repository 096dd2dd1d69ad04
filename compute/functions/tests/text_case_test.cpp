#include <gtest/gtest.h>

#include <string>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

TEST(TextCase, TrimAndClean) {
  expect_calls({
      {"blanks", call("TRIM", {T("  a   b  ")}), T("a b")},
      {"empty", call("TRIM", {T("")}), T("")},
      {"blanks only", call("TRIM", {T("    ")}), T("")},
      {"tab stays", call("TRIM", {T("a\tb ")}), T("a\tb")},
      {"no-break space stays", call("TRIM", {T("\xC2\xA0" "a")}), T("\xC2\xA0" "a")},
      {"number", call("TRIM", {N(5)}), T("5")},
      {"error whole", call("TRIM", {E(K::Na, "m")}), E(K::Na, "m")},
      {"controls removed", call("CLEAN", {T("a\nb\x01\x1F")}), T("ab")},
      {"DEL and C1 controls stay", call("CLEAN", {T("a\x7F\xC2\x85")}), T("a\x7F\xC2\x85")},
  });
}

TEST(TextCase, ArraysMappedInPlace) {
  expect_calls({
      {"TRIM over a 2 by 2", call("TRIM", {grid({{T(" a "), N(5)}, {E(K::Na, "m"), Empty()}})}),
       grid({{T("a"), T("5")}, {E(K::Na, "m"), T("")}})},
      {"UPPER over a row", call("UPPER", {row({T("a"), B(true)})}), row({T("A"), T("TRUE")})},
      {"nested array", call("LOWER", {row({row({T("A")}), T("B")})}), row({E(K::Value), T("b")})},
  });
}

TEST(TextCase, LowerUpperProperWithUnicode) {
  const std::string odos = "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3";  // ΟΔΟΣ
  expect_calls({
      {"accents", call("LOWER", {T("\xC3\x80" "B")}), T("\xC3\xA0" "b")},
      {"final sigma", call("LOWER", {T(odos)}), T("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82")},
      {"lone sigma", call("LOWER", {T("\xCE\xA3")}), T("\xCF\x83")},
      {"sigma ending each word", call("LOWER", {T(odos + " " + odos)}),
       T("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 \xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82")},
      {"dotted capital I to two characters", call("LOWER", {T("\xC4\xB0")}), T("i\xCC\x87")},
      {"sharp s", call("UPPER", {T("stra\xC3\x9F" "e")}), T("STRASSE")},
      {"n preceded by apostrophe", call("UPPER", {T("\xC5\x89")}), T("\xCA\xBC" "N")},
      {"TRUE", call("UPPER", {B(true)}), T("TRUE")},
      {"number", call("UPPER", {N(1.5)}), T("1.5")},
      {"words", call("PROPER", {T("hello WORLD")}), T("Hello World")},
      {"apostrophe starts a word", call("PROPER", {T("o'neil")}), T("O'Neil")},
      {"digit starts a word", call("PROPER", {T("2nd place")}), T("2Nd Place")},
      {"accented capitals", call("PROPER", {T("\xC3\x89" "COLE")}), T("\xC3\x89" "cole")},
      {"sigma always small inside a word", call("PROPER", {T(odos)}), T("\xCE\x9F\xCE\xB4\xCE\xBF\xCF\x83")},
      {"upper, not title case", call("PROPER", {T("\xC7\x86")}), T("\xC7\x84")},
      {"sharp s at a word start", call("PROPER", {T("\xC3\x9F" "a")}), T("SSa")},
      {"combining mark starts a word", call("PROPER", {T("e\xCC\x81t")}), T("E\xCC\x81T")},
  });
}

}  // namespace
}  // namespace vek::functions::testing
