#include <gtest/gtest.h>

#include <string>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

const std::string kEmoji = "\xF0\x9F\x98\x80";     // U+1F600
const std::string kDottedI = "\xC4\xB0";           // İ, lower-cases to two characters
const std::string kOdos = "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3";  // ΟΔΟΣ
const std::string kCapitalSigma = "\xCE\xA3";
const std::string kFinalSigma = "\xCF\x82";
const std::string kSharpS = "\xC3\x9F";             // ß

TEST(FindSearch, Find) {
  expect_calls({
      {"first", call("FIND", {T("b"), T("abcb")}), N(2)},
      {"from 3", call("FIND", {T("b"), T("abcb"), N(3)}), N(4)},
      {"case counts", call("FIND", {T("B"), T("abc")}), E(K::Value, "FIND: 'B' not found in 'abc'")},
      {"start past the match names the whole text", call("FIND", {T("c"), T("abc"), N(4)}),
       E(K::Value, "FIND: 'c' not found in 'abc'")},
      {"empty find", call("FIND", {T(""), T("abc")}), N(1)},
      {"empty find from 4", call("FIND", {T(""), T("abc"), N(4)}), N(4)},
      {"empty find past the end", call("FIND", {T(""), T("abc"), N(10)}), N(10)},
      {"empty in empty", call("FIND", {T(""), T("")}), N(1)},
      {"start 0", call("FIND", {T("b"), T("abc"), N(0)}), E(K::Value, "FIND: start_num must be >= 1, got 0")},
      {"start FALSE", call("FIND", {T("b"), T("abc"), B(false)}), E(K::Value, "FIND: start_num must be >= 1, got 0")},
      {"start truncated", call("FIND", {T("a"), T("abc"), N(1.9)}), N(1)},
      {"start numeric text", call("FIND", {T("c"), T("abc"), T("2")}), N(3)},
      {"start not a number", call("FIND", {T("c"), T("abc"), T("x")}), E(K::Value)},
      {"number as find text", call("FIND", {N(1), T("a1")}), N(2)},
      {"characters, not bytes", call("FIND", {T(kEmoji), T("a" + kEmoji + "b")}), N(2)},
      {"after a wide character", call("FIND", {T("b"), T(kEmoji + kEmoji + "b"), N(2)}), N(3)},
      {"FINDB counts characters too", call("FINDB", {T("b"), T(kEmoji + "b")}), N(2)},
      {"errors of the texts first", call("FIND", {T("a"), E(K::Ref, "r"), E(K::Na, "n")}), E(K::Ref, "r")},
      {"start's error whole", call("FIND", {T("a"), T("a"), E(K::Na, "n")}), E(K::Na, "n")},
      {"lifted over the texts", call("FIND", {T("b"), col({T("ab"), T("b"), T("x")})}),
       col({N(2), N(1), E(K::Value, "FIND: 'b' not found in 'x'")})},
  });
}

TEST(FindSearch, Search) {
  expect_calls({
      {"ignores case", call("SEARCH", {T("B"), T("abc")}), N(2)},
      {"message shows the lower-cased find", call("SEARCH", {T("X"), T("aBc")}),
       E(K::Value, "SEARCH: 'x' not found in 'aBc'")},
      {"question mark", call("SEARCH", {T("b?d"), T("abcde")}), N(2)},
      {"star", call("SEARCH", {T("c*"), T("abcde")}), N(3)},
      {"star alone", call("SEARCH", {T("*"), T("abc")}), N(1)},
      {"escaped star", call("SEARCH", {T("~*"), T("a*b")}), N(2)},
      {"lone tilde is plain", call("SEARCH", {T("~"), T("a~b")}), N(2)},
      {"wildcard from a start", call("SEARCH", {T("?c"), T("abcabc"), N(4)}), N(5)},
      {"wildcard not found", call("SEARCH", {T("a?z"), T("abc")}), E(K::Value, "SEARCH: 'a?z' not found in 'abc'")},
      {"start 0", call("SEARCH", {T("a"), T("abc"), N(0)}), E(K::Value, "SEARCH: start_num must be >= 1, got 0")},
      {"SEARCHB as SEARCH", call("SEARCHB", {T("C"), T("abc")}), N(3)},
      {"empty find past the end", call("SEARCH", {T(""), T("abc"), N(7)}), N(7)},
  });
}

