#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "function_test_support.hpp"
#include "vek/catalog/function_table.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

CellValue Num(std::string_view message) {
  return E(K::Num, message);
}

// A call whose number must lie within a relative tolerance of a value.
struct NearCase {
  const char* what;
  CellValue got;
  double want;
  double tolerance = 1e-12;
};

void expect_near(const std::vector<NearCase>& cases) {
  for (const NearCase& c : cases) {
    ASSERT_TRUE(c.got.is_number()) << c.what << ": got " << c.got;
    const double got = c.got.as_number();
    EXPECT_LE(std::fabs(got - c.want), c.tolerance * std::max(std::fabs(c.want), 1e-300))
        << c.what << ": got " << got << ", want " << c.want;
  }
}

TEST(NormalFamily, ValuesAndArgumentReading) {
  expect_calls({
      {"NORM.S.INV(0.5) is +0", call("NORM.S.INV", {N(0.5)}), N(0)},
      {"NORM.INV(0.5, 0, 1) is +0", call("NORM.INV", {N(0.5), N(0), N(1)}), N(0)},
      {"cumulative read from the text true", call("NORM.DIST", {N(0), N(0), N(1), T("true")}),
       N(0.5)},
      {"cumulative 2 is TRUE", call("NORM.DIST", {N(0), N(0), N(1), N(2)}), N(0.5)},
      {"cumulative text is not trimmed", call("NORM.DIST", {N(0), N(0), N(1), T(" TRUE")}),
       E(K::Value)},
      {"cumulative yes", call("NORM.DIST", {N(0), N(0), N(1), T("yes")}), E(K::Value)},
      {"first unreadable argument wins over the check",
       call("NORM.DIST", {T("a"), N(0), N(0), B(true)}), E(K::Value)},
      {"an error argument loses its message",
       call("NORM.DIST", {E(K::Na, "m"), N(0), N(1), B(true)}), E(K::Na)},
      {"NORM.S.DIST(40) is 1", call("NORM.S.DIST", {N(40), B(true)}), N(1)},
      {"NORM.S.DIST(-40) is +0", call("NORM.S.DIST", {N(-40), B(true)}), N(0)},
      {"GAUSS(0)", call("GAUSS", {N(0)}), N(0)},
      {"GAUSS(-40)", call("GAUSS", {N(-40)}), N(-0.5)},
      {"GAUSS(40)", call("GAUSS", {N(40)}), N(0.5)},
      {"FISHERINV(354)", call("FISHERINV", {N(354)}), N(1)},
      {"FISHERINV(355) overflows", call("FISHERINV", {N(355)}), E(K::Num)},
      {"FISHERINV(-1000)", call("FISHERINV", {N(-1000)}), N(-1)},
      {"PHI(0)", call("PHI", {N(0)}), N(0.39894228040143265)},
      {"NORMSDIST(0)", call("NORMSDIST", {N(0)}), N(0.5)},
      {"STANDARDIZE", call("STANDARDIZE", {N(5), N(3), N(4)}), N(0.5)},
      {"lifted over an array", call("NORM.S.DIST", {row({N(0), N(40)}), B(true)}),
       row({N(0.5), N(1)})},
  });
  expect_near({
      {"NORM.DIST density", call("NORM.DIST", {N(1), N(0), N(1), B(false)}), 0.24197072451914337},
      {"NORM.DIST cumulative", call("NORM.DIST", {N(1), N(0), N(1), B(true)}), 0.8413447460685429},
      {"NORM.INV", call("NORM.INV", {N(0.975), N(10), N(2)}), 10 + 2 * 1.959963984540054},
      {"NORM.S.INV(0.025)", call("NORM.S.INV", {N(0.025)}), -1.959963984540054},
      {"CONFIDENCE.NORM floors the size", call("CONFIDENCE.NORM", {N(0.05), N(1), N(1.9)}),
       1.959963984540054},
      {"CONFIDENCE.T", call("CONFIDENCE.T", {N(0.05), N(1), N(5)}),
       2.7764451051977987 / std::sqrt(5.0)},
  });
}

TEST(NormalFamily, Messages) {
  expect_calls({
      {"NORM.DIST zero spread", call("NORM.DIST", {N(1), N(0), N(0), B(true)}),
       Num("NORM.DIST: standard_dev must be > 0, got 0")},
      {"an empty spread reads 0", call("NORM.DIST", {N(1), N(0), Empty(), B(true)}),
       Num("NORM.DIST: standard_dev must be > 0, got 0")},
      {"NORMDIST gives the NORM.DIST message", call("NORMDIST", {N(1), N(0), N(-1), B(true)}),
       Num("NORM.DIST: standard_dev must be > 0, got -1")},
      {"NORM.INV p=0", call("NORM.INV", {N(0), N(0), N(1)}),
       Num("NORM.INV: requires standard_dev > 0 and 0 < probability < 1, got standard_dev=1, p=0")},
      {"NORM.INV p=1", call("NORM.INV", {N(1), N(0), N(1)}),
       Num("NORM.INV: requires standard_dev > 0 and 0 < probability < 1, got standard_dev=1, p=1")},
      {"NORMSINV", call("NORMSINV", {N(1e-7 - 1)}),
       Num("NORM.S.INV: probability must be > 0 and < 1, got -0.9999999")},
      {"STANDARDIZE", call("STANDARDIZE", {N(1), N(0), N(0)}),
       Num("STANDARDIZE: standard_dev must be > 0, got 0")},
      {"CONFIDENCE.NORM size", call("CONFIDENCE.NORM", {N(0.05), N(1), N(0.5)}),
       Num("CONFIDENCE.NORM: requires 0 < alpha < 1, standard_dev > 0, size >= 1, got alpha=0.05, "
           "standard_dev=1, "
           "size=0")},
      {"CONFIDENCE gives the CONFIDENCE.NORM message", call("CONFIDENCE", {N(0.05), N(1), N(0.5)}),
       Num("CONFIDENCE.NORM: requires 0 < alpha < 1, standard_dev > 0, size >= 1, got alpha=0.05, "
           "standard_dev=1, "
           "size=0")},
      {"CONFIDENCE.T size", call("CONFIDENCE.T", {N(0.05), N(1), N(1)}),
       Num("CONFIDENCE.T: requires 0 < alpha < 1, standard_dev > 0, size >= 2, got alpha=0.05, "
           "standard_dev=1, "
           "size=1")},
      {"a large number is written without exponent", call("NORM.S.INV", {N(1e21)}),
       Num("NORM.S.INV: probability must be > 0 and < 1, got 1000000000000000000000")},
  });
}

