#include "vek/formats/render_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vek::formats {
namespace {

using C = FormatColor::Kind;

struct Case {
  const char* code;
  double value;
  const char* text;
};

void expect_all(std::initializer_list<Case> cases, const char* locale = "en-US") {
  const LocaleInfo& l = locale_or_en_us(locale);
  for (const Case& c : cases) {
    EXPECT_EQ(render_number(c.code, l, c.value).text, c.text) << "code " << c.code << " value " << c.value;
  }
}

TEST(RenderNumber, Decimal) {
  expect_all({
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -5, "-5.00"},
      {"#,##0.00;(#,##0.00)", -5, "(5.00)"},
      {"#,##0", 0.4, "0"},
      {"#", 0.4, ""},
      {"\?\?0", 5, "  5"},
      {".00", 0.5, "0.50"},
      {"#.00", 0.5, ".50"},
      {"0.0?", 1.5, "1.50"},
      {"0.0#", 1.5, "1.5"},
      {"0.##", 2, "2."},
      {"0.\?\?", 2, "2.00"},
      {"000-0000", 5551234, "5551234-"},
      {"00000", 123, "00123"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 1.005, "1.01"},
      {"0", -0.4, "0"},
      {"0", -0.5, "-1"},
      {"0.00", 1e20, "1.00E20"},
      {"0", 18446744073709549568.0, "18446744073709549568"},
      {"0", 18446744073709551616.0, "2E19"},
      {"#,##0,", 1234567, "1,235"},
      {"0.0,,\"M\"", 1234567, "1.2M"},
      {"0%", 0.125, "13%"},
      {"0.0%", -0.125, "-12.5%"},
      {"0%%", 0.5, "50%%"},
      {"#,###", 1234567.0, "1,234,567"},
      {"#,##0", 999, "999"},
      {"#,##0.00", 0.5, "0.50"},
      {"0 @", 5, "5 5"},
      {"0.0.0", 1.25, "1.25."},
      {"$#,##0_);($#,##0)", 1234, "$1,234 "},
      {"$#,##0_);($#,##0)", -1234, "($1,234)"},
      {"0*-", 5, "5"},
      {"[$\u20ac-407] #,##0.00", 1234.5, "\u20ac 1,234.50"},
      {"0.000000000000000000000000", 1.5, "1.500000000000000000000000"},
      {"0.00000000000000000000####", 1.5, "1.50000000000000000000"},
  });
}

TEST(RenderNumber, GroupAndDecimalSeparatorsOfTheLocale) {
  expect_all({{"#,##0.00", 1234.5, "1.234,50"}, {"General", 1234.5, "1234.5"}, {"0.00E+00", 12345, "1,23E+04"}},
             "de-DE");
  expect_all({{"#,##0.00", 1234567.5, "1\u00a0234\u00a0567,50"}}, "fr-FR");
}

TEST(RenderNumber, Scientific) {
  expect_all({
      {"0.0E+00", 12345, "1.2E+04"},
      {"0.0E+00", 0.00012, "1.2E-04"},
      {"0.0E+00", -12345, "-1.2E+04"},
      {"0.0E+00", 0, "0.0E+00"},
      {"0.0E+00", 9.96, "1.0E+01"},
      {"0E0", 5, "05E"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.00E+00 \"m\"", 12345, "1.23E+04"},
      {"0E+0", 123, "1E+2"},
      {"0.00E+000", 1e-300, "1.00E-300"},
      {"0.00E+00", 4.9406564584124654e-324, "4.94E-324"},
      {"##0.0E+0;(0.0E+0)", -12345, "-1.2E+4"},
  });
}

TEST(RenderNumber, General) {
  for (const char* code : {"General", "", "GENERAL", "[Red]General", "General;General"}) {
    expect_all({
        {code, 0.1 + 0.2, "0.3"},
        {code, 1.0 / 3, "0.333333333333333"},
        {code, 1e15, "1E+15"},
        {code, 999999999999999, "999999999999999"},
        {code, 0.0001, "0.0001"},
        {code, 0.00001, "1E-05"},
        {code, -0.0000000000000001, "-1E-16"},
        {code, 123456789012345678.0, "1.23456789012346E+17"},
        {code, 1e20, "1E+20"},
        {code, -0.0000015, "-1.5E-06"},
        {code, 1e-300, "1E-300"},
        {code, 999999999999999.9, "1E+15"},
        {code, -0.0, "0"},
    });
  }
  expect_all({{"General;General", -3, "-3"}, {"\"n=\"General", -3, "-3"}});
  EXPECT_EQ(render_general(std::numeric_limits<double>::quiet_NaN()), "#NUM!");
  EXPECT_EQ(render_general(-std::numeric_limits<double>::infinity()), "#NUM!");
}