// SEARCH counts the characters of the lower-cased text, whose length can
// differ from the given one; FIND counts the given characters.
TEST(FindSearch, SearchOnLowerCasedTexts) {
  expect_calls({
      {"dotted I is two characters lower-cased", call("SEARCH", {T("x"), T(kDottedI + "x")}), N(3)},
      {"FIND counts it as one", call("FIND", {T("x"), T(kDottedI + "x")}), N(2)},
      {"its combining dot can be found", call("SEARCH", {T("\xCC\x87"), T(kDottedI)}), N(2)},
      {"wildcard over it", call("SEARCH", {T("?x"), T(kDottedI + "x")}), N(2)},
      {"a lone capital sigma does not match a word-final one", call("SEARCH", {T(kCapitalSigma), T(kOdos)}),
       E(K::Value, "SEARCH: '\xCF\x83' not found in '" + kOdos + "'")},
      {"the final sigma does", call("SEARCH", {T(kFinalSigma), T(kOdos)}), N(4)},
      {"double s in upper case", call("SEARCH", {T("ss"), T("STRASSE")}), N(5)},
      {"sharp s is not folded", call("SEARCH", {T(kSharpS), T("STRASSE")}),
       E(K::Value, "SEARCH: '" + kSharpS + "' not found in 'STRASSE'")},
  });
}

TEST(ReplaceSubstitute, Replace) {
  expect_calls({
      {"middle", call("REPLACE", {T("abcdef"), N(2), N(3), T("X")}), T("aXef")},
      {"insert", call("REPLACE", {T("abc"), N(2), N(0), T("X")}), T("aXbc")},
      {"start past the end appends", call("REPLACE", {T("abc"), N(10), N(2), T("X")}), T("abcX")},
      {"count past the end", call("REPLACE", {T("abc"), N(1), N(10), T("X")}), T("X")},
      {"saturating end", call("REPLACE", {T("abc"), N(2), N(1e20), T("X")}), T("aX")},
      {"start 0", call("REPLACE", {T("abc"), N(0), N(1), T("X")}), E(K::Value, "REPLACE: start_num must be >= 1, got 0")},
      {"count -1", call("REPLACE", {T("abc"), N(1), N(-1), T("X")}),
       E(K::Value, "REPLACE: num_chars must be >= 0, got -1")},
      {"start truncated", call("REPLACE", {T("abc"), N(1.9), N(1), T("X")}), T("Xbc")},
      {"characters", call("REPLACE", {T(kEmoji + "b"), N(1), N(1), T("a")}), T("ab")},
      {"REPLACEB as REPLACE", call("REPLACEB", {T(kEmoji + "b"), N(1), N(1), T("a")}), T("ab")},
      {"first error of all four", call("REPLACE", {T("a"), N(1), E(K::Div0, "d"), E(K::Na)}), E(K::Div0, "d")},
      {"number as text", call("REPLACE", {N(12345), N(2), N(3), T("-")}), T("1-5")},
  });
}

TEST(ReplaceSubstitute, Substitute) {
  expect_calls({
      {"every occurrence", call("SUBSTITUTE", {T("a-b-c"), T("-"), T("+")}), T("a+b+c")},
      {"second", call("SUBSTITUTE", {T("a-b-c"), T("-"), T("+"), N(2)}), T("a-b+c")},
      {"third does not exist", call("SUBSTITUTE", {T("a-b-c"), T("-"), T("+"), N(3)}), T("a-b-c")},
      {"no overlap", call("SUBSTITUTE", {T("aaa"), T("aa"), T("x")}), T("xa")},
      {"second without overlap", call("SUBSTITUTE", {T("aaaa"), T("aa"), T("x"), N(2)}), T("aax")},
      {"case counts", call("SUBSTITUTE", {T("abc"), T("B"), T("x")}), T("abc")},
      {"empty old text", call("SUBSTITUTE", {T("abc"), T(""), T("x")}), T("abc")},
      {"empty old text ignores instance 0", call("SUBSTITUTE", {T("abc"), T(""), T("x"), N(0)}), T("abc")},
      {"empty old text ignores an error", call("SUBSTITUTE", {T("abc"), T(""), T("x"), E(K::Na)}), T("abc")},
      {"instance 0", call("SUBSTITUTE", {T("abc"), T("b"), T("x"), N(0)}),
       E(K::Value, "SUBSTITUTE: instance_num must be >= 1, got 0")},
      {"instance as text", call("SUBSTITUTE", {T("abab"), T("b"), T("x"), T("2")}), T("abax")},
      {"instance TRUE", call("SUBSTITUTE", {T("abab"), T("b"), T("x"), B(true)}), T("axab")},
      {"instance error whole", call("SUBSTITUTE", {T("abab"), T("b"), T("x"), E(K::Na, "n")}), E(K::Na, "n")},
      {"instance not a number", call("SUBSTITUTE", {T("abab"), T("b"), T("x"), T("two")}), E(K::Value)},
      {"number read as its text", call("SUBSTITUTE", {N(1.5), T("."), T(",")}), T("1,5")},
      {"removes", call("SUBSTITUTE", {T("a b c"), T(" "), T("")}), T("abc")},
      {"first error of the texts", call("SUBSTITUTE", {T("a"), E(K::Ref, "r"), E(K::Na)}), E(K::Ref, "r")},
      {"wide characters", call("SUBSTITUTE", {T(kEmoji + "a" + kEmoji), T(kEmoji), T("b")}), T("bab")},
  });
}

}  // namespace
}  // namespace vek::functions::testing