TEST(LognormalExponentialWeibull, ValuesAndMessages) {
  expect_calls({
      {"LOGNORM.DIST median", call("LOGNORM.DIST", {N(1), N(0), N(1), B(true)}), N(0.5)},
      {"LOGNORM.DIST density", call("LOGNORM.DIST", {N(1), N(0), N(1), B(false)}),
       N(0.39894228040143265)},
      {"LOGNORM.DIST x=0", call("LOGNORM.DIST", {N(0), N(0), N(1), B(true)}),
       Num("LOGNORM.DIST: requires x > 0 and standard_dev > 0, got x=0, standard_dev=1")},
      {"LOGNORMDIST has its own name", call("LOGNORMDIST", {N(0), N(0), N(1)}),
       Num("LOGNORMDIST: requires x > 0 and standard_dev > 0, got x=0, standard_dev=1")},
      {"LOGINV gives the LOGNORM.INV message", call("LOGINV", {N(1), N(0), N(1)}),
       Num("LOGNORM.INV: requires 0 < probability < 1 and standard_dev > 0, got p=1, "
           "standard_dev=1")},
      {"LOGNORM.INV median", call("LOGNORM.INV", {N(0.5), N(0), N(1)}), N(1)},
      {"LOGNORM.INV overflow", call("LOGNORM.INV", {N(0.5), N(800), N(1)}), E(K::Num)},
      {"EXPON.DIST density at 0", call("EXPON.DIST", {N(0), N(2), B(false)}), N(2)},
      {"EXPON.DIST cumulative at 0", call("EXPON.DIST", {N(0), N(2), B(true)}), N(0)},
      {"EXPONDIST message", call("EXPONDIST", {N(-1), N(2), B(true)}),
       Num("EXPON.DIST: requires x >= 0 and lambda > 0, got x=-1, lambda=2")},
      {"WEIBULL density at 0, shape 1", call("WEIBULL.DIST", {N(0), N(1), N(2), B(false)}), N(0.5)},
      {"WEIBULL density at 0, shape 2", call("WEIBULL.DIST", {N(0), N(2), N(2), B(false)}), N(0)},
      {"WEIBULL density at 0, shape 0.5", call("WEIBULL.DIST", {N(0), N(0.5), N(2), B(false)}),
       E(K::Num)},
      {"WEIBULL cumulative at 0", call("WEIBULL.DIST", {N(0), N(0.5), N(2), B(true)}), N(0)},
      {"shape one unit above 1 counts as 1",
       call("WEIBULL.DIST", {N(1e-300), N(1.0000000000000002), N(2), B(false)}), N(0.5)},
      {"WEIBULL gives the WEIBULL.DIST message", call("WEIBULL", {N(1), N(0), N(1), B(true)}),
       Num("WEIBULL.DIST: requires x >= 0, alpha > 0, beta > 0, got x=1, alpha=0, beta=1")},
  });
  expect_near({
      {"EXPON.DIST keeps the digits of a small product",
       call("EXPON.DIST", {N(1e-10), N(1), B(true)}), 9.9999999995e-11},
      {"WEIBULL cumulative", call("WEIBULL.DIST", {N(105), N(20), N(100), B(true)}),
       0.9295813900692769},
      {"WEIBULL density", call("WEIBULL.DIST", {N(105), N(20), N(100), B(false)}),
       0.03558886402450435},
  });
}

TEST(StudentT, ValuesAndMessages) {
  expect_calls({
      {"T.DIST(0, 1, TRUE)", call("T.DIST", {N(0), N(1), B(true)}), N(0.5)},
      {"T.DIST.RT(0, 1)", call("T.DIST.RT", {N(0), N(1)}), N(0.5)},
      {"T.DIST.2T(0, 1)", call("T.DIST.2T", {N(0), N(1)}), N(1)},
      {"T.DIST normal density from 1e8", call("T.DIST", {N(0), N(100000000), B(false)}),
       N(0.39894228040143265)},
      {"T.DIST df below 1", call("T.DIST", {N(1), N(0.5), B(true)}),
       Num("T.DIST: degrees_freedom must be >= 1, got 0.5")},
      {"T.DIST.2T x below 0", call("T.DIST.2T", {N(-1), N(5)}),
       Num("T.DIST.2T: requires x >= 0 and degrees_freedom >= 1, got x=-1, df=5")},
      {"T.DIST.RT right tail rounds to 0", call("T.DIST.RT", {N(1000), N(10)}), N(0)},
      {"TDIST tails 1.9 is one", call("TDIST", {N(1), N(1), N(1.9)}), N(0.25)},
      {"TDIST tails 2", call("TDIST", {N(1), N(1), N(2)}), N(0.5)},
      {"TDIST tails 3", call("TDIST", {N(1), N(1), N(3)}),
       Num("TDIST: requires x >= 0, degrees_freedom >= 1, and tails in {1,2}, got x=1, df=1, "
           "tails=3")},
      {"TDIST tails 0.5", call("TDIST", {N(1), N(1), N(0.5)}),
       Num("TDIST: requires x >= 0, degrees_freedom >= 1, and tails in {1,2}, got x=1, df=1, "
           "tails=0")},
      {"T.INV(0.5) is +0", call("T.INV", {N(0.5), N(10)}), N(0)},
      {"T.INV(1)", call("T.INV", {N(1), N(10)}),
       Num("T.INV: requires 0 < probability < 1 and degrees_freedom >= 1, got p=1, df=10")},
      {"T.INV.2T(1) is 0", call("T.INV.2T", {N(1), N(10)}), N(0)},
      {"TINV gives the T.INV.2T message", call("TINV", {N(0), N(1)}),
       Num("T.INV.2T: requires 0 < probability <= 1 and degrees_freedom >= 1, got p=0, df=1")},
  });
  const CellValue left = call("T.INV", {N(0.025), N(4)});
  const CellValue right = call("T.INV", {N(0.975), N(4)});
  ASSERT_TRUE(left.is_number() && right.is_number());
  expect_near({
      {"T.DIST(0, 1, FALSE) is 1/pi", call("T.DIST", {N(0), N(1), B(false)}),
       1 / 3.141592653589793},
      {"fractional degrees of freedom", call("T.DIST", {N(1), N(1.5), B(true)}),
       0.7744323163616448},
      {"T.DIST.RT(-1, 5) is F(1)", call("T.DIST.RT", {N(-1), N(5)}), 0.8183912661754387},
      {"T.INV.2T(0.05, 1)", call("T.INV.2T", {N(0.05), N(1)}), 12.706204736174698},
      {"T.INV symmetric", left, -right.as_number()},
      {"T.INV.2T(0.05, 4) is T.INV(0.975, 4)", call("T.INV.2T", {N(0.05), N(4)}),
       right.as_number()},
  });
  const CellValue far_left = call("T.DIST", {N(-1000), N(10), B(true)});
  ASSERT_TRUE(far_left.is_number());
  EXPECT_GT(far_left.as_number(), 0);
}