TEST(RenderNumber, SectionsConditionsAndColours) {
  expect_all({
      {"0;-0;\"zero\"", 0, "zero"},
      {"0;-0;\"zero\"", -0.0, "zero"},
      {"0;;", 0, ""},
      {"0;\"neg\"", -3, "neg"},
      {"0;\"neg\"", -0.0, "0"},
      {"0;-0;0;@", 5, "5"},
      {"[>=100]\"big\";[<0]\"neg\";0", 100, "big"},
      {"[>=100]\"big\";[<0]\"neg\";0", -1, "neg"},
      {"[>=100]\"big\";[<0]\"neg\";0", 5, "5"},
      {"[>100]0;[<-100]0", 5, "5"},
      {"[>100]0;[<-100]0", -5, "5"},
      {"[=0.1]\"x\";0", 0.1, "x"},
      {"[=0.1]\"x\";0", 0.1000001, "0"},
      {"[<>5]\"x\";0", 5, "5"},
      {"[<>5]\"x\";0", 6, "x"},
      {"[<=1e2]\"x\";0", 100, "x"},
      {"[ > 3 ]\"x\";0", 4, "[ > 3 ]x"},
      {"[>-.5]\"x\";0", 0, "x"},
      {"[=]0", 5, "5"},
      {"[>abc]0", 5, "5"},
      {"[>inf]\"x\";0", 5, "5"},
      {"[<0]\"a\";[<0]\"b\"", 5, "b"},
  });
  const LocaleInfo& en = LocaleInfo::en_us();
  EXPECT_EQ(render_number("[Red]0;[Blue]-0", en, -2), (FormattedValue{"-2", FormatColor{C::Blue, 0}, false}));
  EXPECT_EQ(render_number("[Red]0;[Blue]-0", en, 2), (FormattedValue{"2", FormatColor{C::Red, 0}, false}));
  EXPECT_EQ(render_number("[Green]yyyy", en, 45292).color, (FormatColor{C::Green, 0}));
  EXPECT_EQ(render_number("[Magenta]# ?/?", en, 0.5).color, (FormatColor{C::Magenta, 0}));
  const struct {
    const char* text;
    std::optional<FormatColor> color;
  } colours[] = {
      {"black", FormatColor{C::Black, 0}}, {"CYAN", FormatColor{C::Cyan, 0}},    {"White", FormatColor{C::White, 0}},
      {"yellow", FormatColor{C::Yellow, 0}}, {"Color1", FormatColor{C::Indexed, 1}},
      {"color+56", FormatColor{C::Indexed, 56}}, {"COLOR007", FormatColor{C::Indexed, 7}},
      {"COLOR", std::nullopt}, {"COLOR0", std::nullopt}, {"COLOR57", std::nullopt}, {"COLOR-3", std::nullopt},
      {"COLOR300", std::nullopt}, {"COLOR5x", std::nullopt}, {"Colour5", std::nullopt},
  };
  for (const auto& c : colours) EXPECT_EQ(color_from_text(c.text), c.color) << c.text;
}

TEST(RenderNumber, TextAndLiteralOnlySections) {
  expect_all({
      {"@", 5, "5"},
      {"\"n=\"@", -5, "n=-5"},
      {"\"Total: \"@", 5, "Total: 5"},
      {"_(@_)*x", 5, "5"},
      {"\"x\"%_-", -3, "x% "},
      {"\"General\"", 2.5, "2.5"},
  });
}

TEST(RenderNumber, DatesAndTimes) {
  expect_all({
      {"yyyy-mm-dd", 45292, "2024-01-01"},
      {"yyyy-mm-dd", 1, "1900-01-01"},
      {"yyyy-mm-dd", 59, "1900-02-28"},
      {"yyyy-mm-dd", 60, "1900-02-29"},
      {"yyyy-mm-dd", 61, "1900-03-01"},
      {"yyyy-mm-dd", 0, "1900-01-00"},
      {"yyyy-mm-dd", -1, "9999-12-31"},
      {"yyyy-mm-dd", 2958465, "9999-12-31"},
      {"yyyy-mm-dd", 2958466, "10000-01-01"},
      {"yyyy-mm-dd", 3000001, "9999-12-31"},
      {"yyyy-mm-dd hh:mm", -1.25, "9999-12-31 06:00"},
      {"h:mm:ss AM/PM", 0.5, "12:00:00 PM"},
      {"h:mm:ss AM/PM", 0, "12:00:00 AM"},
      {"h:mm:ss AM/PM", 0.75, "6:00:00 PM"},
      {"h:mm A/P", 0.75, "6:00 P"},
      {"hh:mm am/pm", 0.75, "06:00 PM"},
      {"h AM/PM", 13.0 / 24, "1 PM"},
      {"[h]:mm:ss", 1.5, "36:00:00"},
      {"[h]:mm:ss", 0.0416666, "1:00:00"},
      {"[mm]:ss", 1.0 / 24, "60:00"},
      {"[ss]", 1.0 / 1440, "60"},
      {"[h]", -1, "24"},
      {"[h]:[m]:[s]", 1.5 / 24 + 5.0 / 86400, "1:30:05"},
      {"h:mm", 0.99999999, "0:00"},
      {"d h:mm", 1.99999999, "1 0:00"},
      {"dddd, mmmm d", 45292, "Monday, January 1"},
      {"ddd", 0, "Sat"},
      {"ddd", 1, "Mon"},
      {"ddd", 60, "Thu"},
      {"ddd", 61, "Thu"},
      {"ddd", -5, "Mon"},
      {"mmmmm", 45292, "J"},
      {"mmm", 45352, "Mar"},
      {"m/d/yy", 45292, "1/1/24"},
      {"yy", 5, "00"},
      {"hh:mm:ss.000", 0.5, "12:00:00."},
      {"mm:ss", 1.5 / 24, "30:00"},
      {"mm/dd", 45352, "03/01"},
      {"h:mm;@", 0.25, "6:00"},
      {"yyyy#,##0.00%", 45292, "2024,."},
      {"_(d\\d*x)", 45292, " 1d)"},
  });
}

