#include "vek/types/value_coercion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vek/types/cell_value.hpp"
#include "vek/types/date_text.hpp"

namespace vek::types {
namespace {

CellValue num(double x) { return CellValue::number(x); }
CellValue txt(std::string_view s) { return CellValue::from_text(s); }
CellValue boolean(bool b) { return CellValue::boolean(b); }
CellValue checkbox(bool checked, bool value) { return CellValue::control({CellControlType::Checkbox, checked, value}); }
CellValue picture(const char* alt) {
  return CellValue::image(
      {SharedText("src.png"), alt ? std::optional(SharedText(alt)) : std::nullopt, CellImageSizing::Fit, {}, {}});
}

TEST(ParseFloatLiteral, Grammar) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"2.5", 2.5},   {"+2.5", 2.5},  {"-2.5", -2.5}, {"5.", 5},       {".5", 0.5},      {"1e3", 1000},
      {"1E-2", 0.01}, {"1e+2", 100},  {"007", 7},     {"inf", inf},    {"-Infinity", -inf}, {"INF", inf},
      {"1e400", inf}, {"-1e400", -inf}, {"1e-400", 0}, {"0e999999", 0},
      {"", std::nullopt},   {".", std::nullopt},   {"e5", std::nullopt},  {"1e", std::nullopt},
      {"1e+", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},  {"0x10", std::nullopt},
      {"+-1", std::nullopt}, {"1.2.3", std::nullopt}, {"infinit", std::nullopt}, {"nan(1)", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_float_literal(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isnan(parse_float_literal("NaN").value_or(0)));
  EXPECT_TRUE(std::isnan(parse_float_literal("-nan").value_or(0)));
}

TEST(ParseNumericText, DecimalLiterals) {
  struct Case {
    const char* text;
    std::optional<double> number;
  };
  const Case cases[] = {
      {" 12.5 ", 12.5},
      {"\t\n12.5\r", 12.5},
      {"\xC2\xA0" "7\xE3\x80\x80", 7},  // no-break space and ideographic space
      {"\xE2\x80\x8A" "3\xE2\x80\xA8", 3},  // hair space, line separator
      {"1e3", 1000},
      {"1E+3", 1000},
      {"2.5e-1", 0.25},
      {"+.5", 0.5},
      {"-5.", -5},
      {"007", 7},
      {"-0", -0.0},
      {"1e-400", 0},  // too small: zero
      {"0.0000e999", 0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"+", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"100e307", std::nullopt},
      {"100e306", 1e308},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"NaN", std::nullopt},
      {"12%", std::nullopt},
      {"$3", std::nullopt},
      {"0x10", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\xE2\x80\x8B" "5", std::nullopt},  // zero-width space is no white space
      {"\xFF" "5", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = parse_numeric_text(c.text);
    ASSERT_EQ(got.has_value(), c.number.has_value()) << "[" << c.text << "]";
    if (c.number) {
      EXPECT_EQ(*got, *c.number) << c.text;
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.number)) << c.text;
    }
  }
}

TEST(ParseNumericText, SeparatorsHandOverToTheDateReader) {
  const char* texts[] = {"2024-01-15", " 2024-01-15 ", "1,5", "1/15/2024", "10:30", "Jan 15, 2024",
                         "2024-01-15 10:30", "1 2", "a-b", "3,000", "12:", "-"};
  for (const char* text : texts) {
    std::string trimmed(text);
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    EXPECT_EQ(parse_numeric_text(text), parse_date_time_serial(trimmed)) << text;
  }
  EXPECT_EQ(parse_numeric_text("2024-01-15"), 45306.0);
  EXPECT_EQ(parse_numeric_text("10:30"), 0.4375);
}

TEST(CoerceToNumber, ElementRule) {
  struct Case {
    const char* name;
    CellValue value;
    std::expected<double, CellErrorKind> result;
  };
  const Case cases[] = {
      {"number", num(-2.5), -2.5},
      {"numeric text", txt(" 3 "), 3.0},
      {"other text", txt("x"), std::unexpected(CellErrorKind::Value)},
      {"true", boolean(true), 1.0},
      {"false", boolean(false), 0.0},
      {"null", CellValue(), 0.0},
      {"checkbox value", checkbox(false, true), 1.0},
      {"checkbox false", checkbox(true, false), 0.0},
      {"error keeps kind", CellValue::error(CellErrorKind::Na, "m"), std::unexpected(CellErrorKind::Na)},
      {"array", CellValue::single_row_array({num(1)}), std::unexpected(CellErrorKind::Value)},
      {"picture", picture("1"), std::unexpected(CellErrorKind::Value)},
  };
  for (const Case& c : cases) EXPECT_EQ(coerce_to_number(c.value), c.result) << c.name;
}

