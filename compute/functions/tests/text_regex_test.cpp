#include <gtest/gtest.h>

#include <string>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

CellValue value_error(const std::string& message) { return E(K::Value, message); }

TEST(Regex, TestAndCaseSensitivity) {
  const std::string case_message = "REGEXTEST: case_sensitivity must be 0, 1, \"c\", or \"i\", got ";
  expect_calls({
      {"case-sensitive", call("REGEXTEST", {T("abc"), T("B")}), B(false)},
      {"1", call("REGEXTEST", {T("abc"), T("B"), N(1)}), B(true)},
      {"i", call("REGEXTEST", {T("abc"), T("B"), T("i")}), B(true)},
      {"padded word", call("REGEXTEST", {T("abc"), T("B"), T(" Case-Insensitive ")}), B(true)},
      {"s", call("REGEXTEST", {T("abc"), T("B"), T("s")}), B(false)},
      {"TRUE", call("REGEXTEST", {T("abc"), T("B"), B(true)}), B(true)},
      {"empty", call("REGEXTEST", {T("abc"), T("B"), Empty()}), B(false)},
      {"numeric text", call("REGEXTEST", {T("abc"), T("B"), T(" 1 ")}), B(true)},
      {"2", call("REGEXTEST", {T("abc"), T("b"), N(2)}), value_error(case_message + "2")},
      {"0.5", call("REGEXTEST", {T("abc"), T("b"), N(0.5)}), value_error(case_message + "0.5")},
      {"other word", call("REGEXTEST", {T("abc"), T("b"), T("x")}), E(K::Value)},
      {"blank word", call("REGEXTEST", {T("abc"), T("b"), T("  ")}), E(K::Value)},
      {"case error whole", call("REGEXTEST", {T("abc"), T("b"), E(K::Na, "m")}), E(K::Na, "m")},
      {"number's text", call("REGEXTEST", {N(123), T("^12")}), B(true)},
      {"TRUE's text", call("REGEXTEST", {B(true), T("TRU")}), B(true)},
      {"empty pattern", call("REGEXTEST", {T(""), T("")}), B(true)},
      {"text error first", call("REGEXTEST", {E(K::Ref, "r"), E(K::Na)}), E(K::Ref, "r")},
      {"REGEXMATCH names itself", call("REGEXMATCH", {T("abc"), T("(?=a)")}),
       value_error("REGEXMATCH: unsupported regex feature in pattern")},
      {"REGEXMATCH is case-sensitive", call("REGEXMATCH", {T("abc"), T("B")}), B(false)},
      {"lifted", call("REGEXTEST", {col({T("a1"), T("b")}), T("\\d")}), col({B(true), B(false)})},
      {"a dot is one character", call("REGEXTEST", {T("\xC3\xA9"), T("^.$")}), B(true)},
      {"case folding beyond ASCII", call("REGEXTEST", {T("\xC3\x89T\xC3\x89"), T("\xC3\xA9t\xC3\xA9"), N(1)}),
       B(true)},
  });
}

TEST(Regex, RefusedAndInvalidPatterns) {
  const std::string refused = "REGEXTEST: unsupported regex feature in pattern";
  for (const char* pattern : {"(?=a)", "(?!a)", "(?<=a)b", "(?<!a)b", "\\1", "\\p{L}", "\\PL", "[[:alpha:]]", "\\\\(?=x)"})
    EXPECT_EQ(call("REGEXTEST", {T("ab"), T(pattern)}), value_error(refused)) << pattern;
  expect_calls({
      {"escaped parenthesis is not examined", call("REGEXTEST", {T("(?=x"), T("\\(?=x")}), B(true)},
      {"named group passes the scan", call("REGEXTEST", {T("ab"), T("(?P<n>a)b")}), B(true)},
      {"the engine's own refusal", call("REGEXTEST", {T("ab"), T("(?<n>a)b")}),
       value_error("REGEXTEST: invalid regex pattern: invalid perl operator: (?<")},
      {"escaped backslash then p", call("REGEXTEST", {T("\\p"), T("\\\\p")}), B(true)},
      {"class inside a class passes the scan", call("REGEXTEST", {T("b"), T("[a[:alpha:]]")}), B(true)},
  });
  const CellValue invalid = call("REGEXTEST", {T("a"), T("(a")});
  ASSERT_TRUE(invalid.is_error());
  EXPECT_EQ(invalid.error_kind(), K::Value);
  EXPECT_TRUE(invalid.error_message()->starts_with("REGEXTEST: invalid regex pattern: ")) << *invalid.error_message();
  EXPECT_GT(invalid.error_message()->size(), std::string_view("REGEXTEST: invalid regex pattern: ").size());
}