TEST(FAndChiSquared, ValuesAndMessages) {
  expect_calls({
      {"F.INV(0)", call("F.INV", {N(0), N(5), N(10)}), N(0)},
      {"CHISQ.INV(0)", call("CHISQ.INV", {N(0), N(3)}), N(0)},
      {"F.INV(1) is infinite", call("F.INV", {N(1), N(5), N(10)}), E(K::Num)},
      {"CHISQ.INV(1) is infinite", call("CHISQ.INV", {N(1), N(3)}), E(K::Num)},
      {"F.INV.RT(0) is infinite", call("F.INV.RT", {N(0), N(5), N(10)}), E(K::Num)},
      {"F.INV.RT(1)", call("F.INV.RT", {N(1), N(5), N(10)}), N(0)},
      {"F.INV message", call("F.INV", {N(-0.1), N(5), N(10)}),
       Num("F.INV: requires 0 <= probability <= 1, deg_freedom1 >= 1, deg_freedom2 >= 1, got "
           "p=-0.1, df1=5, df2=10")},
      {"FINV gives the F.INV.RT message", call("FINV", {N(2), N(5), N(10)}),
       Num("F.INV.RT: requires 0 <= probability <= 1, deg_freedom1 >= 1, deg_freedom2 >= 1, got "
           "p=2, df1=5, df2=10")},
      {"F density at 0", call("F.DIST", {N(0), N(1), N(1), B(false)}), N(0)},
      {"F cumulative at 0", call("F.DIST", {N(0), N(4), N(6), B(true)}), N(0)},
      {"F right tail at 0", call("F.DIST.RT", {N(0), N(4), N(6)}), N(1)},
      {"F density whose denominator overflows", call("F.DIST", {N(1), N(80), N(80), B(false)}),
       N(0)},
      {"F density whose powers both overflow", call("F.DIST", {N(1), N(100), N(100), B(false)}),
       E(K::Num)},
      {"F.DIST df below 1", call("F.DIST", {N(1), N(0.5), N(2), B(true)}),
       Num("F.DIST: requires x >= 0, deg_freedom1 >= 1, deg_freedom2 >= 1, got x=1, df1=0.5, "
           "df2=2")},
      {"chi-squared density at 0, df 2", call("CHISQ.DIST", {N(0), N(2), B(false)}), N(0.5)},
      {"chi-squared density at 0, df 3", call("CHISQ.DIST", {N(0), N(3), B(false)}), N(0)},
      {"chi-squared density at 0, df 1", call("CHISQ.DIST", {N(0), N(1), B(false)}), E(K::Num)},
      {"chi-squared cumulative at 0", call("CHISQ.DIST", {N(0), N(3), B(true)}), N(0)},
      {"chi-squared right tail at 0", call("CHISQ.DIST.RT", {N(0), N(3)}), N(1)},
      {"CHIDIST gives the CHISQ.DIST.RT message", call("CHIDIST", {N(-1), N(2)}),
       Num("CHISQ.DIST.RT: requires x >= 0 and degrees_freedom >= 1, got x=-1, df=2")},
      {"right tail as 1 minus a cumulative value", call("CHISQ.DIST.RT", {N(100), N(1)}), N(0)},
      {"density power overflows below the logarithmic form",
       call("CHISQ.DIST", {N(400), N(300), B(false)}), E(K::Num)},
      {"CHISQ.INV message", call("CHISQ.INV", {N(0.5), N(0.5)}),
       Num("CHISQ.INV: requires 0 <= probability <= 1 and degrees_freedom >= 1, got p=0.5, "
           "df=0.5")},
  });
  expect_near({
      {"F.INV(0.75, 2, 2) is the quantile 3", call("F.INV", {N(0.75), N(2), N(2)}), 3, 1e-14},
      {"F.INV.RT(0.25, 2, 2)", call("F.INV.RT", {N(0.25), N(2), N(2)}), 3, 1e-14},
      {"FINV(0.25, 2, 2)", call("FINV", {N(0.25), N(2), N(2)}), 3, 1e-14},
      {"CHISQ.INV(0.5, 2) is the median", call("CHISQ.INV", {N(0.5), N(2)}), 1.3862943611198906,
       1e-14},
      {"CHIINV(0.5, 2)", call("CHIINV", {N(0.5), N(2)}), 1.3862943611198906, 1e-14},
      {"CHISQ.INV(0.95, 1)", call("CHISQ.INV", {N(0.95), N(1)}), 3.841458820694124, 1e-13},
      {"a right tail of 1e-20 has its quantile", call("CHISQ.INV.RT", {N(1e-20), N(3)}),
       96.23912393809381, 1e-12},
      {"F cumulative with fractional degrees of freedom",
       call("F.DIST", {N(1), N(1.5), N(2.5), B(true)}), 0.5496493417630372},
      {"logarithmic density form", call("CHISQ.DIST", {N(400), N(330), B(false)}),
       0.0004922257494217832, 1e-11},
  });
}

