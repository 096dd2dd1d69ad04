#include "vek/formats/format_detection.hpp"

#include <gtest/gtest.h>

namespace vek::formats {
namespace {

using F = FormatCategory;

TEST(ClassifyFormatCategory, Categories) {
  const std::pair<const char*, FormatCategory> cases[] = {
      {"", F::General},
      {"GENERAL", F::General},
      {"general", F::General},
      {"@", F::Text},
      {"\"x\"@", F::Custom},
      {"0.00", F::Number},
      {"#,##0", F::Number},
      {"$#,##0.00", F::Currency},
      {"#,##0 \u20ac", F::Currency},
      {"\u00a3#", F::Currency},
      {"\u20b9#", F::Currency},
      {"#,##0 \"\u20ac\"", F::Number},
      {"\\\u20ac#,##0", F::Number},
      {"[$\u20ac-407]#,##0", F::Number},
      {"_($* #,##0.00_)", F::Accounting},
      {"_(#,##0_)", F::Accounting},
      {"yyyy-mm-dd", F::Date},
      {"m/d/yyyy h:mm", F::Date},
      {"h:mm AM/PM", F::Time},
      {"mm:ss", F::Time},
      {"[h]:mm", F::Custom},
      {"[h]:mm:ss", F::Time},
      {"0%", F::Percentage},
      {"$0%", F::Percentage},
      {"0.00E+00", F::Scientific},
      {"0.00e-0", F::Scientific},
      {"# ?/?", F::Fraction},
      {"# ?\?/16", F::Fraction},
      {"/1", F::Custom},
      {"00000", F::Special},
      {"00000-0000", F::Special},
      {"000-00-0000", F::Special},
      {"(###) ###-####", F::Special},
      {"CHF #,##0", F::Currency},
      {"HK$#,##0", F::Currency},
      {"Mex$0", F::Currency},
      {"chf 0", F::Time},
      {"CHF hh:mm", F::Time},
      {"AED d", F::Date},
      {"SAR 0", F::Currency},
      {"abc", F::Custom},
      {"\"abc\"", F::Custom},
  };
  for (const auto& [code, category] : cases) EXPECT_EQ(classify_format_category(code), category) << code;
  // Callers compare and print the number of a category.
  EXPECT_EQ(static_cast<int>(F::General), 0);
  EXPECT_EQ(static_cast<int>(F::Scientific), 8);
  EXPECT_EQ(static_cast<int>(F::Custom), 11);
}

TEST(DetectDatetimeFormat, Letters) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},         {"@", false},          {"General", false},  {"gEnErAl", false}, {"yyyy", true},
      {"D", true},         {"h", true},           {"AM/PM", true},     {"a/p", true},      {"0s", false},
      {"#s", false},       {"0 s", true},         {"s", true},         {"mm", false},      {"mm:ss", true},
      {"[h]:mm", false},   {"[h]:mm:ss", true},   {"\\d0", false},     {"\"day\"0", false}, {"0.00", false},
      {"[$-409]d", true},
  };
  for (const auto& [code, is_datetime] : cases) EXPECT_EQ(detect_datetime_format(code), is_datetime) << code;
}

TEST(StripFormatLiterals, DropsEscapesBracketsAndQuotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\d0", "0"}, {"[Red]0\"x\"", "0"}, {"0\\", "0\\"}, {"0[abc", "0"}, {"0\"abc", "0"}, {"\\\u20ac0", "0"},
  };
  for (const auto& [code, stripped] : cases) EXPECT_EQ(strip_format_literals(code), stripped) << code;
  EXPECT_TRUE(has_time_tokens("A/P"));
  EXPECT_FALSE(has_time_tokens("mm"));
  EXPECT_TRUE(has_date_tokens("d"));
  EXPECT_FALSE(has_date_tokens("hh:mm"));
}

TEST(BuildTimeValue, ValueAndFormat) {
  const struct {
    std::uint32_t h, m, s;
    std::optional<std::string_view> current;
    std::optional<std::string> format;
    double value;
  } cases[] = {
      {13, 30, 0, std::nullopt, "h:mm:ss AM/PM", 0.5625},
      {13, 30, 0, "hh:mm", std::nullopt, 0.5625},
      {13, 30, 0, "0.00", "h:mm:ss AM/PM", 0.5625},
      {13, 30, 0, "yyyy-mm-dd", std::nullopt, 0.5625},
      {13, 30, 0, "", "h:mm:ss AM/PM", 0.5625},
      {13, 30, 0, "General", "h:mm:ss AM/PM", 0.5625},
      {0, 0, 1, "[s]", "h:mm:ss AM/PM", 1.0 / 86400},
      {25, 0, 0, std::nullopt, "h:mm:ss AM/PM", 25.0 / 24},
      {4'294'967'295u, 0, 0, std::nullopt, "h:mm:ss AM/PM", 4'294'967'295.0 / 24},
  };
  for (const auto& c : cases) {
    const TimeValue t = build_time_value(c.h, c.m, c.s, c.current);
    EXPECT_EQ(t.format, c.format) << c.current.value_or("none");
    EXPECT_DOUBLE_EQ(t.value, c.value);
  }
}

}  // namespace
}  // namespace vek::formats
