#include "vek/formats/typed_input.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vek::formats {
namespace {

using types::CellErrorKind;
using types::CellValue;
using P = PreservedParseCategory;

ValueParseOptions defaults() { return ValueParseOptions{}; }

ValueParseOptions with(void (*edit)(ValueParseOptions&)) {
  ValueParseOptions o;
  edit(o);
  return o;
}

struct Case {
  const char* name;
  const char* input;
  ValueParseOptions options;
  CellValue want;
  std::optional<P> preserved;
};

CellValue num(double d) { return CellValue::number(d); }
CellValue text(const char* s) { return CellValue::from_text(s); }

TEST(ParseTypedInput, Table) {
  const ValueParseOptions no_dates = with([](ValueParseOptions& o) { o.policy.convert_date_like_text = false; });
  const ValueParseOptions d1904 = with([](ValueParseOptions& o) { o.date1904 = true; });
  const ValueParseOptions date_cat = with([](ValueParseOptions& o) { o.category = FormatCategory::Date; });
  const ValueParseOptions fraction = with([](ValueParseOptions& o) { o.category = FormatCategory::Fraction; });
  const ValueParseOptions fraction_kept = with([](ValueParseOptions& o) {
    o.category = FormatCategory::Fraction;
    o.policy.convert_fraction_like_text = false;
  });
  const ValueParseOptions no_sci = with([](ValueParseOptions& o) { o.policy.convert_scientific_notation = false; });
  const ValueParseOptions no_long = with([](ValueParseOptions& o) { o.policy.convert_long_digit_numbers = false; });
  const ValueParseOptions no_zero = with([](ValueParseOptions& o) { o.policy.convert_leading_zero_numbers = false; });
  const ValueParseOptions no_pct = with([](ValueParseOptions& o) { o.policy.convert_percent_suffix = false; });
  const ValueParseOptions no_pct_cur = with([](ValueParseOptions& o) {
    o.policy.convert_percent_suffix = false;
    o.policy.convert_currency_symbol = false;
  });
  const ValueParseOptions no_cur = with([](ValueParseOptions& o) { o.policy.convert_currency_symbol = false; });
  const ValueParseOptions no_fmt = with([](ValueParseOptions& o) { o.policy.convert_formatted_numbers = false; });
  const ValueParseOptions no_time = with([](ValueParseOptions& o) { o.policy.convert_time_like_text = false; });
  const ValueParseOptions percent = with([](ValueParseOptions& o) { o.category = FormatCategory::Percentage; });

  const Case cases[] = {
      {"blanks are empty", "   ", defaults(), CellValue::null(), {}},
      {"boolean with blanks", " TRUE ", defaults(), CellValue::boolean(true), {}},
      {"boolean any case", "fAlSe", defaults(), CellValue::boolean(false), {}},
      {"error literal any case", "#n/a", defaults(), CellValue::error(CellErrorKind::Na), {}},
      {"slash date", "1/2/2024", defaults(), num(45293), {}},
      {"slash date 1904", "1/2/2024", d1904, num(43831), {}},
      {"date kept as text", "1/2/2024", no_dates, text("1/2/2024"), P::DateLikeText},
      {"impossible date is text", "2/30/2024", defaults(), text("2/30/2024"), {}},
      {"day-month name-year", "15-mar-2024", defaults(), num(45366), {}},
      {"iso date", "2024-03-15", defaults(), num(45366), {}},
      {"month name day, year", "Mar 15, 2024", defaults(), num(45366), {}},
      {"year before 1900 is no date", "1/2/1899", defaults(), text("1/2/1899"), {}},
      {"pm time", "9:30 pm", defaults(), num((21 * 3600 + 30 * 60) / 86400.0), {}},
      {"midnight am", "12:00 AM", defaults(), num(0), {}},
      {"hour zero with designator", "0:30 AM", defaults(), text("0:30 AM"), {}},
      {"hour 24", "24:00", defaults(), text("24:00"), {}},
      {"seconds", "13:05:07", defaults(), num((13 * 3600 + 5 * 60 + 7) / 86400.0), {}},
      {"time kept as text", "13:05", no_time, text("13:05"), P::TimeLikeText},
      {"date category reads no time", "9:30", date_cat, text("9:30"), {}},
      {"fraction", "3/4", fraction, num(0.75), {}},
      {"fraction by zero", "1/0", fraction, text("1/0"), {}},
      {"fraction kept", "3/4", fraction_kept, text("3/4"), P::FractionLikeText},
      {"scientific", "1E5", defaults(), num(100000), {}},
      {"scientific signed exponent", "1e+5", defaults(), num(100000), {}},
      {"scientific kept", "1e+5", no_sci, text("1e+5"), P::ScientificNotation},
      {"16 digits kept", "1234567890123456", no_long, text("1234567890123456"), P::LongDigitNumber},
      {"15 digits number", "123456789012345", no_long, num(123456789012345.0), {}},
      {"16 digits converted", "1234567890123456", defaults(), num(1234567890123456.0), {}},
      {"leading zeros kept", "007", no_zero, text("007"), P::LeadingZeroNumber},
      {"negative leading zeros kept", "-007", no_zero, text("-007"), P::LeadingZeroNumber},
      {"zeros only", "000", no_zero, num(0), {}},
      {"zero", "0", no_zero, num(0), {}},
      {"decimal below one", "0.5", no_zero, num(0.5), {}},
      {"parenthesised thousands", "(1,234.50)", defaults(), num(-1234.5), {}},
      {"european separators", "1.234,56", defaults(), num(1234.56), {}},
      {"comma decimal", "1,5", defaults(), num(1.5), {}},
      {"comma thousands", "1,234", defaults(), num(1234), {}},
      {"comma four digits", "12,3456", defaults(), num(123456), {}},
      {"two decimal commas", "1,234,5", defaults(), text("1,234,5"), {}},
      {"dollar first", "$5", defaults(), num(5), {}},
      {"dollar last", "5$", defaults(), num(5), {}},
      {"euro and blank", "\u20ac 5", defaults(), num(5), {}},
      {"minus dollar", "-$5", defaults(), num(-5), {}},
      {"parenthesised dollar", "($5)", defaults(), num(-5), {}},
      {"double negative", "(-5)", defaults(), num(5), {}},
      {"leading plus", "+5", defaults(), text("+5"), {}},
      {"point percent", ".5%", defaults(), text(".5%"), {}},
      {"other currency", "CHF 5", defaults(), text("CHF 5"), {}},
      {"point five", ".5", defaults(), num(0.5), {}},
      {"percent", "50%", defaults(), num(0.5), {}},
      {"negative percent with blank", "-50 %", defaults(), num(-0.5), {}},
      {"percent kept", "50%", no_pct, text("50%"), P::PercentSuffix},
      {"percent checked before currency", "$50%", no_pct_cur, text("$50%"), P::PercentSuffix},
      {"currency kept untrimmed", "  $5 ", no_cur, text("  $5 "), P::CurrencySymbol},
      {"formatted kept", "1,234", no_fmt, text("1,234"), P::FormattedNumber},
      {"percentage category divides", "50", percent, num(0.5), {}},
      {"percentage category keeps formatted", "1,000", percent, num(1000), {}},
      {"plain text", "hello", defaults(), text("hello"), {}},
  };
  for (const Case& c : cases) {
    const ParsedInput got = parse_typed_input(c.input, c.options);
    if (c.want.is_number() && got.value.is_number()) {
      EXPECT_NEAR(got.value.as_number(), c.want.as_number(), 1e-12) << c.name;
    } else {
      EXPECT_EQ(got.value, c.want) << c.name;
    }
    EXPECT_EQ(got.preserved, c.preserved) << c.name;
  }
}

TEST(ParseTypedInput, HelperPredicates) {
  for (const char* yes : {"12", "-12", "1.5", ".5", "-.5"}) EXPECT_TRUE(is_plain_decimal(yes)) << yes;
  for (const char* no : {"12.", "-", "+1", "1e5", " 1", ""}) EXPECT_FALSE(is_plain_decimal(no)) << no;
  EXPECT_TRUE(looks_formatted("1,0"));
  EXPECT_TRUE(looks_formatted("(5)"));
  EXPECT_FALSE(looks_formatted("5)"));
  EXPECT_EQ(types::name_of(P::FormattedNumber), "formattedNumber");
}

}  // namespace
}  // namespace vek::formats