TEST(CoerceToText, ElementRule) {
  struct Case {
    const char* name;
    CellValue value;
    std::expected<std::string, CellErrorKind> result;
  };
  const Case cases[] = {
      {"text as it is", txt(" a "), " a "},
      {"general number", num(12345.5), "12345.5"},
      {"booleans", boolean(false), "FALSE"},
      {"checkbox by its value", checkbox(false, true), "TRUE"},
      {"empty", CellValue(), ""},
      {"picture alternative text", picture("alt"), "alt"},
      {"picture empty alternative text", picture(""), ""},
      {"picture source", picture(nullptr), "src.png"},
      {"error kind only", CellValue::error(CellErrorKind::Div0, "m"), std::unexpected(CellErrorKind::Div0)},
      {"array", CellValue::single_row_array({num(1)}), std::unexpected(CellErrorKind::Value)},
  };
  for (const Case& c : cases) EXPECT_EQ(coerce_to_text(c.value), c.result) << c.name;
  std::string out = "x";
  EXPECT_EQ(append_coerced_text(out, CellValue::error(CellErrorKind::Na)), CellErrorKind::Na);
  EXPECT_EQ(out, "x");
}

TEST(ToNumberGrid, Table) {
  struct Case {
    const char* name;
    CellValue value;
    std::expected<NumberGrid, CellErrorKind> result;
  };
  const Case cases[] = {
      {"mixed 2x2", CellValue::new_array({num(1), txt("2"), boolean(true), CellValue()}, 2), NumberGrid{{1, 2}, {1, 0}}},
      {"text x", CellValue::single_row_array({num(1), txt("x")}), std::unexpected(CellErrorKind::Value)},
      {"error element", CellValue::single_row_array({num(1), CellValue::error(CellErrorKind::Na)}),
       std::unexpected(CellErrorKind::Na)},
      {"first failure decides",
       CellValue::new_array({num(1), CellValue::error(CellErrorKind::Num), CellValue::error(CellErrorKind::Div0), num(2)},
                            2),
       std::unexpected(CellErrorKind::Num)},
      {"nested array", CellValue::single_row_array({CellValue::single_row_array({num(1)})}),
       std::unexpected(CellErrorKind::Value)},
      {"scalar text", txt(" 3 "), NumberGrid{{3}}},
      {"picture", picture(nullptr), std::unexpected(CellErrorKind::Value)},
      {"error with message", CellValue::error(CellErrorKind::Ref, "gone"), std::unexpected(CellErrorKind::Ref)},
      {"empty array", CellValue::single_row_array({}), NumberGrid{}},
      {"columns without rows", CellValue::single_column_array({}), NumberGrid{}},
      {"checkbox", checkbox(false, true), NumberGrid{{1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(to_number_grid(c.value), c.result) << c.name;
}

TEST(ToBoolGrid, Table) {
  struct Case {
    const char* name;
    CellValue value;
    std::optional<BoolGrid> result;
  };
  const Case cases[] = {
      {"text TRUE", txt("TRUE"), std::nullopt},
      {"mixed 2x2", CellValue::new_array({num(0), num(2), boolean(false), CellValue()}, 2),
       BoolGrid{{false, true}, {false, false}}},
      {"checkbox", checkbox(true, true), std::nullopt},
      {"array with text", CellValue::single_row_array({num(1), txt("a")}), std::nullopt},
      {"error", CellValue::error(CellErrorKind::Na), std::nullopt},
      {"picture", picture("x"), std::nullopt},
      {"null", CellValue(), BoolGrid{{false}}},
      {"negative number", num(-0.5), BoolGrid{{true}}},
      {"boolean", boolean(true), BoolGrid{{true}}},
      {"empty array", CellValue::single_column_array({}), BoolGrid{}},
  };
  for (const Case& c : cases) EXPECT_EQ(to_bool_grid(c.value), c.result) << c.name;
}

TEST(ArrayTextOfValue, Table) {
  struct Case {
    const char* name;
    CellValue value;
    bool strict;
    std::string text;
  };
  const Case cases[] = {
      {"number", num(1.0 / 3), false, "0.333333333333333"},
      {"text", txt("a\"b"), false, "a\"b"},
      {"strict text, quotes not doubled", txt("a\"b"), true, "\"a\"b\""},
      {"boolean", boolean(false), true, "FALSE"},
      {"circ", CellValue::error(CellErrorKind::Circ, "loop"), false, "#REF!"},
      {"checkbox uses value", checkbox(true, false), false, "FALSE"},
      {"picture alt", picture("alt"), true, "alt"},
      {"picture source", picture(nullptr), true, "src.png"},
      {"null", CellValue(), true, ""},
      {"array", CellValue::single_row_array({num(1)}), true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(array_text_of_value(c.value, c.strict), c.text) << c.name;
}

TEST(ValueUnchanged, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    CellValue old_value;
    CellValue new_value;
    bool unchanged;
  };
  const Case cases[] = {
      {"equal numbers", num(1.5), num(1.5), true},
      {"zero and minus zero", num(0.0), num(-0.0), true},
      {"two NaNs", num(nan), num(nan), true},
      {"different numbers", num(1), num(2), false},
      {"text case matters", txt("a"), txt("A"), false},
      {"same text", txt("abc"), txt("abc"), true},
      {"booleans", boolean(true), boolean(true), true},
      {"errors without message", CellValue::error(CellErrorKind::Na), CellValue::error(CellErrorKind::Na), true},
      {"errors with the same message", CellValue::error(CellErrorKind::Na, "m"), CellValue::error(CellErrorKind::Na, "m"),
       false},
      {"error kinds differ", CellValue::error(CellErrorKind::Na), CellValue::error(CellErrorKind::Ref), false},
      {"nulls", CellValue(), CellValue(), true},
      {"null vs empty text", CellValue(), txt(""), false},
      {"equal checkboxes", checkbox(true, true), checkbox(true, true), false},
      {"equal pictures", picture("a"), picture("a"), false},
      {"row vs column", CellValue::single_row_array({num(1), num(2)}),
       CellValue::single_column_array({num(1), num(2)}), false},
      {"equal arrays", CellValue::single_row_array({num(1), txt("x")}), CellValue::single_row_array({num(1), txt("x")}),
       true},
      {"array holding an error with message", CellValue::single_row_array({CellValue::error(CellErrorKind::Na, "m")}),
       CellValue::single_row_array({CellValue::error(CellErrorKind::Na, "m")}), false},
      {"number vs boolean", num(1), boolean(true), false},
  };
  for (const Case& c : cases) EXPECT_EQ(value_unchanged(c.old_value, c.new_value), c.unchanged) << c.name;
}

TEST(EqIgnoreAsciiCase, Table) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopq", true},  // 17 bytes: overlapping last block
      {"ABCDEFGHIJKLMNOP", "abcdefghijklmnop", true},
      {"ABCDEFGHIJKLMNO\xC3\x89", "abcdefghijklmno\xC3\xA9", false},  // accented letter's case differs
      {"0123456789@[`{~_0123456789", "0123456789@[`{~_0123456789", true},
      {"@@@@@@@@@@@@@@@@", "````````````````", false},  // 0x40 vs 0x60: not letters
      {"[[[[[[[[[[[[[[[[", "{{{{{{{{{{{{{{{{", false},
      {"\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1",
       "\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1", false},  // high bytes are not folded
      {"abcdefghijklmnopqrstuvwxyz0123456789Z", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789z", true},
      {"abcdefghijklmnopqrstuvwxyz0123456789Z", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789y", false},
      {"xbcdefghijklmnopqrstuvwxyz0123456789Z", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789z", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.a.size(), c.b.size());
    EXPECT_EQ(eq_ignore_ascii_case_simd(c.a, c.b), c.equal) << c.a;
    EXPECT_EQ(eq_ignore_ascii_case(c.a, c.b), c.equal) << c.a;
  }
  EXPECT_TRUE(eq_ignore_ascii_case("Sum", "SUM"));
  EXPECT_FALSE(eq_ignore_ascii_case("Sum", "SUMS"));
  EXPECT_FALSE(eq_ignore_ascii_case("\xC3\x89", "\xC3\xA9"));
  EXPECT_TRUE(eq_ignore_ascii_case_simd("abc", "ABC"));  // short input is answered, not overread
}

}  // namespace
}  // namespace vek::types
