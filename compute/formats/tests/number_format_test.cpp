#include "vek/formats/number_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vek::formats {
namespace {

using K = FormatTokenKind;

// A token written as its kind and, where it has one, its payload.
struct Tok {
  K kind;
  std::string text = {};
  bool plus = false;
};

std::vector<FormatToken> tokens(std::initializer_list<Tok> list) {
  std::vector<FormatToken> out;
  for (const Tok& t : list) out.push_back(FormatToken{t.kind, t.text, t.plus});
  return out;
}

TEST(ParseNumberFormat, SplitsSectionsOutsideQuotesAndEscapes) {
  const struct {
    const char* code;
    std::size_t sections;
  } cases[] = {
      {"", 1},         {"0", 1},        {"0;;", 3},   {"0;-0;0;@", 4}, {"\"a;b\"", 1},
      {"\\;", 1},      {"[<0;x]", 2},   {";", 2},     {"\"a;b", 1},    {"0\\", 1},
  };
  for (const auto& c : cases) {
    const NumberFormatCode code = parse_number_format(c.code);
    EXPECT_EQ(code.sections.size(), c.sections) << c.code;
  }
  EXPECT_TRUE(parse_number_format("").sections[0].tokens.empty());
  const NumberFormatCode empties = parse_number_format("0;;");
  EXPECT_TRUE(empties.sections[1].tokens.empty());
  EXPECT_TRUE(empties.sections[2].tokens.empty());
  EXPECT_EQ(parse_number_format("\"a;b\"").sections[0].tokens, tokens({{K::Literal, "a;b"}}));
  EXPECT_EQ(parse_number_format("\\;").sections[0].tokens, tokens({{K::Literal, ";"}}));
}

TEST(TokenizeFormatSection, Tokens) {
  const struct {
    const char* section;
    std::vector<FormatToken> tokens;
  } cases[] = {
      {"General", tokens({{K::Literal, "General"}})},
      {"GENERAL", tokens({{K::Literal, "General"}})},
      {"general", tokens({{K::Literal, "General"}})},
      {"Gen", tokens({{K::Literal, "G"}, {K::Literal, "e"}, {K::Literal, "n"}})},
      {"0.00E+00", tokens({{K::DigitZero}, {K::DecimalPoint}, {K::DigitZero}, {K::DigitZero},
                           {K::Exponent, "", true}, {K::DigitZero}, {K::DigitZero}})},
      {"0e-0", tokens({{K::DigitZero}, {K::Exponent, "", false}, {K::DigitZero}})},
      {"E", tokens({{K::Literal, "E"}})},
      {"E5", tokens({{K::Literal, "E"}, {K::Literal, "5"}})},
      {"[h]:mm:ss", tokens({{K::ElapsedHours}, {K::Literal, ":"}, {K::Minute2}, {K::Literal, ":"}, {K::Second2}})},
      {"[hh][MM][ss][hhh]", tokens({{K::ElapsedHours}, {K::ElapsedMinutes}, {K::ElapsedSeconds},
                                    {K::Literal, "[hhh]"}})},
      {"m/d/yyyy", tokens({{K::Month1}, {K::Literal, "/"}, {K::Day1}, {K::Literal, "/"}, {K::Year4}})},
      {"h \"h\" m", tokens({{K::Hour1}, {K::Literal, " "}, {K::Literal, "h"}, {K::Literal, " "}, {K::Minute1}})},
      {"mm:ss", tokens({{K::Minute2}, {K::Literal, ":"}, {K::Second2}})},
      {"mm/dd", tokens({{K::Month2}, {K::Literal, "/"}, {K::Day2}})},
      {"h:mm.0 mmm", tokens({{K::Hour1}, {K::Literal, ":"}, {K::Minute2}, {K::Literal, "."}, {K::DigitZero},
                             {K::Literal, " "}, {K::MonthAbbr}})},
      {"h0m", tokens({{K::Hour1}, {K::DigitZero}, {K::Month1}})},
      {"yy.mm.dd", tokens({{K::Year2}, {K::Literal, "."}, {K::Month2}, {K::Literal, "."}, {K::Day2}})},
      {"dD ddd DDDDD mmmm MMMMMM y yyy YYYYY", tokens({{K::Day2}, {K::Literal, " "}, {K::DayAbbr}, {K::Literal, " "},
                                                      {K::DayName}, {K::Literal, " "}, {K::MonthName},
                                                      {K::Literal, " "}, {K::MonthLetter}, {K::Literal, " "},
                                                      {K::Year2}, {K::Literal, " "}, {K::Year2}, {K::Literal, " "},
                                                      {K::Year4}})},
      {"# ?/?", tokens({{K::DigitHash}, {K::Literal, " "}, {K::DigitSpace}, {K::FractionBar}, {K::DigitSpace}})},
      {"# ?/16", tokens({{K::DigitHash}, {K::Literal, " "}, {K::DigitSpace}, {K::FractionBar},
                         {K::Denominator, "16"}})},
      {"# ?/0", tokens({{K::DigitHash}, {K::Literal, " "}, {K::DigitSpace}, {K::FractionBar}, {K::DigitZero}})},
      {"0/ x", tokens({{K::DigitZero}, {K::Literal, "/"}, {K::Literal, " "}, {K::Literal, "x"}})},
      {"/?", tokens({{K::Literal, "/"}, {K::DigitSpace}})},
      {"0/", tokens({{K::DigitZero}, {K::Literal, "/"}})},
      {"?/99999999999999999999", [] {
         std::vector<FormatToken> t = tokens({{K::DigitSpace}, {K::Literal, "/"}});
         for (int i = 0; i < 20; ++i) t.push_back(FormatToken{K::Literal, "9", false});
         return t;
       }()},
      {"[$\u20ac-407]#", tokens({{K::Literal, "\u20ac"}, {K::DigitHash}})},
      {"[$USD]", tokens({{K::Literal, "USD"}})},
      {"[$-409][$]", tokens({})},
      {"[Red][red][COLOR12][Color][Blu]", tokens({{K::Color, "Red"}, {K::Color, "red"}, {K::Color, "COLOR12"},
                                                 {K::Color, "Color"}, {K::Literal, "[Blu]"}})},
      {"[>=100][=0][<>5][ >5]", tokens({{K::Condition, ">=100"}, {K::Condition, "=0"}, {K::Condition, "<>5"},
                                       {K::Literal, "[ >5]"}})},
      {"[]", tokens({{K::Literal, "[]"}})},
      {"[abc", tokens({{K::Literal, "[abc]"}})},
      {"[red", tokens({{K::Color, "red"}})},
      {"am/pm", tokens({{K::AmPm, "am/pm"}})},
      {"a/P", tokens({{K::AmPm, "a/P"}})},
      {"AM", tokens({{K::Literal, "A"}, {K::Month1}})},
      {"A/", tokens({{K::Literal, "A"}, {K::Literal, "/"}})},
      {"\"\"0\"", tokens({{K::DigitZero}})},
      {"\"ab", tokens({{K::Literal, "ab"}})},
      {"*-0_)\\x", tokens({{K::Fill, "-"}, {K::DigitZero}, {K::Skip, ")"}, {K::Literal, "x"}})},
      {"0*", tokens({{K::DigitZero}})},
      {"0_", tokens({{K::DigitZero}})},
      {"_\u20ac\\\u00e9\u4e2d", tokens({{K::Skip, "\u20ac"}, {K::Literal, "\u00e9"}, {K::Literal, "\u4e2d"}})},
      {"#,##0,,", tokens({{K::DigitHash}, {K::Thousands}, {K::DigitHash}, {K::DigitHash}, {K::DigitZero},
                          {K::ScaleComma}, {K::ScaleComma}})},
      {"0,\"K\"", tokens({{K::DigitZero}, {K::ScaleComma}, {K::Literal, "K"}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tokenize_format_section(c.section).tokens, c.tokens) << c.section;
  }
}

TEST(TokenizeFormatSection, DerivedFacts) {
  const struct {
    const char* section;
    std::uint64_t integer_digits, fraction_digits;
    std::uint32_t scale_commas;
    bool has_datetime, is_text, has_percent, has_exponent, has_thousands, has_digits;
  } cases[] = {
      {"0.00E+00", 1, 2, 0, false, false, false, true, false, true},
      {"#,##0.00", 4, 2, 0, false, false, false, false, true, true},
      {"#,##0,,", 4, 0, 2, false, false, false, false, true, true},
      {"0,", 1, 0, 1, false, false, false, false, false, true},
      {",", 0, 0, 0, false, false, false, false, false, false},
      {"0.0.0", 1, 2, 0, false, false, false, false, false, true},
      {"0%", 1, 0, 0, false, false, true, false, false, true},
      {"@", 0, 0, 0, false, true, false, false, false, false},
      {"0 @", 1, 0, 0, false, false, false, false, false, true},
      {".@", 0, 0, 0, false, false, false, false, false, false},
      {"yyyy-mm-dd", 0, 0, 0, true, false, false, false, false, false},
      {"[h]", 0, 0, 0, true, false, false, false, false, false},
      {"A/P", 0, 0, 0, true, false, false, false, false, false},
      {"E+00", 0, 0, 0, false, false, false, true, false, false},
  };
  for (const auto& c : cases) {
    const FormatSection s = tokenize_format_section(c.section);
    EXPECT_EQ(s.integer_digits, c.integer_digits) << c.section;
    EXPECT_EQ(s.fraction_digits, c.fraction_digits) << c.section;
    EXPECT_EQ(s.scale_commas, c.scale_commas) << c.section;
    EXPECT_EQ(s.has_datetime, c.has_datetime) << c.section;
    EXPECT_EQ(s.is_text, c.is_text) << c.section;
    EXPECT_EQ(s.has_percent, c.has_percent) << c.section;
    EXPECT_EQ(s.has_exponent, c.has_exponent) << c.section;
    EXPECT_EQ(s.has_thousands, c.has_thousands) << c.section;
    EXPECT_EQ(s.has_digits, c.has_digits) << c.section;
  }
  EXPECT_EQ(tokenize_format_section("[Blue]0[Red]").color, "Blue");
  EXPECT_EQ(tokenize_format_section("0").color, std::nullopt);
  // A date section turns its points and commas into literals.
  EXPECT_EQ(tokenize_format_section("d,m").tokens, tokens({{K::Day1}, {K::Literal, ","}, {K::Month1}}));
}

}  // namespace
}  // namespace vek::formats
