#include <gtest/gtest.h>

#include <string>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

const char* const kEmoji = "\xF0\x9F\x98\x80";          // U+1F600
const char* const kComposed = "\xC3\xA9";               // é
const char* const kDecomposed = "e\xCC\x81";            // e + combining acute

CellValue image(std::string_view source, const char* alt) {
  types::CellImage img{types::SharedText(source)};
  if (alt != nullptr) img.alt_text = types::SharedText(alt);
  return CellValue::image(std::move(img));
}

TEST(CharacterFunctions, LengthsCountCharacters) {
  expect_calls({
      {"emoji", call("LEN", {T(kEmoji)}), N(1)},
      {"LENB counts the same", call("LENB", {T(std::string(kEmoji) + kComposed)}), N(2)},
      {"composed é", call("LEN", {T(kComposed)}), N(1)},
      {"decomposed é", call("LEN", {T(kDecomposed)}), N(2)},
      {"number", call("LEN", {N(12345)}), N(5)},
      {"TRUE", call("LEN", {B(true)}), N(4)},
      {"empty value", call("LEN", {Empty()}), N(0)},
      {"image with empty alternative text", call("LEN", {image("src", "")}), N(0)},
      {"error whole", call("LEN", {E(K::Na, "m")}), E(K::Na, "m")},
      {"lifted", call("LEN", {row({T("ab"), T(kEmoji)})}), row({N(2), N(1)})},
  });
}

TEST(CharacterFunctions, LeftRightMid) {
  expect_calls({
      {"LEFT default 1", call("LEFT", {T("abc")}), T("a")},
      {"LEFTB default 1", call("LEFTB", {T("abc")}), T("a")},
      {"LEFT 0", call("LEFT", {T("abc"), N(0)}), T("")},
      {"LEFT past the end", call("LEFT", {T("abc"), N(10)}), T("abc")},
      {"LEFT truncates", call("LEFT", {T("abc"), N(1.9)}), T("a")},
      {"LEFT -1", call("LEFT", {T("abc"), N(-1)}), E(K::Value, "LEFT: num_chars must be >= 0, got -1")},
      {"LEFTB words like LEFT", call("LEFTB", {T("abc"), N(-0.5)}), E(K::Value, "LEFT: num_chars must be >= 0, got -0.5")},
      {"LEFT numeric text", call("LEFT", {T("abc"), T("2")}), T("ab")},
      {"LEFT padded numeric text", call("LEFT", {T("abc"), T(" 2 ")}), T("ab")},
      {"LEFT non-numeric text", call("LEFT", {T("abc"), T("x")}), E(K::Value)},
      {"LEFT TRUE", call("LEFT", {T("abc"), B(true)}), T("a")},
      {"LEFT keeps characters whole", call("LEFT", {T(std::string(kEmoji) + "x"), N(1)}), T(kEmoji)},
      {"LEFT first error", call("LEFT", {E(K::Ref, "a"), E(K::Na, "b")}), E(K::Ref, "a")},
      {"LEFT huge count", call("LEFT", {T("abc"), N(1e30)}), T("abc")},
      {"RIGHT 2", call("RIGHT", {T("abcd"), N(2)}), T("cd")},
      {"RIGHT past the start", call("RIGHT", {T("abc"), N(5)}), T("abc")},
      {"RIGHT of characters", call("RIGHT", {T(std::string("x") + kDecomposed), N(1)}), T("\xCC\x81")},
      {"RIGHTB -2", call("RIGHTB", {T("abc"), N(-2)}), E(K::Value, "RIGHT: num_chars must be >= 0, got -2")},
      {"MID", call("MID", {T("abcdef"), N(3), N(2)}), T("cd")},
      {"MID past the end", call("MID", {T("abc"), N(5), N(2)}), T("")},
      {"MID without wrap-around", call("MID", {T("abc"), N(2), N(1e20)}), T("bc")},
      {"MID start 0", call("MID", {T("abc"), N(0), N(1)}), E(K::Value, "MID: start_num must be >= 1, got 0")},
      {"MID start 0.5", call("MID", {T("abc"), N(0.5), N(1)}), E(K::Value, "MID: start_num must be >= 1, got 0.5")},
      {"MID start FALSE", call("MID", {T("abc"), B(false), N(1)}), E(K::Value, "MID: start_num must be >= 1, got 0")},
      {"MID empty start", call("MID", {T("abc"), Empty(), N(1)}), E(K::Value, "MID: start_num must be >= 1, got 0")},
      {"MID negative count", call("MID", {T("abc"), N(1), N(-1e20)}),
       E(K::Value, "MID: num_chars must be >= 0, got -100000000000000000000")},
      {"MIDB as MID", call("MIDB", {T(std::string(kEmoji) + kEmoji + "z"), N(2), N(2)}), T(std::string(kEmoji) + "z")},
      {"MID lifted over starts", call("MID", {T("abc"), row({N(1), N(3)}), N(1)}), row({T("a"), T("c")})},
  });
}

TEST(CharacterFunctions, ExactAndT) {
  expect_calls({
      {"case counts", call("EXACT", {T("a"), T("A")}), B(false)},
      {"empty value and empty text", call("EXACT", {Empty(), T("")}), B(true)},
      {"number and its text", call("EXACT", {N(1), T("1")}), B(true)},
      {"TRUE and its text", call("EXACT", {B(true), T("TRUE")}), B(true)},
      {"no normalisation", call("EXACT", {T(kComposed), T(kDecomposed)}), B(false)},
      {"T of a number", call("T", {N(5)}), T("")},
      {"T of a text", call("T", {T("x")}), T("x")},
      {"T of #N/A keeps its message", call("T", {E(K::Na, "m")}), E(K::Na, "m")},
      {"T of a checkbox", call("T", {box(true)}), T("")},
  });
}

