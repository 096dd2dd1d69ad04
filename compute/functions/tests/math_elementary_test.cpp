// ABS, SIGN, roots, exponentials, logarithms, POWER and the trigonometric
// and hyperbolic functions: messages, domains and zero signs, and accuracy
// against 50-digit references.
#include <gtest/gtest.h>

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <functional>
#include <limits>

#include "function_cases.hpp"
#include "vek/functions/math_routines.hpp"

namespace vek::functions::testing {
namespace {

constexpr double kPi = 3.141592653589793;

TEST(Elementary, SignsAndDomains) {
  run_cases({
      {"ABS", {num(-0.0)}, num(0)},
      {"SQRT", {num(-0.0)}, num(0)},
      {"ABS", {num(-3)}, num(3)},
      {"SIGN", {num(-2)}, num(-1)},
      {"SIGN", {num(0)}, num(0)},
      {"SQRT", {num(-4)}, err(Num, "SQRT: number must be >= 0, got -4")},
      {"SQRTPI", {num(-1)}, err(Num, "SQRTPI: number must be >= 0, got -1")},
      {"SQRTPI", {num(1)}, num(std::sqrt(kPi))},
      {"LN", {num(0)}, err(Num, "LN: number must be > 0, got 0")},
      {"LN", {empty()}, err(Num, "LN: number must be > 0, got 0")},
      {"LN", {txt("")}, err(Value)},
      {"LN", {txt("abc")}, err(Value)},
      {"LN", {boolean(true)}, num(0)},
      {"LOG10", {num(-1)}, err(Num, "LOG10: number must be > 0, got -1")},
      {"ACOSH", {num(0.5)}, err(Num, "ACOSH: number must be >= 1, got 0.5")},
      {"ASIN", {num(1.5)}, err(Num, "ASIN: number must be between -1 and 1, got 1.5")},
      {"ACOS", {num(-2)}, err(Num, "ACOS: number must be between -1 and 1, got -2")},
      {"ATANH", {num(1)}, err(Num, "ATANH: number must be between -1 and 1 (exclusive), got 1")},
      {"ACOTH", {num(0.5)}, err(Num, "ACOTH: number must have |n| > 1, got 0.5")},
      {"EXP", {num(710)}, err(Num, "EXP: result overflow for exponent 710")},
      {"EXP", {num(-1000)}, num(0)},
      {"COSH", {num(1000)}, err(Num, "COSH: result is not a finite number")},
      {"SINH", {num(-1000)}, err(Num, "SINH: result is not a finite number")},
      {"COT", {num(0)}, err(Div0, "COT: sin(0) is 0 (division by zero)")},
      {"CSC", {num(0)}, err(Div0, "CSC: sin(0) is 0 (division by zero)")},
      {"COTH", {num(0)}, err(Div0, "COTH: sinh(0) is 0 (division by zero)")},
      {"CSCH", {num(0)}, err(Div0, "CSCH: sinh(0) is 0 (division by zero)")},
      {"SECH", {num(1000)}, num(0)},
      {"ACOT", {num(0)}, num(1.5707963267948966)},
      {"ACOT", {num(-1)}, num(3 * kPi / 4)},
      {"ATAN2", {num(0), num(0)}, err(Div0, "ATAN2: both x and y are 0")},
      {"ATAN2", {num(1), num(0)}, num(0)},
      {"ATAN2", {num(0), num(1)}, num(kPi / 2)},
      {"ATAN2", {num(-1), num(-0.0)}, num(-kPi)},
      {"DEGREES", {num(kPi)}, num(180)},
      {"RADIANS", {num(180)}, num(kPi)},
      {"SIN", {num(-0.0)}, num(0)},
      {"PI", {}, num(kPi)},
      {"PI", {num(1)}, err(Value, "PI accepts at most 0 argument(s), got 1")},
  });
}

TEST(Elementary, Logarithms) {
  run_cases({
      {"LOG", {num(8), num(2)}, num(3)},
      {"LOG", {num(100)}, num(2)},
      {"LOG", {num(10), num(1)}, err(Div0, "LOG: base must not be 1 (division by ln(1)=0)")},
      {"LOG", {num(-1), num(0)}, err(Num, "LOG: base must be > 0, got 0")},  // the base is checked first
      {"LOG", {num(-1)}, err(Num, "LOG: number must be > 0, got -1")},
      {"LOG", {txt("x"), num(-2)}, err(Num, "LOG: base must be > 0, got -2")},
      {"LOG", {num(2), txt("x")}, err(Value)},
  });
}

TEST(Elementary, Power) {
  run_cases({
      {"POWER", {num(0), num(0)}, err(Num, "POWER: 0 raised to power 0 is undefined")},
      {"POWER", {num(0), num(2)}, num(0)},
      {"POWER", {num(0), num(-1)}, err(Div0, "POWER: 0 raised to negative power -1 (division by zero)")},
      {"POWER", {num(-8), num(1.0 / 3)}, num(-2)},
      {"POWER", {num(-8), num(2.0 / 3)}, num(4), 1e-15},
      {"POWER", {num(-2), num(0.5)}, err(Num, "POWER: negative base -2 with non-integer exponent 0.5")},
      {"POWER", {num(1), num(1e308)}, num(1)},
      {"POWER", {num(2), num(-1e16)}, num(0)},
      {"POWER", {num(2), num(1e16)}, err(Num, "POWER: exponent 10000000000000000 exceeds precision for base 2")},
      {"POWER", {num(2), num(1e308)}, err(Num, "POWER: exponent 1" + std::string(308, '0') + " too large for base 2")},
      {"POWER", {num(-1), num(3)}, num(-1)},
      {"POWER", {num(-1), num(4)}, num(1)},
      {"POWER", {num(10), num(400)}, err(Num, "POWER: 10^400 is not a finite number")},
      {"POWER", {num(0.5), num(-2000)}, err(Div0, "POWER: 0.5^-2000 overflows (division by zero)")},
      {"POWER", {num(1e-310), num(-1)},
       err(Div0, "POWER: subnormal base 0." + std::string(309, '0') + "1 with negative exponent -1 (division by zero)")},
      {"POWER", {num(2), num(10)}, num(1024)},
  });
}

TEST(Elementary, OddRootPower) {
  EXPECT_EQ(odd_root_power(-8, 1.0 / 3), -2);
  EXPECT_NEAR(*odd_root_power(-8, 2.0 / 3), 4, 1e-15);
  EXPECT_EQ(odd_root_power(-32, 0.2), -2);
  EXPECT_EQ(odd_root_power(-2, 0.5), std::nullopt);
  EXPECT_EQ(odd_root_power(-2, 0.001), std::nullopt);            // no odd denominator up to 99 makes it whole
  EXPECT_EQ(odd_root_power(-1e300, 1e10 + 1.0 / 3), std::nullopt);  // the power overflows
}

// Accuracy against a 50-digit reference, in units in the last place.
using Big = boost::multiprecision::cpp_bin_float_50;

double ulps_apart(double got, const Big& want) {
  const double w = static_cast<double>(want);
  if (got == w) return 0;
  const double ulp = std::nextafter(std::fabs(w), std::numeric_limits<double>::infinity()) - std::fabs(w);
  return static_cast<double>(abs(Big(got) - want) / ulp);
}

TEST(Elementary, AccuracyAgainstFiftyDigits) {
  struct Function {
    const char* name;
    std::function<Big(const Big&)> reference;
    double max_ulps;  // one library call: 1; a quotient or a sum of two: 2 to 3
    std::vector<double> xs;
  };
  const std::vector<double> angles = {-1e5, -100, -3.5, -1, -0.3, 1e-8, 0.25, 0.7, 1.2, 2.5, 3, 10, 123.456};
  const std::vector<double> unit = {-0.999, -0.75, -0.5, -0.1, 1e-9, 0.2, 0.5, 0.9, 0.99999};
  // Where the prescribed formula is well conditioned: 2x / (1 - x) near -1
  // and (x + 1) / (x - 1) near 1 lose digits by their nature.
  const std::vector<double> atanh_xs = {-0.9, -0.5, -0.1, 1e-9, 0.2, 0.5, 0.9, 0.99999};
  const std::vector<double> acoth_xs = {-10, -1.5, 1.0001, 1.5, 2, 10};
  const std::vector<double> hyper = {-20, -5, -1, -0.3, 1e-7, 0.4, 1, 3, 10, 50};
  const std::vector<double> positive = {1e-300, 1e-8, 0.01, 0.5, 1, 2, 7.5, 1e3, 1e150, 1e300};
  const std::vector<double> beyond_one = {1.0001, 1.5, 2, 10, 1e5, 1e200};
  const Function functions[] = {
      {"SIN", [](const Big& x) { return sin(x); }, 1, angles},
      {"COS", [](const Big& x) { return cos(x); }, 1, angles},
      {"TAN", [](const Big& x) { return tan(x); }, 1, angles},
      {"COT", [](const Big& x) { return cos(x) / sin(x); }, 2, angles},
      {"SEC", [](const Big& x) { return 1 / cos(x); }, 2, angles},
      {"CSC", [](const Big& x) { return 1 / sin(x); }, 2, angles},
      {"ASIN", [](const Big& x) { return asin(x); }, 1, unit},
      {"ACOS", [](const Big& x) { return acos(x); }, 1, unit},
      {"ATAN", [](const Big& x) { return atan(x); }, 1, angles},
      {"SINH", [](const Big& x) { return sinh(x); }, 2, hyper},
      {"COSH", [](const Big& x) { return cosh(x); }, 2, hyper},
      {"TANH", [](const Big& x) { return tanh(x); }, 2, hyper},
      {"ASINH", [](const Big& x) { return log(x + sqrt(x * x + 1)); }, 2, hyper},
      {"ATANH", [](const Big& x) { return log((1 + x) / (1 - x)) / 2; }, 3, atanh_xs},
      {"ACOSH", [](const Big& x) { return log(x + sqrt(x * x - 1)); }, 2, beyond_one},
      {"ACOTH", [](const Big& x) { return log((x + 1) / (x - 1)) / 2; }, 4, acoth_xs},
      {"EXP", [](const Big& x) { return exp(x); }, 1, hyper},
      {"LN", [](const Big& x) { return log(x); }, 1, positive},
      {"LOG10", [](const Big& x) { return log10(x); }, 1, positive},
      {"SQRT", [](const Big& x) { return sqrt(x); }, 0.5, positive},
  };
  for (const Function& f : functions) {
    for (double x : f.xs) {
      const CellValue got = call(f.name, {num(x)});
      ASSERT_TRUE(got.is_number()) << f.name << "(" << x << "): " << show(got);
      EXPECT_LE(ulps_apart(got.as_number(), f.reference(Big(x))), f.max_ulps) << f.name << "(" << x << ")";
    }
  }
}

}  // namespace
}  // namespace vek::functions::testing