TEST(RenderNumber, DatesInOtherLocales) {
  expect_all({{"h:mm AM/PM", 0.75, "6:00 "}, {"h A/P", 0.75, "6 "}, {"dddd d mmmm", 45292, "Montag 1 Januar"},
              {"mmmmm", 45352, "M"}},
             "de-DE");
  expect_all({{"h:mm A/P", 0.75, "6:00 \u4e0b"}, {"AM/PM h", 0.25, "\u4e0a\u5348 6"}, {"mmmmm", 45657, "\u5341"}},
             "zh-CN");
  expect_all({{"ddd mmm", 45292, "lun. janv."}}, "fr-FR");
}

TEST(RenderNumber, Fractions) {
  expect_all({
      {"# ?/?", 1.5, "1 1/2"},
      {"# ?/?", 1.333, "1 1/3"},
      {"# ?/?", -1.5, "-1 1/2"},
      {"# ?/?", 0.75, "  3/4"},
      {"# \?\?/\?\?", 3.14159, "3 14/99"},
      {"# \?\?/\?\?", 0.3125, "  5/16"},
      {"# \?\?\?/\?\??", 3.14159, "3 16/113"},
      {"?/?", 0.5, "1/2"},
      {"?/?", 1.5, "1/2"},
      {"?/?", 0, "0/ "},
      {"?/?", 0.05, "0/ "},
      {"?/?", 0.96, "0/ "},
      {"# ?/8", 2.3, "2 2/8"},
      {"# ?/8", 2.99, "3  /8"},
      {"# ?/8", 2, "2  /8"},
      {"# ?/?", 5, "5  / "},
      {"# ?/?", 0, "   / "},
      {"# ?/?", -0.0001, "   / "},
      {"0 ?/?", 0.5, "0 1/2"},
      {"# ?/?;(# ?/?)", -1.5, "(1 1/2)"},
      {"# ?/?%", 0.5, "  1/2%"},
      {"# ?/?", 0.9999999999999, "1  / "},
      {"# \?\?\?\?\?\?\?\?\?/\?\?\?\?\?\?\?\??", 3.14159265358979, "3 244252/1725033"},
      {"# ?/?", 1e300, "18446744073709551615  / "},
      {"0 ?/10", 0.33, "0 3/10"},
      {"?/1000000000000", 0.5, "500000000000/1000000000000"},
  });
}

TEST(RenderNumber, NonFiniteValuesAndHugeFields) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const char* code : {"0.00", "#,##0", "0.0E+00", "yyyy-mm-dd", "[h]:mm", "# ?/?", "@", "\"x\"", "[Red]0"}) {
    for (double v : {nan, inf, -inf}) {
      EXPECT_EQ(render_number(code, LocaleInfo::en_us(), v).text, "#NUM!") << code;
    }
  }
  EXPECT_EQ(render_number("[Red]0", LocaleInfo::en_us(), inf).color, (FormatColor{C::Red, 0}));

  const std::string zeros(70'000, '0');
  EXPECT_EQ(render_number(zeros, LocaleInfo::en_us(), 5).text, std::string(65'534, '0') + "5");
  EXPECT_EQ(render_number("0." + zeros, LocaleInfo::en_us(), 0.5).text, "0.5" + std::string(65'534, '0'));
  EXPECT_EQ(render_number("0." + zeros + "E+00", LocaleInfo::en_us(), 5).text.size(), 2 + 65'535 + 4);
  EXPECT_EQ(render_number("0E+" + zeros, LocaleInfo::en_us(), 5).text.size(), 3 + 65'535);
  EXPECT_EQ(render_number(std::string(70'000, '?') + "0", LocaleInfo::en_us(), 5).text,
            std::string(65'534, ' ') + "5");
  EXPECT_EQ(render_number("# " + std::string(70'000, '?') + "/?", LocaleInfo::en_us(), 5).text,
            "5 " + std::string(65'535, ' ') + "/ ");
}

TEST(FormatNumberEnUs, DropsTheColour) {
  EXPECT_EQ(format_number_en_us("[Red]#,##0.00", 1234.5), "1,234.50");
  EXPECT_EQ(format_number_en_us("mmm d", 45292), "Jan 1");
}

}  // namespace
}  // namespace vek::formats
