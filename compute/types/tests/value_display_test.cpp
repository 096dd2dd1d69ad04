#include "vek/types/value_display.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "vek/types/cell_value.hpp"

namespace vek::types {
namespace {

TEST(FormatNumberGeneral, Table) {
  struct Case {
    double x;
    std::string text;
  };
  const Case cases[] = {
      // integral below 1e15
      {5, "5"},
      {-5, "-5"},
      {0.0, "0"},
      {-0.0, "0"},
      {1e15 - 1, "999999999999999"},
      {-(1e15 - 1), "-999999999999999"},
      // integral from 1e15 up stays positional, 15 significant digits
      {1e15, "1000000000000000"},
      {123456789012345678.0, "123456789012345000"},
      {1e20, "100000000000000000000"},
      {1e300, "1" + std::string(300, '0')},
      {-1e16, "-10000000000000000"},
      // large with a fraction: exponent form
      {1e15 + 0.5, "1E15"},
      {1234567890123456.5, "1.23456789012346E15"},
      {-1234567890123456.5, "-1.23456789012346E15"},
      // positional
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123.456, "123.456"},
      {99999999999999.99, "100000000000000"},
      {0.0001, "0.0001"},
      {-0.5, "-0.5"},
      {-1234.5, "-1234.5"},
      {0.5, "0.5"},
      {1.5, "1.5"},
      {12345.678901234567, "12345.6789012346"},
      {0.00012345678901234567, "0.000123456789012346"},
      // tiny magnitudes: exponent form
      {0.00001234, "1.234E-5"},
      {0.00001, "1E-5"},
      {-0.00001, "-1E-5"},
      {0.00009999, "9.999E-5"},
      {1.5e-10, "1.5E-10"},
      {1e-300, "1E-300"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      // guards for non-finite input
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number_general(c.x), c.text) << c.text;
}

TEST(ValueDisplay, Table) {
  auto nums = [](std::initializer_list<double> xs) {
    std::vector<CellValue> out;
    for (double x : xs) out.push_back(CellValue::number(x));
    return out;
  };
  struct Case {
    const char* name;
    CellValue value;
    std::string text;
  };
  const Case cases[] = {
      {"number", CellValue::number(2.0 / 3), "0.666666666666667"},
      {"text unchanged", CellValue::from_text(" Ab\xC3\xA9 "), " Ab\xC3\xA9 "},
      {"true", CellValue::boolean(true), "TRUE"},
      {"false", CellValue::boolean(false), "FALSE"},
      {"error without its message", CellValue::error(CellErrorKind::Div0, "detail"), "#DIV/0!"},
      {"circ shows as ref", CellValue::error(CellErrorKind::Circ), "#REF!"},
      {"null", CellValue(), ""},
      {"empty array", CellValue::single_row_array({}), "{}"},
      {"array with columns but no rows", CellValue::single_column_array({}), "{}"},
      {"2 by 2", CellValue::new_array(nums({1, 2, 3, 4}), 2), "{1,2;3,4}"},
      {"column", CellValue::single_column_array(nums({1, 2})), "{1;2}"},
      {"nested array",
       CellValue::single_row_array({CellValue::from_text("a"), CellValue::single_row_array(nums({1, 2}))}),
       "{a,{1,2}}"},
      {"checked true", CellValue::control({CellControlType::Checkbox, true, true}), "\u2611 TRUE"},
      {"unchecked but true", CellValue::control({CellControlType::Checkbox, false, true}), "\u2610 TRUE"},
      {"checked but false", CellValue::control({CellControlType::Checkbox, true, false}), "\u2611 FALSE"},
      {"image alt text",
       CellValue::image({SharedText("http://x/p.png"), SharedText("a cat"), CellImageSizing::Fit, {}, {}}), "a cat"},
      {"image source", CellValue::image({SharedText("http://x/p.png"), std::nullopt, CellImageSizing::Fit, {}, {}}),
       "http://x/p.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(display_text(c.value), c.text) << c.name;
  std::string sink = "prefix:";
  write_display(sink, CellValue::number(1.5));
  EXPECT_EQ(sink, "prefix:1.5");
}

}  // namespace
}  // namespace vek::types