TEST(GammaAndBeta, ValuesAndMessages) {
  expect_calls({
      {"GAMMA(0)", call("GAMMA", {N(0)}),
       Num("GAMMA: x must not be a non-positive integer, got 0")},
      {"GAMMA(-1)", call("GAMMA", {N(-1)}),
       Num("GAMMA: x must not be a non-positive integer, got -1")},
      {"GAMMA(-2)", call("GAMMA", {N(-2)}),
       Num("GAMMA: x must not be a non-positive integer, got -2")},
      {"GAMMA(172)", call("GAMMA", {N(172)}),
       Num("GAMMA: result is too large or undefined for x=172")},
      {"GAMMA(5)", call("GAMMA", {N(5)}), N(24)},
      {"GAMMALN of empty", call("GAMMALN", {Empty()}), Num("GAMMALN: x must be > 0, got 0")},
      {"GAMMALN of FALSE", call("GAMMALN.PRECISE", {B(false)}),
       Num("GAMMALN: x must be > 0, got 0")},
      {"GAMMA.INV(0)", call("GAMMA.INV", {N(0), N(2), N(3)}), N(0)},
      {"GAMMA.INV(1)", call("GAMMA.INV", {N(1), N(2), N(3)}), E(K::Num)},
      {"GAMMA.INV(1.5)", call("GAMMA.INV", {N(1.5), N(2), N(3)}),
       Num("GAMMA.INV: requires 0 <= probability <= 1, alpha > 0, beta > 0, got p=1.5, alpha=2, "
           "beta=3")},
      {"GAMMA.DIST at 0", call("GAMMA.DIST", {N(0), N(2), N(3), B(true)}), N(0)},
      {"GAMMADIST message", call("GAMMADIST", {N(-1), N(2), N(3), B(true)}),
       Num("GAMMA.DIST: requires x >= 0, alpha > 0, beta > 0, got x=-1, alpha=2, beta=3")},
      {"BETA.DIST at x = A", call("BETA.DIST", {N(2), N(8), N(10), B(true), N(2), N(5)}), N(0)},
      {"BETA.INV with A = B", call("BETA.INV", {N(0.5), N(2), N(3), N(1), N(1)}),
       Num("BETA.INV: requires 0 <= probability <= 1, alpha > 0, beta > 0, A < B, got p=0.5, "
           "alpha=2, beta=3, A=1, "
           "B=1")},
      {"BETA.DIST message", call("BETA.DIST", {N(2), N(0), N(1), B(true)}),
       Num("BETA.DIST: requires alpha > 0, beta > 0, A < x <= B, A < B, got alpha=0, beta=1, x=2, "
           "A=0, B=1")},
      {"BETADIST message", call("BETADIST", {N(2), N(1), N(1)}),
       Num("BETADIST: requires alpha > 0, beta > 0, A <= x <= B, A < B, got alpha=1, beta=1, x=2, "
           "A=0, B=1")},
      {"an error argument loses its message",
       call("BETA.DIST", {N(0.5), E(K::Na, "m"), N(1), B(true)}), E(K::Na)},
      {"a text argument", call("BETA.INV", {N(0.5), T("abc"), N(1)}), E(K::Value)},
      {"TRUE as alpha reads 1", call("BETA.DIST", {N(0.5), B(true), N(1), B(true)}), N(0.5)},
      {"lifted element by element", call("GAMMA", {row({N(0), N(5)})}),
       row({Num("GAMMA: x must not be a non-positive integer, got 0"), N(24)})},
  });
  expect_near({
      {"GAMMA(-1.5)", call("GAMMA", {N(-1.5)}), 2.3632718012073548},
      {"GAMMALN(10)", call("GAMMALN", {N(10)}), 12.801827480081469},
      {"GAMMA.DIST cumulative", call("GAMMA.DIST", {N(10), N(9), N(2), B(true)}),
       0.06809363472184822},
      {"GAMMA.DIST density", call("GAMMA.DIST", {N(10), N(9), N(2), B(false)}),
       0.03263901967407937},
      {"GAMMA.INV", call("GAMMA.INV", {N(0.068094), N(9), N(2)}), 10.000011191437178, 1e-12},
      {"BETA.DIST default bounds", call("BETA.DIST", {N(0.5), N(2), N(3), B(true)}), 0.6875},
      {"BETA.DIST density on [1, 3]", call("BETA.DIST", {N(2), N(8), N(10), B(false), N(1), N(3)}),
       1.4837646484375},
      {"BETA.INV on [1, 3]", call("BETA.INV", {N(0.6854705810546875), N(8), N(10), N(1), N(3)}), 2,
       1e-12},
  });
}

