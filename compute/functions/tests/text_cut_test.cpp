#include <gtest/gtest.h>

#include <string>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

const std::string kDottedI = "\xC4\xB0";  // İ: lower-cased, i and a combining dot

TEST(TextBeforeAfter, Occurrences) {
  const CellValue abc = T("a-b-c");
  expect_calls({
      {"first", call("TEXTBEFORE", {abc, T("-")}), T("a")},
      {"second", call("TEXTBEFORE", {abc, T("-"), N(2)}), T("a-b")},
      {"last", call("TEXTBEFORE", {abc, T("-"), N(-1)}), T("a-b")},
      {"after last", call("TEXTAFTER", {abc, T("-"), N(-1)}), T("c")},
      {"not found", call("TEXTAFTER", {abc, T("-"), N(3)}),
       E(K::Na, "TEXTAFTER: delimiter '-' not found in text")},
      {"not found from the end", call("TEXTBEFORE", {abc, T("-"), N(-3)}),
       E(K::Na, "TEXTBEFORE: delimiter '-' not found in text")},
      {"match_end occurrence after", call("TEXTAFTER", {abc, T("-"), N(3), N(0), N(1)}), T("")},
      {"match_end occurrence before", call("TEXTBEFORE", {abc, T("-"), N(3), N(0), N(1)}), T("a-b-c")},
      {"match_end occurrence is last", call("TEXTBEFORE", {abc, T("-"), N(-1), N(0), N(1)}), T("a-b-c")},
      {"case-insensitive", call("TEXTBEFORE", {T("aXbxc"), T("x"), N(1), N(1)}), T("a")},
      {"match_mode 0", call("TEXTBEFORE", {T("aXbxc"), T("x"), N(1), N(0)}), T("aXb")},
      {"match_mode 2 is sensitive", call("TEXTBEFORE", {T("aXbxc"), T("x"), N(1), N(2)}), T("aXb")},
      {"no overlap", call("TEXTBEFORE", {T("aaaa"), T("aa"), N(2)}), T("aa")},
      {"no third", call("TEXTBEFORE", {T("aaaa"), T("aa"), N(3)}),
       E(K::Na, "TEXTBEFORE: delimiter 'aa' not found in text")},
      {"empty delimiter", call("TEXTBEFORE", {T("abc"), T("")}),
       E(K::Value, "TEXTBEFORE: delimiter must not be empty")},
      {"empty delimiter with match_end", call("TEXTBEFORE", {T("abc"), T(""), N(1), N(0), B(true)}), T("abc")},
      {"empty delimiter with match_end after", call("TEXTAFTER", {T("abc"), T(""), N(1), N(0), B(true)}), T("")},
      {"instance 0.5", call("TEXTAFTER", {abc, T("-"), N(0.5)}), E(K::Value, "TEXTAFTER: instance_num must not be 0")},
      {"instance 1.9", call("TEXTAFTER", {abc, T("-"), N(1.9)}), T("b-c")},
      {"if_not_found", call("TEXTAFTER", {T("abc"), T("z"), N(1), N(0), N(0), N(42)}), N(42)},
      {"if_not_found error even when found", call("TEXTAFTER", {T("abc"), T("b"), N(1), N(0), N(0), E(K::Div0)}),
       E(K::Div0)},
      {"number's text", call("TEXTBEFORE", {N(12.5), T(".")}), T("12")},
      {"instance not a number", call("TEXTBEFORE", {abc, T("-"), T("x")}), E(K::Value)},
      {"error of the text first", call("TEXTBEFORE", {E(K::Ref, "r"), E(K::Na, "n")}), E(K::Ref, "r")},
      {"lifted over delimiters", call("TEXTAFTER", {abc, row({T("-"), T("b")})}), row({T("b-c"), T("-c")})},
      {"huge instance", call("TEXTAFTER", {abc, T("-"), N(1e300)}),
       E(K::Na, "TEXTAFTER: delimiter '-' not found in text")},
      {"huge negative instance", call("TEXTAFTER", {abc, T("-"), N(-1e300)}),
       E(K::Na, "TEXTAFTER: delimiter '-' not found in text")},
  });
}

