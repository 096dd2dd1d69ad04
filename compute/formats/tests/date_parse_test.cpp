#include "vek/formats/date_parse.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vek::formats {
namespace {

struct Case {
  const char* text;
  const char* locale;
  int default_year;
  std::optional<double> serial;
  const char* format;  // checked when a serial is expected and this is set
};

TEST(ParseDateText, FormsValidationAndPivot) {
  const Case cases[] = {
      {"2024-01-15", "en-US", 2024, 45306, "yyyy-mm-dd"},
      {" 2024-01-15 ", "en-US", 2024, 45306, "yyyy-mm-dd"},
      {"2024-1-5", "en-US", 2024, 45296, nullptr},
      {"+2024-01-15", "en-US", 2024, 45306, nullptr},
      {"2024-+01-15", "en-US", 2024, 45306, nullptr},
      {"1900-01-01", "en-US", 2024, 1, nullptr},
      {"1900-02-28", "en-US", 2024, 59, nullptr},
      {"1900-02-29", "en-US", 2024, 60, nullptr},
      {"1900-03-01", "en-US", 2024, 61, nullptr},
      {"9999-12-31", "en-US", 2024, 2958465, nullptr},
      {"1899-12-31", "en-US", 2024, std::nullopt, nullptr},
      {"10000-01-01", "en-US", 2024, std::nullopt, nullptr},
      {"2024-13-01", "en-US", 2024, std::nullopt, nullptr},
      {"2024-02-30", "en-US", 2024, std::nullopt, nullptr},
      {"2024-01-15 10:30", "en-US", 2024, std::nullopt, nullptr},
      {"2024-01-15T10:00", "en-US", 2024, std::nullopt, nullptr},
      {"24-01-15", "en-US", 2024, std::nullopt, nullptr},
      {"1/15/2024", "en-US", 2024, 45306, "M/d/yyyy"},
      {"01/15/2024", "en-US", 2024, 45306, nullptr},
      {"1/15/24", "en-US", 2024, 45306, nullptr},
      {"1/15/29", "en-US", 2024, 47133, nullptr},
      {"1/15/30", "en-US", 2024, 10973, nullptr},
      {"1/15/0", "en-US", 2024, 36540, nullptr},
      {"1/15/100", "en-US", 2024, std::nullopt, nullptr},
      {"1/15/-5", "en-US", 2024, std::nullopt, nullptr},
      {"1/1/02024", "en-US", 2024, 45292, nullptr},
      {"15/1/2024", "en-US", 2024, std::nullopt, nullptr},
      {"15/1/2024", "de-DE", 2024, 45306, "M/d/yyyy"},
      {"1/15/2024", "de-DE", 2024, std::nullopt, nullptr},
      {"15.01.2024", "de-DE", 2024, std::nullopt, nullptr},
      {"1/15", "en-US", 2024, std::nullopt, nullptr},
      {"1/2/3/4", "en-US", 2024, std::nullopt, nullptr},
      {"1//2024", "en-US", 2024, std::nullopt, nullptr},
      {"1 /15/2024", "en-US", 2024, std::nullopt, nullptr},
      {"15-Jan-2024", "en-US", 2024, 45306, "d-mmm-yyyy"},
      {"15-jan-24", "en-US", 2024, 45306, nullptr},
      {"15-JANUARY-2024", "en-US", 2024, 45306, nullptr},
      {"15-Janxyz-2024", "en-US", 2024, 45306, nullptr},
      {"15-Sept-2024", "en-US", 2024, 45550, nullptr},
      {"15-Ja-2024", "en-US", 2024, std::nullopt, nullptr},
      {"15-Jan", "en-US", 2024, std::nullopt, nullptr},
      {"Jan-15-2024", "en-US", 2024, std::nullopt, nullptr},
      {"Jan 15, 2024", "en-US", 2024, 45306, "d-mmm-yyyy"},
      {"January 15 2024", "en-US", 2024, 45306, nullptr},
      {"15, Jan, 2024", "en-US", 2024, 45306, nullptr},
      {"Jan,15,2024", "en-US", 2024, 45306, nullptr},
      {"15 January 2024", "en-US", 2024, 45306, nullptr},
      {"Jan\t15\u00a02024", "en-US", 2024, 45306, nullptr},
      {"Jan 15", "en-US", 2024, 45306, nullptr},
      {"Jan 15", "en-US", 1999, 36175, nullptr},
      {"15 Jan", "en-US", 2024, 45306, nullptr},
      {"15 Jan", "en-US", 1999, 36175, nullptr},
      {"Jan x 2024", "en-US", 2024, std::nullopt, nullptr},
      {"Mayo 5 2024", "en-US", 2024, 45417, nullptr},
      {"Jan\u300015\u30002024", "en-US", 2024, 45306, nullptr},
      {"Feb 29", "en-US", 2024, 45351, nullptr},
      {"Feb 29", "en-US", 1999, std::nullopt, nullptr},
      {"Jan 15 2024 10:30", "en-US", 2024, 45306, nullptr},
      {"Monday, Jan 15, 2024", "en-US", 2024, std::nullopt, nullptr},
      {"2024 Jan 15", "en-US", 2024, std::nullopt, nullptr},
      {"Jan 2024", "en-US", 2024, std::nullopt, nullptr},
      {"Jan 15 2024x", "en-US", 2024, std::nullopt, nullptr},
      {"Junk 5 2024", "en-US", 2024, 45448, nullptr},
      {"15 janvier 2024", "fr-FR", 2024, 45306, nullptr},
      {"15 janv. 2024", "fr-FR", 2024, 45306, nullptr},
      {"15 janv 2024", "fr-FR", 2024, std::nullopt, nullptr},
      {"15 ene. 2024", "es-ES", 2024, 45306, nullptr},
      {"15-ene-2024", "es-ES", 2024, std::nullopt, nullptr},
      {"15 enero 2024", "es-ES", 2024, 45306, nullptr},
      {"15 de enero de 2024", "es-ES", 2024, std::nullopt, nullptr},
      {"15 \u4e00\u6708 2024", "zh-CN", 2024, 45306, nullptr},
      {"15 1\u6708 2024", "zh-CN", 2024, 45306, nullptr},
      {"2024-01-15", "ja-JP", 2024, 45306, "yyyy-mm-dd"},
      {"15 \u5341\u4e8c\u6708 2024", "zh-CN", 2024, 45641, nullptr},
      {"2024/1/15", "ja-JP", 2024, std::nullopt, nullptr},
      {"", "en-US", 2024, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    const auto got = parse_date_text(c.text, *LocaleInfo::for_code(c.locale), c.default_year);
    ASSERT_EQ(got.has_value(), c.serial.has_value()) << c.text << " / " << c.locale;
    if (!got) continue;
    EXPECT_EQ(got->serial, *c.serial) << c.text;
    if (c.format != nullptr) {
      EXPECT_EQ(got->format, c.format) << c.text;
    }
  }
}

// A typed date reads in the locale first; the fixed English forms follow
// only where the locale's forms read nothing.
TEST(ParseTypedDate, LocaleFormsThenFixedEnglishForms) {
  const struct {
    const char* text;
    const char* locale;
    std::optional<double> serial;
  } cases[] = {
      {"15/1/2024", "fr-FR", 45306},      // the locale's day-first slash form
      {"1/15/2024", "fr-FR", 45306},      // not a date day-first: month/day/year
      {" 1/15/2024 ", "fr-FR", 45306},    // trimmed first
      {"15-Jan-2024", "fr-FR", 45306},    // "Jan" is no French month: day-Mon-year
      {"15-JAN-2024", "fr-FR", 45306},    // any ASCII case
      {"Jan 15, 2024", "fr-FR", 45306},   // "Mon D, YYYY"
      {"Jan 15 2024", "fr-FR", std::nullopt},  // no separator, no fixed form
      {"1/15/24", "fr-FR", std::nullopt},      // the fixed forms take four-digit years only
      {"1/15/2201", "fr-FR", std::nullopt},    // and years up to 2200
      {"2/30/2024", "fr-FR", std::nullopt},
      {"Jan 15", "en-US", 36540},  // no year: 2000
      {"1/15", "en-US", std::nullopt},
      {"15-Mar-2024", "en-US", 45366},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_typed_date(c.text, *LocaleInfo::for_code(c.locale)), c.serial) << c.text << " / " << c.locale;
  }
}

TEST(FirstDateFieldLetter, BuiltInPatternsAndQuoting) {
  const std::pair<const char*, char> locales[] = {{"en-US", 'M'}, {"en-GB", 'd'}, {"de-DE", 'd'}, {"fr-FR", 'd'},
                                                  {"es-ES", 'd'}, {"it-IT", 'd'}, {"pt-BR", 'd'}, {"ja-JP", 'y'},
                                                  {"zh-CN", 'y'}, {"ko-KR", 'y'}};
  for (const auto& [code, letter] : locales) {
    EXPECT_EQ(first_date_field_letter(LocaleInfo::for_code(code)->short_date_pattern), letter) << code;
  }
  EXPECT_EQ(first_date_field_letter("'M'dd"), 'd');
  EXPECT_EQ(first_date_field_letter("\\M yyyy"), 'y');
  EXPECT_EQ(first_date_field_letter("\\Myyyy"), std::nullopt);  // the run follows a letter
  EXPECT_EQ(first_date_field_letter("xMd"), std::nullopt);
}

TEST(LocaleInfo, ForCodeIsExact) {
  EXPECT_EQ(LocaleInfo::for_code("en-US"), LocaleInfo::en_us());
  for (const char* bad : {"en-us", "en", "", "en_US", "xx-XX"}) {
    EXPECT_FALSE(LocaleInfo::for_code(bad)) << bad;
  }
  const LocaleInfo fr = *LocaleInfo::for_code("fr-FR");
  EXPECT_EQ(fr.group_separator, "\u00a0");
  EXPECT_TRUE(fr.am_designator.empty());
  const LocaleInfo de = *LocaleInfo::for_code("de-DE");
  EXPECT_TRUE(de.am_designator.empty());
  EXPECT_TRUE(de.pm_designator.empty());
  const LocaleInfo ko = *LocaleInfo::for_code("ko-KR");
  EXPECT_EQ(ko.date_separator, "-");
  EXPECT_EQ(ko.short_time_pattern, "tt h:mm");
  EXPECT_EQ(ko.true_text, "TRUE");
  for (const char* code : {"ja-JP", "zh-CN", "ko-KR"}) {
    const LocaleInfo l = *LocaleInfo::for_code(code);
    EXPECT_EQ(l.true_text, "TRUE") << code;
    EXPECT_EQ(l.false_text, "FALSE") << code;
    EXPECT_EQ(l.list_separator, ",") << code;
  }
  // Day arrays begin with Sunday, also where the week begins on Monday.
  const std::pair<const char*, const char*> sundays[] = {
      {"en-GB", "Sunday"}, {"de-DE", "Sonntag"}, {"fr-FR", "dimanche"}, {"es-ES", "domingo"},
      {"it-IT", "domenica"}, {"pt-BR", "domingo"}, {"ko-KR", "\uc77c\uc694\uc77c"}};
  for (const auto& [code, sunday] : sundays) EXPECT_EQ(LocaleInfo::for_code(code)->day_names[0], sunday) << code;
  EXPECT_EQ(LocaleInfo::for_code("zh-CN")->month_names[11], "\u5341\u4e8c\u6708");
  EXPECT_EQ(LocaleInfo::for_code("ja-JP")->month_abbreviations, LocaleInfo::for_code("zh-CN")->month_abbreviations);
}

}  // namespace
}  // namespace vek::formats