TEST(DiscreteDistributions, ValuesAndMessages) {
  expect_calls({
      {"counts are floored", call("BINOM.DIST", {N(2.9), N(5.99), N(0.5), B(false)}), N(0.3125)},
      {"number_s floored below 0", call("BINOM.DIST", {N(-0.5), N(5), N(0.5), B(false)}),
       Num("BINOM.DIST: number_s and trials must be >= 0, got number_s=-1, trials=5")},
      {"number_s above trials", call("BINOM.DIST", {N(6), N(5), N(0.5), B(true)}),
       Num("BINOM.DIST: requires 0 <= probability_s <= 1 and number_s <= trials, got p=0.5, "
           "number_s=6, trials=5")},
      {"cumulative at number_s = trials", call("BINOM.DIST", {N(5), N(5), N(0.5), B(true)}), N(1)},
      {"BINOMDIST", call("BINOMDIST", {N(2), N(5), N(0.5), B(false)}), N(0.3125)},
      {"BINOM.INV median", call("BINOM.INV", {N(10), N(0.5), N(0.5)}), N(5)},
      {"BINOM.INV alpha 0", call("BINOM.INV", {N(10), N(0.5), N(0)}), N(0)},
      {"BINOM.INV p 1", call("BINOM.INV", {N(10), N(1), N(0.5)}), N(10)},
      {"BINOM.INV alpha 1", call("BINOM.INV", {N(10), N(0.5), N(1)}), N(10)},
      {"BINOM.INV p 0", call("BINOM.INV", {N(10), N(0), N(0.5)}), N(0)},
      {"the trials test comes before reading the rest", call("BINOM.INV", {N(-1), T("x"), N(0.5)}),
       Num("BINOM.INV: trials must be >= 0, got -1")},
      {"CRITBINOM message", call("CRITBINOM", {N(10), N(2), N(0.5)}),
       Num("BINOM.INV: requires 0 <= probability_s <= 1 and 0 <= alpha <= 1, got p=2, alpha=0.5")},
      {"range of one", call("BINOM.DIST.RANGE", {N(10), N(0.5), N(3)}),
       call("BINOM.DIST", {N(3), N(10), N(0.5), B(false)})},
      {"whole range", call("BINOM.DIST.RANGE", {N(10), N(0.5), N(0), N(10)}), N(1)},
      {"reversed range", call("BINOM.DIST.RANGE", {N(10), N(0.5), N(4), N(3)}),
       Num("BINOM.DIST.RANGE: requires 0 <= probability_s <= 1, number_s <= trials, number_s2 <= "
           "trials, number_s <= "
           "number_s2, got p=0.5, s=4, s2=3, n=10")},
      {"range trials", call("BINOM.DIST.RANGE", {N(-2), N(0.5), N(1)}),
       Num("BINOM.DIST.RANGE: trials must be >= 0, got -2")},
      {"range number_s2", call("BINOM.DIST.RANGE", {N(2), N(0.5), N(1), N(-0.1)}),
       Num("BINOM.DIST.RANGE: number_s2 must be >= 0, got -1")},
      {"saturated counts are shown whole", call("BINOM.DIST", {N(1e30), N(5), N(0.5), B(true)}),
       Num("BINOM.DIST: requires 0 <= probability_s <= 1 and number_s <= trials, got p=0.5, "
           "number_s=18446744073709551615, trials=5")},
      {"POISSON mean 0", call("POISSON.DIST", {N(2), N(0), B(true)}),
       Num("POISSON.DIST: invalid distribution parameters")},
      {"POISSON mean below 0", call("POISSON.DIST", {N(2), N(-1), B(true)}),
       Num("POISSON.DIST: mean must be >= 0, got -1")},
      {"POISSON x before the mean is read", call("POISSON.DIST", {N(-1), T("x"), B(true)}),
       Num("POISSON.DIST: x must be >= 0, got -1")},
      {"POISSON gives the POISSON.DIST message", call("POISSON", {N(2), N(0), B(true)}),
       Num("POISSON.DIST: invalid distribution parameters")},
      {"HYPGEOM.DIST order", call("HYPGEOM.DIST", {N(5), N(4), N(8), N(20), B(false)}),
       Num("HYPGEOM.DIST: requires sample_s <= number_sample <= number_pop, population_s <= "
           "number_pop, sample_s <= "
           "population_s, got s=5, n_sample=4, k_pop=8, n_pop=20")},
      {"HYPGEOMDIST negative", call("HYPGEOMDIST", {N(1), N(-4), N(8), N(20)}),
       Num("HYPGEOMDIST: all parameters must be >= 0, got sample_s=1, number_sample=-4, "
           "population_s=8, "
           "number_pop=20")},
      {"HYPGEOMDIST is the mass", call("HYPGEOMDIST", {N(1), N(4), N(8), N(20)}),
       call("HYPGEOM.DIST", {N(1), N(4), N(8), N(20), B(false)})},
      {"HYPGEOM.DIST beyond the facility's populations",
       call("HYPGEOM.DIST", {N(1), N(4), N(8), N(2147483648.0), B(true)}),
       Num("HYPGEOM.DIST: invalid distribution parameters")},
      {"HYPGEOMDIST names itself when refused", call("HYPGEOMDIST", {N(1), N(4), N(8), N(1e12)}),
       Num("HYPGEOMDIST: invalid distribution parameters")},
      {"HYPGEOM.DIST cumulative at the top",
       call("HYPGEOM.DIST", {N(4), N(4), N(8), N(20), B(true)}), N(1)},
      {"NEGBINOM.DIST number_s 0", call("NEGBINOM.DIST", {N(10), N(0), N(0.25), B(false)}),
       Num("NEGBINOM.DIST: requires 0 <= probability_s <= 1 and number_s >= 1, got p=0.25, "
           "number_s=0")},
      {"NEGBINOMDIST negative", call("NEGBINOMDIST", {N(-1), N(2), N(0.25)}),
       Num("NEGBINOMDIST: number_f and number_s must be >= 0, got number_f=-1, number_s=2")},
  });
  expect_near({
      {"HYPGEOM.DIST mass", call("HYPGEOM.DIST", {N(1), N(4), N(8), N(20), B(false)}),
       0.36326109391124867},
      {"HYPGEOM.DIST cumulative", call("HYPGEOM.DIST", {N(1), N(4), N(8), N(20), B(true)}),
       0.46542827657378744},
      {"NEGBINOM.DIST mass", call("NEGBINOM.DIST", {N(10), N(5), N(0.25), B(false)}),
       0.05504866037517786},
      {"NEGBINOM.DIST cumulative", call("NEGBINOM.DIST", {N(10), N(5), N(0.25), B(true)}),
       0.3135140584781766},
      {"POISSON mass", call("POISSON.DIST", {N(2), N(5), B(false)}), 0.08422433748856833},
      {"POISSON cumulative", call("POISSON.DIST", {N(2), N(5), B(true)}), 0.12465201948308113},
      {"BINOM.DIST cumulative", call("BINOM.DIST", {N(6), N(10), N(0.5), B(true)}), 0.828125},
  });
}

