// The argument readers of the engineering functions, BITAND to BITRSHIFT,
// DELTA, GESTEP and the twelve radix conversions.
#include <gtest/gtest.h>

#include "function_cases.hpp"
#include "vek/functions/arg_readers.hpp"

namespace vek::functions::testing {
namespace {

TEST(ArgReaders, NumberTextAndDefaults) {
  const std::vector<CellValue> args = {txt(" 12 "), txt("1/2/2024"), txt("abc"), err(Div0, "why"),
                                       boolean(true), empty(),       array({num(1)}, 1)};
  EXPECT_EQ(number_arg(args, 0), 12.0);
  EXPECT_EQ(number_arg(args, 1), 45293.0);
  EXPECT_EQ(number_arg(args, 2), std::unexpected(err(Value)));
  EXPECT_EQ(number_arg(args, 3), std::unexpected(err(Div0, "why")));  // whole, message included
  EXPECT_EQ(number_arg(args, 4), 1.0);
  EXPECT_EQ(number_arg(args, 5), 0.0);
  EXPECT_EQ(number_arg(args, 6), std::unexpected(err(Value)));
  EXPECT_EQ(number_arg(args, 9), 0.0);  // beyond the arguments: empty
  EXPECT_EQ(text_arg(args, 0)->view(), " 12 ");
  EXPECT_EQ(text_arg(args, 3).error(), err(Div0, "why"));
  EXPECT_EQ(text_arg(args, 4)->view(), "TRUE");
  EXPECT_EQ(text_arg(args, 6).error(), err(Value));
  EXPECT_EQ(text_arg(args, 9)->view(), "");
  EXPECT_EQ(number_arg_or(args, 5, 7), 7.0);
  EXPECT_EQ(number_arg_or(args, 9, 7), 7.0);
  EXPECT_EQ(number_arg_or(args, 3, 7), std::unexpected(Div0));  // the kind only
  EXPECT_EQ(number_arg_or(args, 0, 7), 12.0);
}

TEST(Bitwise, CombineAndShift) {
  const std::string range = "BITOR: arguments must be non-negative integers <= 2^48-1, got ";
  run_cases({
      {"BITAND", {num(5), num(3)}, num(1)},
      {"BITOR", {num(5), num(3)}, num(7)},
      {"BITXOR", {num(5), num(3)}, num(6)},
      {"BITOR", {num(281474976710655), num(0)}, num(281474976710655)},
      {"BITOR", {num(281474976710656), num(0)}, err(Num, range + "281474976710656 and 0")},
      {"BITAND", {num(-1), num(2.5)},
       err(Num, "BITAND: arguments must be non-negative integers <= 2^48-1, got -1 and 2.5")},
      {"BITAND", {num(1.5), num(2)}, err(Num, "BITAND: arguments must be integers, got 1.5 and 2")},
      {"BITAND", {num(3.00000000001), num(1)}, num(1)},
      {"BITAND", {num(2.99999999999), num(1)}, err(Num, "BITAND: arguments must be integers, got 2.99999999999 and 1")},
      {"BITOR", {empty(), num(6)}, num(6)},
      {"BITXOR", {txt("abc"), num(1)}, err(Value)},
      {"BITXOR", {err(Div0, "m"), num(1)}, err(Div0, "m")},
      {"BITLSHIFT", {num(1), num(47)}, num(140737488355328)},
      {"BITLSHIFT", {num(1), num(48)}, err(Num, "BITLSHIFT: result 281474976710656 exceeds 48-bit range")},
      {"BITLSHIFT", {num(5), num(-1)}, num(2)},
      {"BITRSHIFT", {num(5), num(1)}, num(2)},
      {"BITRSHIFT", {num(5), num(-2)}, num(20)},
      {"BITLSHIFT", {num(1), num(54)}, err(Num, "BITLSHIFT: shift_amount must be between -53 and 53, got 54")},
      {"BITLSHIFT", {num(1), num(53.5)}, err(Num, "BITLSHIFT: arguments must be integers, got 1 and 53.5")},
      {"BITRSHIFT", {num(1), num(-53)}, err(Num, "BITRSHIFT: result 9007199254740992 exceeds 48-bit range")},
      {"BITLSHIFT", {num(-1), num(2)},
       err(Num, "BITLSHIFT: number must be a non-negative integer <= 2^48-1, got -1")},
      {"BITLSHIFT", {num(5.00000000001), num(2)}, num(20.00000000004)},
      {"BITRSHIFT", {num(1), num(1)}, num(0)},
  });
}

TEST(Bitwise, Thresholds) {
  run_cases({
      {"DELTA", {num(5)}, num(0)},
      {"DELTA", {num(0)}, num(1)},
      {"DELTA", {txt("5"), num(5)}, num(1)},
      {"DELTA", {boolean(true), num(1)}, num(1)},
      {"DELTA", {num(1), num(1.0000000001)}, num(0)},
      {"GESTEP", {num(-1)}, num(0)},
      {"GESTEP", {num(0)}, num(1)},
      {"GESTEP", {num(5), num(5)}, num(1)},
      {"GESTEP", {num(4.9), num(5)}, num(0)},
      {"GESTEP", {txt("1/2/2020"), num(43832)}, num(1)},
      {"GESTEP", {num(1), txt("x")}, err(Value)},
  });
}

TEST(Radix, FromBinaryOctalAndHex) {
  run_cases({
      {"BIN2DEC", {txt("1111111111")}, num(-1)},
      {"BIN2DEC", {txt("0111111111")}, num(511)},
      {"BIN2DEC", {num(101)}, num(5)},
      {"BIN2DEC", {txt(" 101 ")}, num(5)},
      {"BIN2DEC", {txt("11111111111")}, err(Num, "BIN2DEC: value '11111111111' is not a valid binary number")},
      {"BIN2DEC", {empty()}, err(Num, "BIN2DEC: value '' is not a valid binary number")},
      {"BIN2DEC", {txt("1 01")}, err(Num, "BIN2DEC: value '1 01' is not a valid binary number")},
      {"BIN2HEX", {txt("1111111111")}, txt("FFFFFFFFFF")},
      {"BIN2OCT", {txt("1111111111")}, txt("7777777777")},
      {"BIN2HEX", {txt("1010"), num(4)}, txt("000A")},
      {"BIN2HEX", {txt("2"), txt("x")}, err(Num, "BIN2HEX: value '2' is not a valid binary number")},
      {"HEX2DEC", {txt("ff")}, num(255)},
      {"HEX2DEC", {txt("8000000000")}, num(-549755813888)},
      {"HEX2DEC", {txt("7FFFFFFFFF")}, num(549755813887)},
      {"HEX2DEC", {txt("xyz")}, err(Num, "HEX2DEC: value 'XYZ' is not a valid hexadecimal number")},
      {"HEX2BIN", {txt("FFFFFFFE00")}, txt("1000000000")},
      {"HEX2BIN", {txt("200")}, err(Num, "HEX2BIN: value 512 is out of range for binary conversion")},
      {"HEX2OCT", {txt("FFE0000000")}, txt("4000000000")},
      {"HEX2OCT", {txt("20000000")}, err(Num, "HEX2OCT: value 536870912 is out of range for octal conversion")},
      {"OCT2DEC", {txt("7777777777")}, num(-1)},
      {"OCT2DEC", {txt("3777777777")}, num(536870911)},
      {"OCT2DEC", {txt("8")}, err(Num, "OCT2DEC: value '8' is not a valid octal number")},
      {"OCT2BIN", {txt("1000")}, err(Num, "OCT2BIN: value 512 is out of range for binary conversion")},
      {"OCT2HEX", {txt("4000000000")}, txt("FFE0000000")},
      {"OCT2BIN", {txt("7"), num(5)}, txt("00111")},
  });
}

TEST(Radix, FromDecimalAndPlaces) {
  run_cases({
      {"DEC2BIN", {num(-512)}, txt("1000000000")},
      {"DEC2BIN", {num(511)}, txt("111111111")},
      {"DEC2BIN", {num(512)}, err(Num, "DEC2BIN: value 512 is out of range (-512 to 511)")},
      {"DEC2BIN", {num(-0.9)}, txt("0")},
      {"DEC2HEX", {num(-1)}, txt("FFFFFFFFFF")},
      {"DEC2HEX", {num(255)}, txt("FF")},
      {"DEC2HEX", {num(549755813888)}, err(Num, "DEC2HEX: value 549755813888 is out of range for hex conversion")},
      {"DEC2OCT", {num(8)}, txt("10")},
      {"DEC2OCT", {num(-536870912)}, txt("4000000000")},
      {"DEC2OCT", {num(600000000.7)}, err(Num, "DEC2OCT: value 600000000 is out of range for octal conversion")},
      {"DEC2BIN", {num(5), num(8)}, txt("00000101")},
      {"DEC2BIN", {num(5), num(2)}, err(Num, "result '101' has 3 digits which exceeds places=2")},
      {"DEC2BIN", {num(5), num(11)}, err(Num, "places must be between 0 and 10, got 11")},
      {"DEC2BIN", {num(5), num(-1)}, err(Num, "places must be between 0 and 10, got -1")},
      {"DEC2BIN", {num(5), num(0)}, err(Num, "result '101' has 3 digits which exceeds places=0")},
      {"DEC2BIN", {num(-1), num(20)}, txt("1111111111")},
      {"DEC2BIN", {num(-1), txt("abc")}, err(Value)},
      {"DEC2HEX", {txt("x")}, err(Value)},
  });
}

}  // namespace
}  // namespace vek::functions::testing
