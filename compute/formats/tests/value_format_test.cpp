#include "vek/formats/value_format.hpp"

#include <gtest/gtest.h>

#include "vek/types/cell_value.hpp"

namespace vek::formats {
namespace {

using types::CellErrorKind;
using types::CellValue;

TEST(FormatTextWithCode, TextSection) {
  const struct {
    const char* code;
    const char* text;
    const char* shown;
  } cases[] = {
      {"", "abc", "abc"},
      {"General", "abc", "abc"},
      {"0.00", "abc", "abc"},
      {"0;-0", "abc", "abc"},
      {"0;-0;0", "abc", "abc"},
      {"@", "abc", "abc"},
      {"\"[\" @ \"]\"", "abc", "[ abc ]"},
      {"@ @", "abc", "abc abc"},
      {";;;", "abc", ""},
      {"0;0;0;\"n/a\"", "abc", "n/a"},
      {"0;-0;0;[Red]@", "abc", "abc"},
      {"0;-0;0;@;\"x\"@", "abc", "abc"},
      {"_(@_)", "abc", "abc"},
      {"*x@\\!", "abc", "abc!"},
      {"\"a;b\"@", "c", "a;bc"},
      {"0 @", "abc", " abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_text_with_code(c.text, c.code), c.shown) << c.code;
}

TEST(FillTextPlaceholders, LiteralsAndTextOnly) {
  const FormatSection s = tokenize_format_section("\"<\"0_x*-@?\">\"@");
  EXPECT_EQ(fill_text_placeholders(s.tokens, "t"), "<t>t");
}

TEST(GroupIntegerDigits, GroupsOfThreeCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"1", "1"}, {"123", "123"}, {"1234", "1,234"}, {"1234567", "1,234,567"}, {"123456", "123,456"},
      {"\u0661\u0662\u0663\u0664", "\u0661,\u0662\u0663\u0664"},
  };
  for (const auto& [digits, grouped] : cases) EXPECT_EQ(group_integer_digits(digits), grouped) << digits;
}

TEST(FormatCellValue, EveryKind) {
  const LocaleInfo& en = LocaleInfo::en_us();
  types::CellImage with_alt{types::SharedText("src.png"), types::SharedText("a picture")};
  types::CellImage without_alt{types::SharedText("src.png"), std::nullopt};
  const struct {
    const char* what;
    CellValue value;
    const char* code;
    FormattedValue shown;
  } cases[] = {
      {"number", CellValue::number(1234.5), "#,##0.00", {"1,234.50", std::nullopt, false}},
      {"number in colour", CellValue::number(-1), "0;[Red]-0", {"-1", FormatColor{FormatColor::Kind::Red, 0}, false}},
      {"number under the empty code", CellValue::number(1e15), "", {"1E+15", std::nullopt, false}},
      {"text", CellValue::from_text("abc"), "\"<\"@\">\"", {"<abc>", std::nullopt, false}},
      {"text ignores colours", CellValue::from_text("abc"), "[Red]@", {"abc", std::nullopt, false}},
      {"boolean ignores the code", CellValue::boolean(true), "0.00", {"TRUE", std::nullopt, false}},
      {"false", CellValue::boolean(false), "@", {"FALSE", std::nullopt, false}},
      {"error", CellValue::error(CellErrorKind::Div0, "message"), "0.00", {"#DIV/0!", std::nullopt, true}},
      {"circular reference", CellValue::error(CellErrorKind::Circ), "", {"#REF!", std::nullopt, true}},
      {"getting data", CellValue::error(CellErrorKind::GettingData), "@", {"#GETTING_DATA", std::nullopt, true}},
      {"empty", CellValue::null(), "0.00", {"", std::nullopt, false}},
      {"array", CellValue::single_row_array({CellValue::number(1)}), "0", {"{...}", std::nullopt, false}},
      {"checkbox by its value", CellValue::control({types::CellControlType::Checkbox, false, true}), "0",
       {"TRUE", std::nullopt, false}},
      {"image alternative text", CellValue::image(with_alt), "", {"a picture", std::nullopt, false}},
      {"image source", CellValue::image(without_alt), "", {"src.png", std::nullopt, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(format_cell_value(c.value, c.code, en), c.shown) << c.what;
  EXPECT_EQ(format_cell_value(CellValue::number(1234.5), "#,##0.00", *LocaleInfo::for_code("de-DE")).text,
            "1.234,50");
}

}  // namespace
}  // namespace vek::formats