// BINOM.INV finds the smallest k whose cumulative probability reaches alpha,
// and BINOM.DIST.RANGE the probability of a range, without their work
// growing with the trials.
TEST(DiscreteDistributions, LargeCountsStayBounded) {
  struct Case {
    double n, p, alpha;
  };
  // Counts up to 2^53, where k - 1 is a double of its own.
  for (const Case& c : {Case{1e6, 0.3, 0.2}, Case{1e12, 0.5, 0.999}, Case{1e15, 1e-9, 0.5},
                        Case{4e15, 0.25, 1e-6}, Case{1e3, 0.999, 0.001}}) {
    const CellValue k = call("BINOM.INV", {N(c.n), N(c.p), N(c.alpha)});
    ASSERT_TRUE(k.is_number()) << c.n;
    const CellValue at = call("BINOM.DIST", {k, N(c.n), N(c.p), B(true)});
    const CellValue below = call("BINOM.DIST", {N(k.as_number() - 1), N(c.n), N(c.p), B(true)});
    EXPECT_GE(at.as_number(), c.alpha) << c.n << " k=" << k;
    if (k.as_number() > 0) {
      EXPECT_LT(below.as_number(), c.alpha) << c.n << " k=" << k;
    }
  }
  for (double n : {1e18, 4e18, 1e30}) {
    const CellValue k = call("BINOM.INV", {N(n), N(0.7), N(0.5)});
    ASSERT_TRUE(k.is_number()) << n;
    EXPECT_NEAR(k.as_number() / std::min(n, 18446744073709551615.0), 0.7, 1e-6) << n;
  }
  // Long ranges through the incomplete beta function agree with the masses
  // summed one by one.
  for (const auto& [s, s2] :
       {std::pair{0.0, 40.0}, {10.0, 90.0}, {60.0, 100.0}, {45.0, 55.0}, {0.0, 100.0}}) {
    double sum = 0;
    for (double k = s; k <= s2; ++k)
      sum += call("BINOM.DIST", {N(k), N(100), N(0.45), B(false)}).as_number();
    expect_near({{"range", call("BINOM.DIST.RANGE", {N(100), N(0.45), N(s), N(s2)}), sum, 1e-13}});
  }
  expect_near({{"range over billions of trials",
                call("BINOM.DIST.RANGE", {N(1e12), N(0.5), N(5e11 - 1e6), N(5e11 + 1e6)}),
                0.9544998440854666, 1e-9}});
}

