// ROUND and its kin, INT, EVEN, ODD, MROUND, the FLOOR and CEILING family,
// QUOTIENT and MOD.
#include <gtest/gtest.h>

#include "function_cases.hpp"
#include <cmath>

#include "vek/functions/math_routines.hpp"

namespace vek::functions::testing {
namespace {

TEST(Rounding, DigitCountsAndTheDecimalCorrection) {
  run_cases({
      {"ROUND", {num(1.005), num(2)}, num(1.01)},
      {"ROUND", {num(0.285), num(2)}, num(0.29)},
      {"ROUND", {num(-2.5), num(0)}, num(-3)},
      {"ROUND", {num(2.5)}, num(3)},
      {"ROUNDDOWN", {num(2.675), num(2)}, num(2.67)},
      {"ROUNDUP", {num(2.675), num(2)}, num(2.68)},
      {"ROUNDUP", {num(-2.1)}, num(-3)},
      {"ROUNDDOWN", {num(-2.9)}, num(-2)},
      {"ROUND", {num(1234.5678), num(-2)}, num(1200)},
      {"ROUND", {num(3.14159), num(2.9)}, num(3.14)},
      {"ROUND", {num(1234), num(-1.9)}, num(1230)},
      {"ROUND", {num(-0.4)}, num(0)},  // never -0
      {"TRUNC", {num(-4.7)}, num(-4)},
      {"TRUNC", {num(-0.5)}, num(0)},
      {"ROUND", {txt("1/2/2020"), num(0)}, num(43832)},
      {"ROUND", {num(1), txt("x")}, err(Value)},
      {"ROUND", {txt("x"), err(Na, "m")}, err(Na, "m")},  // an error argument before a coercion failure
  });
}

TEST(Rounding, DigitCountsAtTheEdgesOfTheDoubleRange) {
  // Scaling by 10^d overflows (the number comes back) or underflows to
  // nothing (the result is 0); never a not-a-number.
  run_cases({
      {"ROUND", {num(1e300), num(10)}, num(1e300)},
      {"ROUND", {num(0), num(309)}, num(0)},
      {"ROUNDUP", {num(0), num(400)}, num(0)},
      {"TRUNC", {num(1.5), num(309)}, num(1.5)},
      {"ROUNDDOWN", {num(-2.5), num(2147483647)}, num(-2.5)},
      {"ROUND", {num(1e308), num(-309)}, num(0)},
      {"ROUNDUP", {num(5), num(-400)}, num(0)},
      {"TRUNC", {num(-7), num(-1e20)}, num(0)},
      {"ROUND", {num(1.7e308), num(-308)},
       err(Num, "ROUND: result overflow for value 17" + std::string(307, '0') + " with -308 digits")},
  });
}

TEST(Rounding, IntEvenOdd) {
  run_cases({
      {"INT", {num(-4.7)}, num(-5)},
      {"INT", {boolean(true)}, num(1)},
      {"EVEN", {num(0)}, num(0)},
      {"EVEN", {num(1.5)}, num(2)},
      {"EVEN", {num(3)}, num(4)},
      {"EVEN", {num(-1.5)}, num(-2)},
      {"ODD", {num(0)}, num(1)},
      {"ODD", {empty()}, num(1)},
      {"ODD", {num(2)}, num(3)},
      {"ODD", {num(-1.5)}, num(-3)},
      {"ODD", {num(1)}, num(1)},
  });
}

TEST(Rounding, Mround) {
  run_cases({
      {"MROUND", {num(10), num(3)}, num(9)},
      {"MROUND", {num(-10), num(-3)}, num(-9)},
      {"MROUND", {num(5), num(2)}, num(6)},
      {"MROUND", {num(-5), num(-2)}, num(-6)},
      {"MROUND", {num(7), num(0)}, num(0)},
      {"MROUND", {num(1.3), num(0.1)}, num(1.3)},  // 12.999999999999998 counts as 13
      {"MROUND", {num(5), num(-2)}, err(Num, "MROUND: number (5) and multiple (-2) must have the same sign")},
      {"MROUND", {num(1e308), num(1e-308)}, err(Num, "MROUND: result overflow for value 1" + std::string(308, '0') +
                                                         " with multiple 0." + std::string(307, '0') + "1")},
  });
}

TEST(Rounding, FloorAndCeiling) {
  run_cases({
      {"FLOOR", {num(5), num(0)}, err(Div0, "FLOOR: significance cannot be zero")},
      {"CEILING", {num(5), num(0)}, num(0)},
      {"FLOOR", {num(2.5), num(-2)}, err(Num, "FLOOR: positive number (2.5) cannot have negative significance (-2)")},
      {"CEILING", {num(2.5), num(-2)},
       err(Num, "CEILING: positive number (2.5) cannot have negative significance (-2)")},
      {"FLOOR", {num(0), num(-2)}, num(0)},
      {"FLOOR", {num(-2.5), num(-2)}, num(-2)},
      {"CEILING", {num(-2.5), num(-2)}, num(-4)},
      {"FLOOR", {num(-2.5), num(2)}, num(-4)},
      {"CEILING", {num(-2.5), num(2)}, num(-2)},
      {"FLOOR", {txt("abc"), num(0)}, err(Value)},
      {"FLOOR", {num(1e308), num(1e-308)},
       err(Num, "FLOOR: result overflow for value 1" + std::string(308, '0') + " with significance 0." +
                    std::string(307, '0') + "1")},
  });
}

TEST(Rounding, FloorAndCeilingMathAndPrecise) {
  run_cases({
      {"FLOOR.MATH", {num(-5.5), num(2)}, num(-6)},
      {"FLOOR.MATH", {num(-5.5), num(2), num(1)}, num(-4)},
      {"CEILING.MATH", {num(-5.5), num(2)}, num(-4)},
      {"CEILING.MATH", {num(-5.5), num(2), num(-1)}, num(-6)},
      {"CEILING.MATH", {num(4.2)}, num(5)},
      {"FLOOR.MATH", {num(-1e-310), num(1)}, num(0)},
      {"FLOOR.MATH", {num(5), num(0)}, num(0)},
      // One argument at a time: later arguments are not looked at.
      {"FLOOR.MATH", {num(0), num(0), err(Na)}, num(0)},
      {"FLOOR.MATH", {txt("abc"), err(Na)}, err(Value)},
      {"CEILING.MATH", {num(3), num(2), txt("x")}, err(Value)},
      {"FLOOR.MATH", {num(1e-300), num(1e300)}, num(0)},
      {"CEILING.MATH", {num(1e300), num(1e-300)},
       err(Num, "CEILING.MATH: magnitude mismatch between value 1" + std::string(300, '0') + " and significance 0." +
                    std::string(299, '0') + "1")},
      {"FLOOR.PRECISE", {num(-4.5), num(-2)}, num(-6)},
      {"CEILING.PRECISE", {num(-4.5), num(2)}, num(-4)},
      {"ISO.CEILING", {num(4.5), num(-2)}, num(6)},
      {"FLOOR.PRECISE", {num(3.7)}, num(3)},
      {"CEILING.PRECISE", {num(3), empty()}, num(0)},
      {"ISO.CEILING", {num(1e308), num(1e-308)},
       err(Num, "CEILING.PRECISE: result overflow for value 1" + std::string(308, '0') + " with significance 0." +
                    std::string(307, '0') + "1")},
  });
}

TEST(Rounding, QuotientAndMod) {
  run_cases({
      {"QUOTIENT", {num(-7), num(2)}, num(-3)},
      {"QUOTIENT", {num(7), num(0)}, err(Div0, "QUOTIENT: divisor must not be 0")},
      {"QUOTIENT", {num(5e-301), num(1e-301)}, num(0)},
      {"QUOTIENT", {num(1e-301), num(1e-301)}, num(1)},
      {"QUOTIENT", {num(-1e-301), num(1e-301)}, num(-1)},
      {"QUOTIENT", {num(1e300), num(1e-10)},
       err(Num, "QUOTIENT: 1" + std::string(300, '0') + "/0.0000000001 is not finite")},
      {"MOD", {num(-7), num(3)}, num(2)},
      {"MOD", {num(7), num(-3)}, num(-2)},
      {"MOD", {num(0.3), num(0.1)}, num(0)},
      {"MOD", {num(5.1), num(1.7)}, num(0)},
      {"MOD", {num(2.5), num(1)}, num(0.5)},
      {"MOD", {num(-1e-20), num(1)}, num(0)},
      {"MOD", {num(1e300), num(1e300)}, num(0)},
      {"MOD", {num(7), num(0)}, err(Div0, "MOD: divisor must not be 0")},
      {"MOD", {num(1e20), num(3)},
       err(Num, "MOD: quotient 100000000000000000000/3 exceeds safe integer precision")},
      {"MOD", {num(1e-301), num(2e-301)},
       err(Num, "MOD: operands too small (0." + std::string(300, '0') + "1, 0." + std::string(300, '0') +
                    "2), result loses precision")},
      {"MOD", {num(3e300), num(2e300)},
       err(Num, "MOD: operands too large (3" + std::string(300, '0') + ", 2" + std::string(300, '0') +
                    "), result loses precision")},
      {"MOD", {num(1e300), num(1e-10)},
       err(Num, "MOD: 1" + std::string(300, '0') + "/0.0000000001 is not finite")},
      {"MOD", {txt("abc"), num(0)}, err(Value)},
      {"MOD", {num(1), err(Div0, "why")}, err(Div0, "why")},
  });
}

TEST(Rounding, RoundTo15SignificantFollowsTheLibraryLogarithm) {
  // The decade of a number comes from a table except near a power of ten,
  // where the library's log10 decides: against log10 itself over numbers
  // on both sides of every power of ten and in between.
  auto by_log10 = [](double u) {
    const double e = std::floor(std::log10(std::fabs(u)));
    const double k = 14 - e;
    if (k < 0 || k > 20) return u;
    const double p = std::pow(10.0, k);
    return std::trunc(u * p + std::copysign(0.49999999999999994, u * p)) / p;
  };
  for (int d = -9; d <= 18; ++d) {
    const double power = std::pow(10.0, d);
    double below = power, above = power;
    for (int step = 0; step < 40; ++step) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e300);
      for (double u : {below, above, -below, power * 3.7, power * 9.999999999999}) {
        EXPECT_EQ(round_to_15_significant(u), by_log10(u)) << u;
      }
    }
  }
}

TEST(Rounding, RoundTo15Significant) {
  EXPECT_EQ(round_to_15_significant(100.49999999999999), 100.5);
  EXPECT_EQ(round_to_15_significant(0.1 + 0.2), 0.3);
  EXPECT_EQ(round_to_15_significant(-2.9999999999999996), -3);
  EXPECT_EQ(round_to_15_significant(1e15 + 1), 1e15 + 1);    // at or above 1e15: unchanged
  EXPECT_EQ(round_to_15_significant(1.23456789e-7), 1.23456789e-7);  // below 1e-6: unchanged
  EXPECT_EQ(round_to_15_significant(0), 0);
}

}  // namespace
}  // namespace vek::functions::testing