// A character whose lower-case form is longer still cuts proper texts.
TEST(TextBeforeAfter, CaseInsensitiveOverLongerLowerCase) {
  expect_calls({
      {"delimiter after it", call("TEXTAFTER", {T(kDottedI + "x-y"), T("X"), N(1), N(1)}), T("-y")},
      {"before it", call("TEXTBEFORE", {T("a" + kDottedI + "b"), T("I"), N(1), N(1)}), T("a")},
      {"the dot alone cuts the whole character", call("TEXTAFTER", {T("a" + kDottedI + "b"), T("\xCC\x87"), N(1), N(1)}),
       T("b")},
  });
}

TEST(TextSplit, Shapes) {
  const CellValue fill = E(K::Na, "TEXTSPLIT: row has fewer columns than the widest row");
  expect_calls({
      {"rows and columns", call("TEXTSPLIT", {T("a,b;c"), T(","), T(";")}), grid({{T("a"), T("b")}, {T("c"), fill}})},
      {"pad_with", call("TEXTSPLIT", {T("a,b;c"), T(","), T(";"), Empty(), Empty(), T("-")}),
       grid({{T("a"), T("b")}, {T("c"), T("-")}})},
      {"one cell is the text", call("TEXTSPLIT", {T("abc"), T(",")}), T("abc")},
      {"one row", call("TEXTSPLIT", {T("a,b"), T(",")}), row({T("a"), T("b")})},
      {"empties kept", call("TEXTSPLIT", {T("a,,b"), T(",")}), row({T("a"), T(""), T("b")})},
      {"empties dropped", call("TEXTSPLIT", {T("a,,b"), T(","), Empty(), B(true)}), row({T("a"), T("b")})},
      {"rows only", call("TEXTSPLIT", {T("a;;b"), Empty(), T(";"), B(true)}), col({T("a"), T("b")})},
      {"several delimiters", call("TEXTSPLIT", {T("a-b_c"), row({T("-"), T("_")})}), row({T("a"), T("b"), T("c")})},
      {"first listed wins", call("TEXTSPLIT", {T("x,,y"), row({T(","), T(",,")})}), row({T("x"), T(""), T("y")})},
      {"empty delimiter elements skipped", call("TEXTSPLIT", {T("a1b"), row({Empty(), T(""), N(1)})}),
       row({T("a"), T("b")})},
      {"case-insensitive", call("TEXTSPLIT", {T("aXbxc"), T("x"), Empty(), Empty(), N(1)}),
       row({T("a"), T("b"), T("c")})},
      {"case-sensitive", call("TEXTSPLIT", {T("aXbxc"), T("x")}), row({T("aXb"), T("c")})},
      {"nothing left", call("TEXTSPLIT", {T(""), T(","), Empty(), B(true)}), CellValue::from_array(types::CellArray())},
      {"only delimiters left", call("TEXTSPLIT", {T(","), T(","), Empty(), B(true)}),
       CellValue::from_array(types::CellArray())},
      {"a row without cells is padded", call("TEXTSPLIT", {T("a;,"), T(","), T(";"), B(true)}), col({T("a"), fill})},
      {"delimiter error kind only", call("TEXTSPLIT", {T("a"), E(K::Na, "m")}), E(K::Na)},
      {"delimiter element error kind only", call("TEXTSPLIT", {T("a"), row({T(","), E(K::Div0, "m")})}), E(K::Div0)},
      {"ignore_empty error whole", call("TEXTSPLIT", {T("a"), T(","), Empty(), E(K::Na, "m")}), E(K::Na, "m")},
      {"pad_with error whole", call("TEXTSPLIT", {T("a,b"), T(","), Empty(), Empty(), Empty(), E(K::Ref, "r")}),
       E(K::Ref, "r")},
      {"text array", call("TEXTSPLIT", {row({T("a")}), T(",")}), E(K::Value)},
      {"number's text", call("TEXTSPLIT", {N(1.5), T(".")}), row({T("1"), T("5")})},
  });
}

