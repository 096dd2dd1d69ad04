// Random and mutated codes and values: parsing and rendering never fail, the
// parser always gives a section, and the work stays proportional to the input
// (checked by the sizes of the results, which bound what was done).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "vek/formats/value_format.hpp"
#include "vek/formats/format_detection.hpp"
#include "vek/formats/number_format.hpp"
#include "vek/formats/render_number.hpp"

namespace vek::formats {
namespace {

constexpr const char* kSeeds[] = {
    "General", "#,##0.00;[Red](#,##0.00)", "0.00E+00", "yyyy-mm-dd h:mm AM/PM", "# ?/?", "\"Total: \"@",
    "[>=100]\"big\";[<0]\"neg\";0", "[h]:mm:ss.000", "_($* #,##0.00_)", "[$\u20ac-407]#,##0", "# ?/16", ";;;",
    "dddd, mmmm d", "0%", "000-0000", "mmmmm A/P", "[Color12]0.0,,\"M\"", "\\d\\-0*x", "0;-0;\"zero\";@",
};
constexpr std::string_view kAlphabet = "0#?.,%Ee+-\"\\*_@[]<>=;/$ydmhsAPGgeneral:1234567890 \u20ac\u4e2d";

double random_value(std::mt19937_64& rng) {
  switch (rng() % 8) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return (rng() % 2 ? 1 : -1) * std::numeric_limits<double>::infinity();
    case 2: return std::bit_cast<double>(rng());  // any bit pattern, subnormals included
    case 3: return static_cast<double>(static_cast<std::int64_t>(rng() % 6'000'000) - 1'000'000);
    case 4: return std::ldexp(static_cast<double>(rng() % 1'000'000), static_cast<int>(rng() % 200) - 100);
    default: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
  }
}

std::string mutate(std::string code, std::mt19937_64& rng) {
  const int edits = static_cast<int>(rng() % 6);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = code.empty() ? 0 : rng() % (code.size() + 1);
    switch (rng() % 4) {
      case 0: code.insert(at, 1, kAlphabet[rng() % kAlphabet.size()]); break;  // may split UTF-8
      case 1:
        if (at < code.size()) code.erase(at, 1);
        break;
      case 2: code.insert(at, code.substr(0, rng() % (code.size() + 1))); break;
      default: code.insert(at, std::string(rng() % 40, "0#?,.dmhs;"[rng() % 10])); break;
    }
  }
  return code;
}

TEST(FormatRobustness, RandomAndMutatedCodes) {
  std::mt19937_64 rng(20240101);
  const LocaleInfo* locales[] = {&locale_or_en_us("en-US"), &locale_or_en_us("de-DE"), &locale_or_en_us("fr-FR"),
                                 &locale_or_en_us("zh-CN")};
  for (int i = 0; i < 20'000; ++i) {
    std::string code;
    if (rng() % 3 == 0) {
      for (std::size_t n = rng() % 30; n > 0; --n) code += kAlphabet[rng() % kAlphabet.size()];
    } else {
      code = mutate(kSeeds[rng() % std::size(kSeeds)], rng);
    }
    const double value = random_value(rng);
    const LocaleInfo& locale = *locales[rng() % std::size(locales)];

    const NumberFormatCode parsed = parse_number_format(code);
    ASSERT_FALSE(parsed.sections.empty()) << code;
    std::size_t token_count = 0;
    for (const FormatSection& s : parsed.sections) token_count += s.tokens.size();
    ASSERT_LE(token_count, code.size()) << code;
    ASSERT_LE(parsed.sections.size(), code.size() + 1) << code;

    // Every token writes at most a name, a number or a field of digits, so
    // the text is bounded by the code's length (no field over 65,535).
    const FormattedValue shown = render_number(code, locale, value);
    ASSERT_LE(shown.text.size(), 64 * code.size() + 3 * 65'536) << code;
    ASSERT_FALSE(shown.is_error);

    const std::string text = "t\u00e9xt";
    ASSERT_LE(format_text_with_code(text, code).size(), code.size() * (text.size() + 4) + text.size()) << code;
    (void)classify_format_category(code);
    (void)detect_datetime_format(code);
    (void)build_time_value(static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng()),
                           static_cast<std::uint32_t>(rng()), code);
  }
}

TEST(FormatRobustness, LongCodesStayLinear) {
  // Codes whose naive handling is quadratic: many sections, many months
  // between literals, many fraction bars and decimal points.
  const std::size_t n = 200'000;
  const std::string codes[] = {
      std::string(n, ';'),
      [&] {
        std::string s;
        while (s.size() < n) s += "m\"x\"";
        return s;
      }(),
      [&] {
        std::string s = "0";
        while (s.size() < n) s += "/0";
        return s;
      }(),
      [&] {
        std::string s = "0";
        while (s.size() < n) s += ".0";
        return s;
      }(),
      [&] {
        std::string s;
        while (s.size() < n) s += "[>1]";
        return s;
      }(),
  };
  for (const std::string& code : codes) {
    const FormattedValue shown = render_number(code, LocaleInfo::en_us(), 1234.5);
    EXPECT_LE(shown.text.size(), 64 * code.size() + 3 * 65'536);
    EXPECT_EQ(format_text_with_code("abc", code).size() <= 3 * code.size() + 3, true);
  }
}

}  // namespace
}  // namespace vek::formats