TEST(HypothesisTests, ValuesAndMessages) {
  const CellValue a = row({N(1), N(2), N(3), N(4)});
  const CellValue b = row({N(2), N(4), N(6), N(8)});
  expect_calls({
      {"F.TEST zero variance of the first array",
       call("F.TEST", {row({N(1), N(1), N(1)}), row({N(1), N(2), N(3)})}), N(0)},
      {"F.TEST zero variance of the second",
       call("F.TEST", {row({N(1), N(2), N(3)}), row({N(5), N(5), N(5)})}),
       E(K::Div0, "F.TEST: second array has zero variance")},
      {"F.TEST counts", call("FTEST", {N(1), row({N(1), N(2)})}),
       E(K::Div0, "F.TEST: need at least 2 data points in each array, got 1 and 2")},
      {"F.TEST error among the data", call("F.TEST", {row({N(1), E(K::Na, "m")}), b}), E(K::Na)},
      {"T.TEST tails before the data", call("T.TEST", {E(K::Ref), E(K::Ref), N(3), N(1)}),
       Num("T.TEST: tails must be 1 or 2, got 3")},
      {"T.TEST type", call("T.TEST", {a, b, N(2), N(4)}),
       Num("T.TEST: type must be 1, 2, or 3, got 4")},
      {"T.TEST tails truncated", call("TTEST", {a, b, N(0.5), N(1)}),
       Num("T.TEST: tails must be 1 or 2, got 0")},
      {"T.TEST counts", call("T.TEST", {N(1), b, N(2), N(2)}),
       E(K::Div0, "T.TEST: need at least 2 data points in each array, got 1 and 4")},
      {"T.TEST paired lengths",
       call("T.TEST", {row({N(1), N(2), N(3)}), row({N(1), N(2)}), N(2), N(1)}),
       E(K::Na, "T.TEST: paired test requires equal-length arrays, got 3 and 2")},
      {"T.TEST paired zero variance",
       call("T.TEST", {row({N(1), N(2), N(3)}), row({N(2), N(3), N(4)}), N(2), N(1)}),
       E(K::Div0, "T.TEST: paired differences have zero variance")},
      {"T.TEST pooled zero", call("T.TEST", {row({N(1), N(1)}), row({N(2), N(2)}), N(2), N(2)}),
       E(K::Div0, "T.TEST: pooled standard error is zero")},
      {"T.TEST Welch zero", call("T.TEST", {row({N(1), N(1)}), row({N(2), N(2)}), N(2), N(3)}),
       E(K::Div0, "T.TEST: Welch standard error is zero")},
      {"Z.TEST mean equals x", call("Z.TEST", {row({N(1), N(2), N(3), N(4), N(5)}), N(3)}), N(0.5)},
      {"Z.TEST one number", call("Z.TEST", {row({N(4)}), N(3)}),
       Num("Z.TEST: need at least 2 data points when sigma is not provided")},
      {"Z.TEST zero sigma", call("ZTEST", {row({N(4), N(4)}), N(3)}),
       Num("Z.TEST: sigma must be positive, got 0")},
      {"Z.TEST empty sigma", call("Z.TEST", {row({N(4), N(5)}), N(3), Empty()}),
       Num("Z.TEST: sigma must be positive, got 0")},
      {"Z.TEST no numbers", call("Z.TEST", {row({T("a")}), N(1)}),
       E(K::Na, "Z.TEST: data array contains no numeric values")},
      {"CHISQ.TEST expected not positive",
       call("CHISQ.TEST", {row({N(1), N(2)}), row({N(1), N(0)})}),
       Num("CHISQ.TEST: all expected values must be positive")},
      {"CHISQ.TEST counts", call("CHITEST", {row({N(1), N(2), N(3)}), row({N(1), N(2)})}),
       E(K::Na,
         "CHISQ.TEST: observed and expected arrays must be non-empty and same length, got 3 and "
         "2")},
      {"CHISQ.TEST equal values", call("CHISQ.TEST", {row({N(1), N(2)}), row({N(1), N(2)})}), N(1)},
  });
  const CellValue obs23 = grid({{N(10), N(20), N(30)}, {N(15), N(15), N(30)}});
  const CellValue exp23 = grid({{N(12), N(18), N(30)}, {N(13), N(17), N(30)}});
  const double chi23 = 4.0 / 12 + 4.0 / 18 + 4.0 / 13 + 4.0 / 17;
  const CellValue obs_text = grid({{N(10), T("x"), N(20)}, {N(15), N(15), N(30)}});
  const CellValue exp_five = row({N(12), N(18), N(13), N(17), N(30)});
  const double chi_text = 4.0 / 12 + 4.0 / 18 + 4.0 / 13 + 4.0 / 17;
  const CellValue t1 = call("T.TEST", {a, row({N(2), N(3), N(7), N(9)}), N(1), N(3)});
  const CellValue t2 = call("T.TEST", {a, row({N(2), N(3), N(7), N(9)}), N(2), N(3)});
  ASSERT_TRUE(t1.is_number() && t2.is_number());
  expect_near({
      {"F.TEST", call("F.TEST", {a, b}), 0.28475697986529405},
      {"Z.TEST with sigma", call("Z.TEST", {row({N(1), N(2), N(3), N(4), N(5)}), N(2), N(1)}),
       0.012673659338734137},
      {"T.TEST paired", call("T.TEST", {a, row({N(2), N(3), N(7), N(9)}), N(2), N(1)}),
       0.07582649117357958},
      {"T.TEST pooled", call("T.TEST", {a, b, N(2), N(2)}), 0.13397459621556135},
      {"equal spreads: Welch agrees with pooled",
       call("T.TEST", {a, row({N(3), N(4), N(5), N(6)}), N(2), N(3)}),
       call("T.TEST", {a, row({N(3), N(4), N(5), N(6)}), N(2), N(2)}).as_number()},
      {"one tail is half of two", t1, t2.as_number() / 2},
      {"CHISQ.TEST on a 2 by 3 range uses 2 degrees of freedom", call("CHISQ.TEST", {obs23, exp23}),
       std::exp(-chi23 / 2)},
      {"CHISQ.TEST one row of 4 uses 3",
       call("CHISQ.TEST", {row({N(1), N(2), N(3), N(4)}), row({N(2), N(2), N(2), N(4)})}),
       0.8012519569012009},
      {"CHISQ.TEST one value uses 1", call("CHISQ.TEST", {N(3), N(2)}), 0.4795001221869535},
      {"a text in the observed range still shapes the degrees of freedom",
       call("CHISQ.TEST", {obs_text, exp_five}), std::exp(-chi_text / 2)},
  });
}

// Every distribution and test function, called with arguments drawn from the
// edges of the double range, whole numbers past 2^53, texts, flags, errors
// and arrays, answers a finite number (never -0) or an error value, element
// by element where it lifts an array.
TEST(DistributionFunctions, HostileArgumentsGiveNumbersOrErrors) {
  const std::vector<CellValue> pool = {
      N(0), N(-0.0), N(1), N(-1), N(0.5), N(2), N(1 - 1e-16), N(1e-300), N(5e-324), N(-5e-324),
      N(1e300), N(-1e300), N(1.7976931348623157e308), N(9007199254740993.0), N(1e15 + 0.5),
      N(1073741825), N(4294967297.0), T("x"), T("3"), B(true), B(false), Empty(), E(K::Na, "m"),
      row({N(1), N(2), N(3)}), row({N(1e300), N(-1e300), N(5e-324), N(0)}),
      grid({{N(1), N(2)}, {N(3), N(4)}})};
  const char* names[] = {
      "BETA.DIST", "BETA.INV", "BETADIST", "BETAINV", "BINOM.DIST", "BINOM.DIST.RANGE", "BINOM.INV",
      "BINOMDIST", "CHIDIST", "CHIINV", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT",
      "CHISQ.TEST", "CHITEST", "CONFIDENCE", "CONFIDENCE.NORM", "CONFIDENCE.T", "CRITBINOM",
      "EXPON.DIST", "EXPONDIST", "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT", "F.TEST", "FDIST",
      "FINV", "FISHERINV", "FTEST", "GAMMA", "GAMMA.DIST", "GAMMA.INV", "GAMMADIST", "GAMMAINV",
      "GAMMALN", "GAMMALN.PRECISE", "GAUSS", "HYPGEOM.DIST", "HYPGEOMDIST", "LOGINV",
      "LOGNORM.DIST", "LOGNORM.INV", "LOGNORMDIST", "NEGBINOM.DIST", "NEGBINOMDIST", "NORM.DIST",
      "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "NORMDIST", "NORMINV", "NORMSDIST", "NORMSINV",
      "PHI", "POISSON", "POISSON.DIST", "STANDARDIZE", "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV",
      "T.INV.2T", "T.TEST", "TDIST", "TINV", "TTEST", "WEIBULL", "WEIBULL.DIST", "Z.TEST",
      "ZTEST"};
  std::mt19937_64 random(26);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  for (const char* name : names) {
    const catalog::FunctionRow* r = catalog::find_function(name);
    ASSERT_NE(r, nullptr) << name;
    const std::size_t most = std::min<std::size_t>(r->max_args, 6);
    for (int i = 0; i < 1500; ++i) {
      std::vector<CellValue> args(r->min_args + random() % (most - r->min_args + 1));
      for (CellValue& a : args) a = pool[pick(random)];
      const CellValue got = call(name, args);
      const std::span<const CellValue> answers =
          got.is_array() ? got.as_array().data() : std::span<const CellValue>(&got, 1);
      for (const CellValue& v : answers)
        ASSERT_TRUE(v.is_error() || (v.is_number() && std::isfinite(v.as_number()) &&
                                     !(v.as_number() == 0 && std::signbit(v.as_number()))))
            << name << " gives " << v;
    }
  }
}