TEST(TextSplit, CaseInsensitiveOverLongerLowerCase) {
  expect_calls({
      {"cut after the character", call("TEXTSPLIT", {T(kDottedI + "xa"), T("X"), Empty(), Empty(), N(1)}),
       row({T(kDottedI), T("a")})},
      {"delimiters inside one character", call("TEXTSPLIT", {T("a" + kDottedI + "b"), row({T("i"), T("\xCC\x87")}),
                                                             Empty(), Empty(), N(1)}),
       row({T("a"), T(""), T("b")})},
  });
}

// The padded shape is refused before it is built: one long row of column
// delimiters and many rows would otherwise ask for hundreds of millions of
// cells.
TEST(TextSplit, PaddedShapeBounded) {
  const std::string text = std::string(20000, ',') + std::string(20000, ';');
  EXPECT_EQ(call("TEXTSPLIT", {T(text), T(","), T(";")}),
            E(K::Calc, "TEXTSPLIT: dimensions 20001x20001 too large"));
  EXPECT_EQ(call("TEXTSPLIT", {T(std::string(16384, ',')), T(",")}),
            E(K::Calc, "TEXTSPLIT: dimensions 1x16385 too large"));
  const CellValue widest = call("TEXTSPLIT", {T(std::string(16383, ',')), T(",")});
  ASSERT_TRUE(widest.is_array());
  EXPECT_EQ(widest.as_array().cols(), 16384u);
}

TEST(Split, Cases) {
  const CellValue abc = T("a, b");
  expect_calls({
      {"each character", call("SPLIT", {abc, T(", ")}), row({T("a"), T("b")})},
      {"whole delimiter", call("SPLIT", {abc, T(", "), B(false)}), row({T("a"), T("b")})},
      {"keep empties", call("SPLIT", {T("a,,b"), T(","), B(true), B(false)}), row({T("a"), T(""), T("b")})},
      {"only delimiters", call("SPLIT", {T(",,"), T(",")}), row({T("")})},
      {"one piece is still a row", call("SPLIT", {T("abc"), T(",")}), row({T("abc")})},
      {"empty flags mean TRUE", call("SPLIT", {T("a,,b"), T(","), Empty(), Empty()}), row({T("a"), T("b")})},
      {"whole delimiter, no overlap", call("SPLIT", {T("aaa"), T("aa"), B(false), B(false)}), row({T(""), T("a")})},
      {"empty delimiter", call("SPLIT", {T("abc"), T("")}), E(K::Value, "SPLIT: delimiter is empty")},
      {"array", call("SPLIT", {row({T("a")}), T(",")}), E(K::Value, "SPLIT: array arguments are not supported")},
      {"first error wins over an array", call("SPLIT", {row({T("a")}), E(K::Na, "m")}), E(K::Na, "m")},
      {"flag not a boolean", call("SPLIT", {T("a"), T(","), T("x")}), E(K::Value)},
      {"case-sensitive", call("SPLIT", {T("aXbxc"), T("x")}), row({T("aXb"), T("c")})},
      {"wide characters", call("SPLIT", {T("a\xF0\x9F\x98\x80" "b"), T("\xF0\x9F\x98\x80")}), row({T("a"), T("b")})},
      {"longest piece", call("SPLIT", {T(std::string(32767, 'a') + ",b"), T(",")}),
       row({T(std::string(32767, 'a')), T("b")})},
      {"piece too long", call("SPLIT", {T(std::string(32768, 'a') + ",b"), T(",")}),
       E(K::Value, "SPLIT: output element exceeds 32767 character limit")},
  });
}

}  // namespace
}  // namespace vek::functions::testing
