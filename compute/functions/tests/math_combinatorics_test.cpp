// FACT, FACTDOUBLE, COMBIN, COMBINA, PERMUT, PERMUTATIONA, GCD, LCM and
// MULTINOMIAL.
#include <gtest/gtest.h>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

TEST(Combinatorics, Factorials) {
  double fact170 = 1;
  for (int i = 2; i <= 170; ++i) fact170 *= i;
  run_cases({
      {"FACT", {num(5)}, num(120)},
      {"FACT", {num(0)}, num(1)},
      {"FACT", {num(0.9)}, num(1)},
      {"FACT", {num(170.5)}, num(fact170)},
      {"FACT", {num(171)}, err(Num, "FACT: number (171) too large, maximum is 170")},
      {"FACT", {num(1e30)}, err(Num, "FACT: number (18446744073709551615) too large, maximum is 170")},
      {"FACT", {num(-0.5)}, err(Num, "FACT: number (-0.5) must be non-negative")},
      {"FACTDOUBLE", {num(-1)}, num(1)},
      {"FACTDOUBLE", {num(-0.5)}, num(1)},
      {"FACTDOUBLE", {num(1.9)}, num(1)},
      {"FACTDOUBLE", {num(6)}, num(48)},
      {"FACTDOUBLE", {num(7)}, num(105)},
      {"FACTDOUBLE", {num(-1.5)}, err(Num, "FACTDOUBLE: number (-1.5) must be >= -1")},
      {"FACTDOUBLE", {num(301)}, err(Num, "FACTDOUBLE: number (301) too large, maximum is 300")},
  });
  EXPECT_TRUE(call("FACTDOUBLE", {num(300)}).is_number());
}

TEST(Combinatorics, CombinationsAreExactIntegers) {
  run_cases({
      {"COMBIN", {num(10), num(3)}, num(120)},
      {"COMBIN", {num(30), num(15)}, num(155117520)},
      {"COMBIN", {num(2000), num(2)}, num(1999000)},
      {"COMBIN", {num(1000000), num(2)}, num(499999500000)},
      {"COMBIN", {num(100), num(50)}, num(100891344545564193334812497256.0), 1e-15},
      {"COMBIN", {num(67), num(33)}, num(14226520737620288370.0)},  // exact beyond 2^64
      {"COMBIN", {num(1e15), num(3)}, num(1.6666666666666617e44), 1e-15},
      {"COMBIN", {num(-0.5), num(0)}, num(1)},
      {"COMBIN", {num(3), num(5)}, err(Num, "COMBIN: number (3) must be >= number_chosen (5)")},
      {"COMBIN", {num(-1), num(0)}, err(Num, "COMBIN: number (-1) and number_chosen (0) must be non-negative")},
      {"COMBIN", {num(1030), num(515)}, err(Num, "COMBIN: result overflow for C(1030, 515)")},
      {"COMBIN", {num(5000), num(2500)}, err(Num, "COMBIN: result overflow for C(5000, 2500)")},
      {"COMBINA", {num(4), num(3)}, num(20)},
      {"COMBINA", {num(0), num(0)},
       err(Num, "COMBINA: number (0) must be >= 1 and number_chosen (0) must be non-negative")},
      {"COMBINA", {num(1000), num(40)}, num(2.646856916099675e72), 1e-14},
      {"COMBINA", {num(2000), num(2)}, num(2001000)},
      {"COMBINA", {num(1000), num(1000)}, err(Num, "COMBINA: result overflow for COMBINA(1000, 1000)")},
  });
  const CellValue c = call("COMBIN", {num(1029), num(514)});
  ASSERT_TRUE(c.is_number()) << show(c);
  EXPECT_NEAR(c.as_number() / 1.429820686498904e308, 1, 1e-13);
}

TEST(Combinatorics, Permutations) {
  run_cases({
      {"PERMUT", {num(5), num(0)}, num(1)},
      {"PERMUT", {num(5), num(2)}, num(20)},
      {"PERMUT", {num(200), num(171)}, err(Num, "PERMUT: number_chosen (171) too large, maximum is 170")},
      {"PERMUT", {num(1e18), num(20)}, err(Num, "PERMUT: result overflow for P(1000000000000000000, 20)")},
      {"PERMUT", {num(2), num(3)}, err(Num, "PERMUT: number (2) must be >= number_chosen (3)")},
      {"PERMUTATIONA", {num(3), num(2)}, num(9)},
      {"PERMUTATIONA", {num(0), num(0)}, num(1)},
      {"PERMUTATIONA", {num(10), num(400)}, err(Num, "PERMUTATIONA: result overflow for 10^400")},
      {"PERMUTATIONA", {num(-1), num(2)},
       err(Num, "PERMUTATIONA: number (-1) and number_chosen (2) must be non-negative")},
  });
}

TEST(Combinatorics, GcdLcmMultinomial) {
  run_cases({
      {"GCD", {num(12), num(18)}, num(6)},
      {"GCD", {num(12.9), num(18)}, num(6)},
      {"GCD", {txt("12"), num(18)}, num(6)},
      {"GCD", {boolean(true), num(4)}, num(4)},
      {"GCD", {boolean(true)}, err(Num, "GCD: expected at least one numeric value")},
      {"GCD", {num(4), num(-2)}, err(Num, "GCD: all values must be non-negative, got -2")},
      {"GCD", {num(4), err(Na, "m")}, err(Na)},
      {"GCD", {num(0), num(0)}, num(0)},
      {"GCD", {num(4), txt("x")}, err(Value)},
      {"GCD", {array({num(24), num(36), num(60)}, 3)}, num(12)},
      {"LCM", {num(4), num(6)}, num(12)},
      {"LCM", {num(0), num(-1)}, num(0)},
      {"LCM", {num(0.5), num(3)}, num(0)},
      {"LCM", {num(-1), num(0)}, err(Num, "LCM: all values must be non-negative, got -1")},
      {"LCM", {num(1e300), num(3)}, num(27670116110564327424.0)},  // values saturate to 2^63 - 1
      {"MULTINOMIAL", {num(1), num(1), num(2)}, num(12)},
      {"MULTINOMIAL", {txt("2")}, err(Num, "MULTINOMIAL: expected at least one numeric value")},
      {"MULTINOMIAL", {num(2), num(-1)}, err(Num, "MULTINOMIAL: all values must be non-negative, got -1")},
      {"MULTINOMIAL", {num(1000), num(1000)}, err(Num, "MULTINOMIAL: result overflow")},
  });
  std::vector<CellValue> odd;
  for (int i = 0; i < 25; ++i) odd.push_back(num(9007199254740991.0 - 2 * i));
  EXPECT_EQ(call("LCM", {array(odd, 1)}), err(Num, "LCM: result overflow"));
}

}  // namespace
}  // namespace vek::functions::testing