TEST(CharacterFunctions, Rept) {
  const CellValue long_ok = call("REPT", {T("abc"), N(10922)});
  ASSERT_TRUE(long_ok.is_text());
  EXPECT_EQ(long_ok.text().size(), 32766u);
  const CellValue x32767 = call("REPT", {T("x"), N(32767)});
  ASSERT_TRUE(x32767.is_text());
  EXPECT_EQ(x32767.text().size(), 32767u);
  expect_calls({
      {"three times", call("REPT", {T("ab"), N(3)}), T("ababab")},
      {"past the limit", call("REPT", {T("abc"), N(10923)}),
       E(K::Value, "REPT: result would exceed 32767 character limit (3 x 10923)")},
      {"limit counts characters", call("REPT", {T(kEmoji), N(32768)}),
       E(K::Value, "REPT: result would exceed 32767 character limit (1 x 32768)")},
      {"the empty text any number of times", call("REPT", {T(""), N(1e30)}), T("")},
      {"zero times", call("REPT", {T("ab"), N(0)}), T("")},
      {"a product beyond 64 bits", call("REPT", {T("ab"), N(9223372036854775808.0)}),
       E(K::Value, "REPT: result would exceed 32767 character limit (2 x 9223372036854775808)")},
      {"counts saturate", call("REPT", {T("ab"), N(1e30)}),
       E(K::Value, "REPT: result would exceed 32767 character limit (2 x 18446744073709551615)")},
      {"negative", call("REPT", {T("ab"), N(-1)}), E(K::Value, "REPT: number_times must be >= 0, got -1")},
  });
}

TEST(CharacterFunctions, Codes) {
  expect_calls({
      {"CHAR(65)", call("CHAR", {N(65)}), T("A")},
      {"CHAR(65.9)", call("CHAR", {N(65.9)}), T("A")},
      {"CHAR(0)", call("CHAR", {N(0)}), E(K::Value, "CHAR: code 0 out of range, must be 1-255")},
      {"CHAR(-5)", call("CHAR", {N(-5)}), E(K::Value, "CHAR: code 0 out of range, must be 1-255")},
      {"CHAR(256)", call("CHAR", {N(256)}), E(K::Value, "CHAR: code 256 out of range, must be 1-255")},
      {"CHAR(1e12)", call("CHAR", {N(1e12)}), E(K::Value, "CHAR: code 4294967295 out of range, must be 1-255")},
      {"CHAR of text 65", call("CHAR", {T("65")}), T("A")},
      {"CHAR(TRUE)", call("CHAR", {B(true)}), T("\x01")},
      {"CHAR(128)", call("CHAR", {N(128)}), T("\xC3\x84")},
      {"CHAR(202)", call("CHAR", {N(202)}), T("\xC2\xA0")},
      {"CHAR(219)", call("CHAR", {N(219)}), T("\xE2\x82\xAC")},
      {"CHAR(240)", call("CHAR", {N(240)}), T("\xEF\xA3\xBF")},
      {"CHAR(255)", call("CHAR", {N(255)}), T("\xCB\x87")},
      {"CODE(ABC)", call("CODE", {T("ABC")}), N(65)},
      {"CODE(12)", call("CODE", {N(12)}), N(49)},
      {"CODE(TRUE)", call("CODE", {B(true)}), N(84)},
      {"CODE of the empty text", call("CODE", {T("")}), E(K::Value, "CODE: text must not be empty")},
      {"CODE of the empty value", call("CODE", {Empty()}), E(K::Value, "CODE: text must not be empty")},
      {"CODE(€)", call("CODE", {T("\xE2\x82\xAC")}), N(8364)},
      {"CODE does not map back", call("CODE", {call("CHAR", {N(128)})}), N(196)},
      {"UNICHAR(9731)", call("UNICHAR", {N(9731)}), T("\xE2\x98\x83")},
      {"UNICHAR(0)", call("UNICHAR", {N(0)}), E(K::Value, "UNICHAR: code 0 out of range, must be 1-1114111")},
      {"UNICHAR(1114112)", call("UNICHAR", {N(1114112)}),
       E(K::Value, "UNICHAR: code 1114112 out of range, must be 1-1114111")},
      {"UNICHAR(1114111)", call("UNICHAR", {N(1114111)}), T("\xF4\x8F\xBF\xBF")},
      {"UNICHAR(55296)", call("UNICHAR", {N(55296)}),
       E(K::Value, "UNICHAR: code 55296 is in surrogate pair range (U+D800-U+DFFF)")},
      {"UNICHAR(57343)", call("UNICHAR", {N(57343)}),
       E(K::Value, "UNICHAR: code 57343 is in surrogate pair range (U+D800-U+DFFF)")},
      {"UNICHAR(57344)", call("UNICHAR", {N(57344)}), T("\xEE\x80\x80")},
      {"UNICODE of an emoji", call("UNICODE", {T(kEmoji)}), N(128512)},
      {"UNICODE of the empty text", call("UNICODE", {T("")}), E(K::Value, "UNICODE: text must not be empty")},
      {"CHAR of an error whole", call("CHAR", {E(K::Div0, "m")}), E(K::Div0, "m")},
      {"CHAR of an image", call("CHAR", {image("a", nullptr)}), E(K::Value)},
  });
}

}  // namespace
}  // namespace vek::functions::testing
