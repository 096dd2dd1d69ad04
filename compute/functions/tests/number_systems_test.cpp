// BASE, DECIMAL, ROMAN, ARABIC and the radix reading they share.
#include <gtest/gtest.h>

#include "function_cases.hpp"
#include "vek/functions/text_helpers.hpp"

namespace vek::functions::testing {
namespace {

TEST(NumberSystems, ParseIntegerRadix) {
  using E = RadixParseError;
  struct Case {
    std::string_view text;
    unsigned radix;
    std::expected<std::int64_t, E> want;
  };
  const Case cases[] = {
      {"ff", 16, 255},
      {"-FF", 16, -255},
      {"+11", 2, 3},
      {"z", 36, 35},
      {"9223372036854775807", 10, INT64_MAX},
      {"-9223372036854775808", 10, INT64_MIN},
      {"9223372036854775808", 10, std::unexpected(E::PositiveOverflow)},
      {"-9223372036854775809", 10, std::unexpected(E::NegativeOverflow)},
      {"", 10, std::unexpected(E::Empty)},
      {"-", 10, std::unexpected(E::InvalidDigit)},
      {"2", 2, std::unexpected(E::InvalidDigit)},
      {" 1", 2, std::unexpected(E::InvalidDigit)},
      {"1.5", 10, std::unexpected(E::InvalidDigit)},
      {"+-1", 10, std::unexpected(E::InvalidDigit)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_integer_radix(c.text, c.radix), c.want) << c.text;
}

TEST(NumberSystems, BaseAndDecimal) {
  run_cases({
      {"BASE", {num(255), num(16)}, txt("FF")},
      {"BASE", {num(7), num(2), num(8)}, txt("00000111")},
      {"BASE", {num(255), num(16), num(1)}, txt("FF")},
      {"BASE", {num(0), num(36)}, txt("0")},
      {"BASE", {num(35), num(36)}, txt("Z")},
      {"BASE", {num(10), num(1.9)}, err(Num, "BASE: radix must be 2-36, got 1")},
      {"BASE", {num(10), num(37)}, err(Num, "BASE: radix must be 2-36, got 37")},
      {"BASE", {num(-1.5), num(2)}, err(Num, "BASE: number must be >= 0, got -1")},
      {"BASE", {num(-0.5), num(2)}, txt("0")},
      {"BASE", {num(10), num(2), num(256)}, err(Num, "BASE: min_length must be <= 255, got 256")},
      {"BASE", {num(-1), num(1)}, err(Num, "BASE: radix must be 2-36, got 1")},
      {"BASE", {num(1), num(2), txt("x")}, err(Value)},
      {"BASE", {txt("x"), err(Na, "r")}, err(Na, "r")},
      {"DECIMAL", {txt("FF"), num(16)}, num(255)},
      {"DECIMAL", {txt("ff"), num(16)}, num(255)},
      {"DECIMAL", {txt("+11"), num(2)}, num(3)},
      {"DECIMAL", {txt("Z"), num(36)}, num(35)},
      {"DECIMAL", {txt("-ff"), num(16)}, num(-255)},
      {"DECIMAL", {num(11), num(2)}, num(3)},
      {"DECIMAL", {txt("2"), num(2)}, err(Num, "DECIMAL: '2' is not valid in base 2")},
      {"DECIMAL", {txt(" FF"), num(16)}, err(Num, "DECIMAL: ' FF' is not valid in base 16")},
      {"DECIMAL", {txt(""), num(16)}, err(Num, "DECIMAL: text must not be empty")},
      {"DECIMAL", {txt("x"), num(1)}, err(Num, "DECIMAL: radix must be 2-36, got 1")},
      {"DECIMAL", {txt("zzzzzzzzzzzzzzz"), num(36)}, err(Num, "DECIMAL: 'zzzzzzzzzzzzzzz' is not valid in base 36")},
  });
}

TEST(NumberSystems, RomanAndArabic) {
  run_cases({
      {"ROMAN", {num(1999)}, txt("MCMXCIX")},
      {"ROMAN", {num(499), num(0)}, txt("CDXCIX")},
      {"ROMAN", {num(499), num(1)}, txt("LDVLIV")},
      {"ROMAN", {num(499), num(2)}, txt("XDIX")},
      {"ROMAN", {num(499), num(3)}, txt("VDIV")},
      {"ROMAN", {num(499), num(4)}, txt("ID")},
      {"ROMAN", {num(1999), num(4)}, txt("MIM")},
      {"ROMAN", {num(45), num(1)}, txt("VL")},
      {"ROMAN", {num(95), num(4)}, txt("VC")},
      {"ROMAN", {num(499), boolean(false)}, txt("ID")},
      {"ROMAN", {num(499), boolean(true)}, txt("CDXCIX")},
      {"ROMAN", {num(3999.9)}, txt("MMMCMXCIX")},
      {"ROMAN", {num(0)}, err(Value, "ROMAN: number must be 1-3999, got 0")},
      {"ROMAN", {num(4000)}, err(Value, "ROMAN: number must be 1-3999, got 4000")},
      {"ROMAN", {num(10), num(5)}, err(Value, "ROMAN: form must be 0-4, got 5")},
      {"ROMAN", {num(0), num(-1)}, err(Value, "ROMAN: form must be 0-4, got -1")},  // the form first
      {"ARABIC", {txt("MCMXCIX")}, num(1999)},
      {"ARABIC", {txt(" mcmxcix\xC2\xA0")}, num(1999)},
      {"ARABIC", {txt("-XIV")}, num(-14)},
      {"ARABIC", {txt("")}, num(0)},
      {"ARABIC", {txt("-")}, num(0)},
      {"ARABIC", {txt("IIII")}, num(4)},
      {"ARABIC", {txt("IC")}, num(99)},
      {"ARABIC", {txt("VX")}, num(5)},
      {"ARABIC", {txt("MMMMM")}, num(5000)},
      {"ARABIC", {txt("XQ")}, err(Value, "ARABIC: invalid Roman numeral character 'Q'")},
      {"ARABIC", {txt("aXb")}, err(Value, "ARABIC: invalid Roman numeral character 'B'")},  // the last one
      {"ARABIC", {txt("X\xC3\xA9")}, err(Value, "ARABIC: invalid Roman numeral character '\xC3\x89'")},
      {"ARABIC", {num(5)}, err(Value, "ARABIC: invalid Roman numeral character '5'")},
  });
}

}  // namespace
}  // namespace vek::functions::testing
