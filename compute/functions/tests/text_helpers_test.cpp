#include "vek/functions/text_helpers.hpp"
#include "vek/types/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vek::functions {
namespace {

TEST(TrimWhitespace, Cases) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {" a b ", "a b"},
      {"\t\n\v\f\r x \r", "x"},
      {"\xC2\x85" "x" "\xC2\xA0", "x"},                   // U+0085, U+00A0
      {"\xE1\x9A\x80" "x" "\xE2\x80\x8A", "x"},           // U+1680, U+200A
      {"\xE2\x80\xA8\xE2\x80\xA9" "x" "\xE2\x80\xAF", "x"},  // U+2028, U+2029, U+202F
      {"\xE2\x81\x9F" "x" "\xE3\x80\x80", "x"},           // U+205F, U+3000
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},           // U+200B is not white space
      {"   ", ""},
      {"", ""},
      {"x\xC2", "x\xC2"},                                 // a broken trailing byte stays
  };
  for (const Case& c : cases) EXPECT_EQ(types::trim_white_space(c.in), c.out) << c.in;
}

TEST(MessageNumber, ShortestPlainDecimal) {
  struct Case {
    double x;
    std::string text;
  };
  const Case cases[] = {
      {3.0, "3"},
      {0.5, "0.5"},
      {-1.5, "-1.5"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789012345680.0, "123456789012345680"},
      {1e300, "1" + std::string(300, '0')},  // the shortest digits, not the double's exact value
      {-2.5e22, "-25000000000000000000000"},
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
      {-0.0, "-0"},
      {1234.5678, "1234.5678"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_number(c.x), c.text);
  std::string tiny = message_number(std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(tiny.size(), 2u + 324u);
  EXPECT_EQ(tiny.back(), '5');
}

}  // namespace
}  // namespace vek::functions