TEST(Regex, Extract) {
  const CellValue no_match = E(K::Na, "REGEXEXTRACT: no match");
  expect_calls({
      {"first match", call("REGEXEXTRACT", {T("a1b22"), T("\\d+")}), T("1")},
      {"every match", call("REGEXEXTRACT", {T("a1b22"), T("\\d+"), N(1)}), col({T("1"), T("22")})},
      {"one match is still a column", call("REGEXEXTRACT", {T("a1"), T("\\d"), N(1)}), col({T("1")})},
      {"empty matches", call("REGEXEXTRACT", {T("ab"), T(""), N(1)}), col({T(""), T(""), T("")})},
      {"empty match after a match is skipped", call("REGEXEXTRACT", {T("baaab"), T("a*"), N(1)}),
       col({T(""), T("aaa"), T("")})},
      {"groups need a group", call("REGEXEXTRACT", {T("a1b22"), T("\\d+"), N(2)}),
       value_error("REGEXEXTRACT: return_mode 2 requires at least one capture group")},
      {"groups", call("REGEXEXTRACT", {T("a1b22"), T("(\\d)(x)?"), N(2)}), row({T("1"), T("")})},
      {"groups, no match", call("REGEXEXTRACT", {T("abc"), T("(\\d)"), N(2)}), no_match},
      {"no match", call("REGEXEXTRACT", {T("abc"), T("z")}), no_match},
      {"mode 3", call("REGEXEXTRACT", {T("abc"), T("z"), N(3)}),
       value_error("REGEXEXTRACT: return_mode must be 0, 1, or 2, got 3")},
      {"mode 1.5", call("REGEXEXTRACT", {T("abc"), T("z"), N(1.5)}),
       value_error("REGEXEXTRACT: return_mode must be 0, 1, or 2, got 1.5")},
      {"mode not a number", call("REGEXEXTRACT", {T("abc"), T("z"), T("all")}), E(K::Value)},
      {"case-insensitive", call("REGEXEXTRACT", {T("ABC"), T("b"), N(0), N(1)}), T("B")},
      {"wide characters", call("REGEXEXTRACT", {T("x\xF0\x9F\x98\x80y"), T("."), N(1)}),
       col({T("x"), T("\xF0\x9F\x98\x80"), T("y")})},
  });
}

TEST(Regex, ExtractBroadcasts) {
  const CellValue no_match = E(K::Na, "REGEXEXTRACT: no match");
  const CellValue nested = value_error("REGEXEXTRACT: array inputs cannot produce nested dynamic arrays");
  expect_calls({
      {"column of texts", call("REGEXEXTRACT", {col({T("a1"), T("b2")}), T("\\d")}), col({T("1"), T("2")})},
      {"mode 1 over arrays", call("REGEXEXTRACT", {col({T("a1"), T("b2")}), T("\\d"), N(1)}), nested},
      {"mode array", call("REGEXEXTRACT", {T("a1"), T("\\d"), row({N(0), N(2)})}), nested},
      {"rows disagree", call("REGEXEXTRACT", {col({T("a"), T("b")}), col({T("a"), T("b"), T("c")})}),
       value_error("REGEXEXTRACT: array arguments have incompatible row counts")},
      {"columns disagree", call("REGEXEXTRACT", {row({T("a"), T("b")}), row({T("a"), T("b"), T("c")})}),
       value_error("REGEXEXTRACT: array arguments have incompatible column counts")},
      {"no match in a cell", call("REGEXEXTRACT", {col({T("a1"), T("bb")}), T("\\d")}), col({T("1"), no_match})},
      {"column and row", call("REGEXEXTRACT", {col({T("a1"), T("b2")}), row({T("\\d"), T("[a-z]")})}),
       grid({{T("1"), T("a")}, {T("2"), T("b")}})},
      {"error cell", call("REGEXEXTRACT", {col({T("a1"), E(K::Div0, "d")}), T("\\d")}), col({T("1"), E(K::Div0, "d")})},
      {"nested array cell", call("REGEXEXTRACT", {col({T("a1"), row({T("b")})}), T("\\d")}),
       col({T("1"), value_error("REGEXEXTRACT: argument 1 must be scalar")})},
  });
  // A column and a row together span more values than any built array may
  // hold; the shape is refused before the cells are computed.
  const CellValue tall = col(std::vector<CellValue>(100000, T("a")));
  const CellValue wide = row(std::vector<CellValue>(100, T("a")));
  EXPECT_EQ(call("REGEXEXTRACT", {tall, wide}), E(K::Calc, "REGEXEXTRACT: dimensions 100000x100 too large"));
}

