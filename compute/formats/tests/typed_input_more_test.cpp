#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vek/formats/typed_input.hpp"

namespace vek::formats {
namespace {

using types::CellErrorKind;
using types::CellValue;
using P = PreservedParseCategory;

// Cases beyond the main table: other categories, designator and range
// limits, blanks, overflow and the locale fallback.
TEST(ParseTypedInput, MoreCases) {
  struct Case {
    const char* name;
    std::string input;
    std::function<void(ValueParseOptions&)> tweak;
    CellValue want;
    std::optional<P> preserved;
  };
  auto category = [](FormatCategory c) { return [c](ValueParseOptions& o) { o.category = c; }; };
  const auto none = [](ValueParseOptions&) {};
  const double hms_12_15 = (12 * 3600 + 15 * 60) / 86400.0;
  const std::vector<Case> cases = {
      {"error literal div0", "#DIV/0!", none, CellValue::error(CellErrorKind::Div0), {}},
      {"noon with designator", "12:15 PM", none, CellValue::number(hms_12_15), {}},
      {"designator without blank", "9:30pm", none, CellValue::number((21 * 3600 + 30 * 60) / 86400.0), {}},
      {"minute 60", "10:60", none, CellValue::from_text("10:60"), {}},
      {"hour 13 with designator", "13:00 PM", none, CellValue::from_text("13:00 PM"), {}},
      {"custom category reads time", "9:30", category(FormatCategory::Custom),
       CellValue::number(9.5 / 24), {}},
      {"number category reads no date", "1/2/2024", category(FormatCategory::Number),
       CellValue::from_text("1/2/2024"), {}},
      {"fraction with blanks", " -3 / 4 ", category(FormatCategory::Fraction), CellValue::number(-0.75), {}},
      {"exponent overflow is text", "1e400", none, CellValue::from_text("1e400"), {}},
      {"leading zeros convert by default", "007", none, CellValue::number(7), {}},
      {"text keeps its blanks", " hello ", none, CellValue::from_text(" hello "), {}},
      {"unknown locale reads as en-US", "1/2/2024", [](ValueParseOptions& o) { o.locale = "xx-YY"; },
       CellValue::number(45293), {}},
      {"time kept", "9:30", [](ValueParseOptions& o) { o.policy.convert_time_like_text = false; },
       CellValue::from_text("9:30"), P::TimeLikeText},
  };
  for (const Case& c : cases) {
    ValueParseOptions options;
    c.tweak(options);
    const ParsedInput got = parse_typed_input(c.input, options);
    if (c.want.is_number() && got.value.is_number()) {
      EXPECT_DOUBLE_EQ(got.value.as_number(), c.want.as_number()) << c.name;
    } else {
      EXPECT_EQ(got.value, c.want) << c.name;
    }
    EXPECT_EQ(got.preserved, c.preserved) << c.name;
  }
  EXPECT_EQ(parse_time_text("9:30 PM", "xx-YY"), (21 * 3600 + 30 * 60) / 86400.0);
}

}  // namespace
}  // namespace vek::formats