// Arguments at which the inverses' root finder failed its own checks, the
// incomplete beta function did not end or a range of masses ran past the
// last count.
TEST(DistributionFunctions, ExtremeShapesAndCounts) {
  const double most = 1.7976931348623157e308;
  expect_near({
      {"BETA.INV, a subnormal shape: the smallest double",
       call("BETA.INV", {N(1e-300), N(5e-324), N(2)}), 5e-324, 0},
      {"BETA.INV, shapes near the bottom of the range: the mass sits at 1",
       call("BETA.INV", {N(0.5), N(1e-300), N(1e-306)}), 1},
      // A subnormal probability carries few digits.
      {"F.INV at a subnormal probability",
       call("F.INV", {N(5e-324), N(1073741825), N(9007199254740992)}), 0.99834072726377039, 1e-4},
  });
  expect_calls({{"BETA.INV, shapes whose sum overflows",
                 call("BETA.INV", {N(1 - 1e-16), N(most), N(1e300)}), E(K::Num)},
                {"BETA.DIST, shapes whose sum overflows",
                 call("BETA.DIST", {N(0.5), N(most), N(most), B(true)}), E(K::Num)},
                {"a one-mass range at the last count",
                 call("BINOM.DIST.RANGE", {N(1e300), N(0.5), N(most)}), N(0)}});
}

// A legacy name is its modern function under another name: the same results
// and the same messages, for values and for every kind of failure.
TEST(LegacyNames, EvaluateAsTheirModernFunctions) {
  struct Pair {
    const char* legacy;
    const char* modern;
    std::vector<std::vector<CellValue>> calls;
  };
  const std::vector<Pair> pairs = {
      {"NORMDIST",
       "NORM.DIST",
       {{N(1), N(0), N(2), B(true)}, {N(1), N(0), N(0), B(false)}, {T("a"), N(0), N(1), B(true)}}},
      {"NORMINV", "NORM.INV", {{N(0.3), N(1), N(2)}, {N(0), N(1), N(2)}}},
      {"NORMSINV", "NORM.S.INV", {{N(0.3)}, {N(2)}}},
      {"CONFIDENCE", "CONFIDENCE.NORM", {{N(0.05), N(2), N(10)}, {N(0), N(2), N(10)}}},
      {"LOGINV", "LOGNORM.INV", {{N(0.3), N(1), N(2)}, {N(0.3), N(1), N(0)}}},
      {"EXPONDIST", "EXPON.DIST", {{N(1), N(2), B(false)}, {N(-1), N(2), B(false)}}},
      {"WEIBULL", "WEIBULL.DIST", {{N(1), N(2), N(3), B(true)}, {N(1), N(-2), N(3), B(true)}}},
      {"TINV", "T.INV.2T", {{N(0.1), N(3)}, {N(1.5), N(3)}}},
      {"FDIST", "F.DIST.RT", {{N(2), N(3), N(4)}, {N(-2), N(3), N(4)}}},
      {"FINV", "F.INV.RT", {{N(0.1), N(3), N(4)}, {N(0.1), N(0), N(4)}}},
      {"CHIDIST", "CHISQ.DIST.RT", {{N(2), N(3)}, {N(2), N(0)}}},
      {"CHIINV", "CHISQ.INV.RT", {{N(0.1), N(3)}, {N(-0.1), N(3)}}},
      {"GAMMALN.PRECISE", "GAMMALN", {{N(4.5)}, {N(-1)}}},
      {"GAMMADIST", "GAMMA.DIST", {{N(2), N(3), N(4), B(false)}, {N(2), N(0), N(4), B(false)}}},
      {"GAMMAINV", "GAMMA.INV", {{N(0.4), N(3), N(4)}, {N(2), N(3), N(4)}}},
      {"BETAINV", "BETA.INV", {{N(0.4), N(3), N(4)}, {N(0.4), N(3), N(4), N(2), N(1)}}},
      {"BINOMDIST",
       "BINOM.DIST",
       {{N(3), N(10), N(0.3), B(true)}, {N(11), N(10), N(0.3), B(true)}}},
      {"CRITBINOM", "BINOM.INV", {{N(30), N(0.3), N(0.7)}, {N(-3), N(0.3), N(0.7)}}},
      {"POISSON", "POISSON.DIST", {{N(3), N(2.5), B(true)}, {N(3), N(0), B(true)}}},
      {"FTEST", "F.TEST", {{row({N(1), N(3), N(4)}), row({N(2), N(7), N(1)})}, {N(1), N(2)}}},
      {"TTEST",
       "T.TEST",
       {{row({N(1), N(3), N(4)}), row({N(2), N(7), N(1)}), N(1), N(3)}, {N(1), N(2), N(1), N(9)}}},
      {"ZTEST",
       "Z.TEST",
       {{row({N(1), N(3), N(4)}), N(2)}, {row({N(1), N(3), N(4)}), N(2), N(-1)}}},
      {"CHITEST",
       "CHISQ.TEST",
       {{row({N(1), N(3)}), row({N(2), N(2)})}, {row({N(1)}), row({N(-2)})}}},
  };
  for (const Pair& p : pairs)
    for (const auto& args : p.calls) {
      const CellValue modern = call(p.modern, args);
      EXPECT_EQ(call(p.legacy, args), modern) << p.legacy << " vs " << p.modern << ": " << modern;
    }
}

}  // namespace
}  // namespace vek::functions::testing