TEST(Regex, Replace) {
  const CellValue text = T("a1b2c3");
  expect_calls({
      {"every match", call("REGEXREPLACE", {text, T("\\d"), T("#")}), T("a#b#c#")},
      {"second", call("REGEXREPLACE", {text, T("\\d"), T("#"), N(2)}), T("a1b#c3")},
      {"last", call("REGEXREPLACE", {text, T("\\d"), T("#"), N(-1)}), T("a1b2c#")},
      {"fourth", call("REGEXREPLACE", {text, T("\\d"), T("#"), N(4)}), text},
      {"fourth from the end", call("REGEXREPLACE", {text, T("\\d"), T("#"), N(-4)}), text},
      {"1.5", call("REGEXREPLACE", {text, T("\\d"), T("#"), N(1.5)}),
       value_error("REGEXREPLACE: occurrence must be an integer, got 1.5")},
      {"beyond 2^63", call("REGEXREPLACE", {text, T("\\d"), T("#"), N(1e19)}),
       value_error("REGEXREPLACE: occurrence is out of range")},
      {"case-insensitive", call("REGEXREPLACE", {T("aAa"), T("a"), T("x"), N(0), N(1)}), T("xxx")},
      {"empty matches", call("REGEXREPLACE", {T("ab"), T(""), T("-")}), T("-a-b-")},
      {"no match", call("REGEXREPLACE", {T("abc"), T("\\d"), T("$")}), T("abc")},
  });
  const CellValue ab = T("ab");
  const CellValue groups = T("(a)(b)");
  expect_calls({
      {"references", call("REGEXREPLACE", {ab, groups, T("$2$1$$")}), T("ba$")},
      {"whole match", call("REGEXREPLACE", {ab, groups, T("<$0>")}), T("<ab>")},
      {"digits run on", call("REGEXREPLACE", {ab, groups, T("$1a")}), T("aa")},
      {"missing group", call("REGEXREPLACE", {ab, groups, T("$3")}),
       value_error("REGEXREPLACE: replacement references missing capture group $3")},
      {"group 10 of two", call("REGEXREPLACE", {ab, groups, T("$10")}),
       value_error("REGEXREPLACE: replacement references missing capture group $10")},
      {"named", call("REGEXREPLACE", {ab, groups, T("${1}")}),
       value_error("REGEXREPLACE: named capture replacement references are unsupported")},
      {"named by angle", call("REGEXREPLACE", {ab, groups, T("$<n>")}),
       value_error("REGEXREPLACE: named capture replacement references are unsupported")},
      {"not numeric", call("REGEXREPLACE", {ab, groups, T("$x")}),
       value_error("REGEXREPLACE: replacement $ references must be numeric")},
      {"trailing", call("REGEXREPLACE", {ab, groups, T("x$")}),
       value_error("REGEXREPLACE: replacement has a trailing bare $")},
      {"beyond 999", call("REGEXREPLACE", {ab, groups, T("$1000")}),
       value_error("REGEXREPLACE: replacement capture reference exceeds $999")},
      {"group that took no part", call("REGEXREPLACE", {ab, T("(a)(x)?"), T("[$2]")}), T("[]b")},
  });
  for (const char* bad : {"$3", "${1}", "$x", "x$", "$1000"})
    EXPECT_EQ(call("REGEXREPLACE", {T("zz"), groups, T(bad)}), T("zz")) << bad;
  EXPECT_EQ(call("REGEXREPLACE", {ab, groups, T("$3"), N(2)}), ab) << "the targeted match does not exist";
}

// A lifted call compiles each distinct pattern once for all its elements;
// its answers are those of the calls one element at a time, whatever mix of
// patterns, flags and failures the elements hold.
TEST(Regex, LiftedAnswersEqualSingleCalls) {
  const char* patterns[] = {"\\d", "(a)", "(", "\\d", "[a-z]+", "(?=x)", "A", "a", "b", "c", "d", "e", "f",
                            "g", "h", "\\d", "(a)", "(", "A", "x*"};
  const char* texts[] = {"a1", "ab", "b2", "A9", "cat"};
  std::vector<CellValue> pattern_column;
  std::vector<CellValue> flags;
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    pattern_column.push_back(T(patterns[i]));
    flags.push_back(N(static_cast<double>(i % 2)));
  }
  std::vector<CellValue> text_row;
  for (const char* t : texts) text_row.push_back(T(t));
  for (const char* name : {"REGEXTEST", "REGEXMATCH", "REGEXREPLACE"}) {
    std::vector<CellValue> args{row(text_row), col(pattern_column)};
    if (std::string_view(name) == "REGEXREPLACE") args.push_back(T("<$0>"));
    if (std::string_view(name) == "REGEXTEST") args.push_back(col(flags));
    const CellValue lifted = call(name, args);
    ASSERT_TRUE(lifted.is_array()) << name;
    const types::CellArray& cells = lifted.as_array();
    ASSERT_EQ(cells.rows(), std::size(patterns));
    ASSERT_EQ(cells.cols(), std::size(texts));
    for (std::size_t r = 0; r < cells.rows(); ++r) {
      for (std::size_t c = 0; c < cells.cols(); ++c) {
        std::vector<CellValue> one{text_row[c], pattern_column[r]};
        if (args.size() > 2) one.push_back(args[2].is_array() ? flags[r] : args[2]);
        EXPECT_EQ(cells.data()[r * cells.cols() + c], call(name, one)) << name << " " << patterns[r] << " " << texts[c];
      }
    }
  }
}

}  // namespace
}  // namespace vek::functions::testing
