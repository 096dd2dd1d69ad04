// BESSELI, BESSELJ, BESSELK, BESSELY and the error functions: messages,
// the edge values, and accuracy against 50-digit references.
#include <gtest/gtest.h>

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <functional>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

using Big = boost::multiprecision::cpp_bin_float_50;

double value(const char* name, std::vector<CellValue> args) {
  const CellValue v = call(name, std::move(args));
  EXPECT_TRUE(v.is_number()) << name << ": " << show(v);
  return v.is_number() ? v.as_number() : std::nan("");
}

TEST(Bessel, EdgesAndMessages) {
  run_cases({
      {"BESSELI", {num(0), num(0)}, num(1)},
      {"BESSELJ", {num(0), num(0)}, num(1)},
      {"BESSELI", {num(0), num(1)}, num(0)},
      {"BESSELJ", {num(0), num(3)}, num(0)},
      {"BESSELJ", {num(1), num(2.5)}, err(Num, "BESSELJ: order must be a non-negative integer <= 200, got 2.5")},
      {"BESSELJ", {num(1), num(201)}, err(Num, "BESSELJ: order must be a non-negative integer <= 200, got 201")},
      {"BESSELI", {num(1), num(-1)}, err(Num, "BESSELI: order must be a non-negative integer <= 200, got -1")},
      {"BESSELJ", {num(1), num(1.99999999999)},
       err(Num, "BESSELJ: order must be a non-negative integer <= 200, got 1.99999999999")},
      {"BESSELK", {num(0), num(1)}, err(Num, "BESSELK: x must be positive, got 0")},
      {"BESSELK", {num(-1), num(300)}, err(Num, "BESSELK: x must be positive, got -1")},  // before the order
      {"BESSELY", {num(-2), num(0)}, err(Num, "BESSELY: x must be positive, got -2")},
      {"BESSELY", {num(2), num(0.5)}, err(Num, "BESSELY: order must be a non-negative integer <= 200, got 0.5")},
      {"BESSELI", {num(800), num(0)}, err(Num)},
      {"BESSELJ", {txt("x"), num(0)}, err(Value)},
  });
  EXPECT_EQ(value("BESSELJ", {num(1), num(2.00000000001)}), value("BESSELJ", {num(1), num(2)}));
  EXPECT_EQ(value("BESSELJ", {num(-2), num(1)}), -value("BESSELJ", {num(2), num(1)}));
  EXPECT_EQ(value("BESSELI", {num(-2), num(2)}), value("BESSELI", {num(2), num(2)}));
  EXPECT_NEAR(value("BESSELY", {num(1), num(0)}), 0.0882569642, 1e-10);
  EXPECT_NEAR(value("BESSELK", {num(1), num(0)}), 0.42102444, 1e-8);
  EXPECT_NEAR(value("BESSELK", {num(3), num(0)}), 0.0347395, 1e-7);
}

TEST(Bessel, KernelsJoinWhereTheirFormsChange) {
  // K0 and K1 change form above x = 2, Y0 and Y1 above x = 5.
  for (double order : {0.0, 1.0}) {
    const double k_low = value("BESSELK", {num(2), num(order)});
    const double k_high = value("BESSELK", {num(2.0000001), num(order)});
    EXPECT_NEAR(k_high / k_low, 1, 2e-7) << "K" << order;
    const double y_low = value("BESSELY", {num(5), num(order)});
    const double y_high = value("BESSELY", {num(5.0000001), num(order)});
    EXPECT_NEAR(y_high, y_low, 1e-7) << "Y" << order;  // the slope times 1e-7
  }
  EXPECT_NEAR(value("BESSELY", {num(10), num(0)}), 0.05567, 5e-6);
  EXPECT_NEAR(value("BESSELY", {num(6), num(0)}), -0.28819, 5e-6);
  EXPECT_NEAR(value("BESSELY", {num(10), num(1)}), 0.24902, 5e-6);
  EXPECT_NEAR(value("BESSELY", {num(1), num(1)}), -0.78121, 5e-6);
  EXPECT_NEAR(value("BESSELK", {num(1), num(1)}), 0.60191, 5e-6);
  // The polynomial approximations of K: the value other spreadsheets show.
  EXPECT_NEAR(value("BESSELK", {num(2.3), num(2)}), 0.1617333633782021, 1e-16);
}

struct Grid {
  const char* name;
  std::function<Big(int, const Big&)> reference;
  std::vector<double> xs;
  std::vector<int> orders;
  double rel;
};

void check_grid(const Grid& g) {
  for (int n : g.orders) {
    for (double x : g.xs) {
      const double got = value(g.name, {num(x), num(n)});
      const Big want = g.reference(n, Big(x));
      const double rel = static_cast<double>(abs((Big(got) - want) / want));
      EXPECT_LE(rel, g.rel) << g.name << "(" << x << ", " << n << ") = " << got << ", want "
                            << static_cast<double>(want);
    }
  }
}

TEST(Bessel, AccuracyAgainstFiftyDigits) {
  using boost::math::cyl_bessel_i;
  using boost::math::cyl_bessel_j;
  using boost::math::cyl_bessel_k;
  using boost::math::cyl_neumann;
  // I, J and Y: 1e-9, on a grid away from the zeros of J and Y (the series
  // of I and J, and of Y up to x = 5, and the large arguments beyond them).
  check_grid({"BESSELI", [](int n, const Big& x) { return cyl_bessel_i(n, x); },
              {-7.5, -2, -0.3, 0.01, 0.5, 1, 2.5, 5, 10, 20, 40, 99, 150, 500}, {0, 1, 2, 3, 5, 10, 20}, 1e-9});
  check_grid({"BESSELJ", [](int n, const Big& x) { return cyl_bessel_j(n, x); },
              {-7.5, -2, -0.3, 0.01, 0.5, 1, 2.5, 5, 7, 10, 11, 31, -55, 101, 1e7}, {0, 1, 2, 3, 5, 10}, 1e-9});
  check_grid({"BESSELY", [](int n, const Big& x) { return cyl_neumann(n, x); },
              {0.01, 0.1, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 7, 10, 20, 50, 100, 1e7}, {0, 1, 2, 3, 5}, 1e-9});
  // K comes from the eight-digit polynomial approximations of Abramowitz
  // and Stegun (9.8.5 to 9.8.8), which hold to about 2 parts in 10^7.
  check_grid({"BESSELK", [](int n, const Big& x) { return cyl_bessel_k(n, x); },
              {0.01, 0.1, 0.5, 1, 1.5, 2, 2.5, 3, 5, 10, 50, 200}, {0, 1, 2, 5, 10}, 2e-7});
}

TEST(ErrorFunctions, EdgesAndAccuracy) {
  run_cases({
      {"ERF", {num(0)}, num(0)},
      {"ERF", {num(1e-17)}, num(0)},
      {"ERFC", {num(0)}, num(1)},
      {"ERF", {num(1), txt("abc")}, err(Value)},
      {"ERF.PRECISE", {err(Num, "m")}, err(Num, "m")},
  });
  EXPECT_NEAR(value("ERF", {num(1)}), 0.8427007929, 1e-10);
  EXPECT_EQ(value("ERF", {num(0), num(1)}), value("ERF", {num(1)}));
  EXPECT_EQ(value("ERF", {num(1), num(0)}), -value("ERF", {num(1)}));
  EXPECT_EQ(value("ERFC.PRECISE", {num(1)}), value("ERFC", {num(1)}));
  EXPECT_EQ(value("ERF.PRECISE", {num(0.3)}), value("ERF", {num(0.3)}));
  for (double x : {-3.0, -1.0, -0.5, 1e-10, 0.1, 0.5, 1.0, 2.0, 3.0, 5.0}) {
    const Big want = boost::math::erf(Big(x));
    EXPECT_LE(static_cast<double>(abs((Big(value("ERF", {num(x)})) - want) / want)), 1e-12) << "ERF " << x;
  }
  for (double x : {-3.0, -0.5, 1e-10, 0.1, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 26.0}) {
    const Big want = boost::math::erfc(Big(x));
    EXPECT_LE(static_cast<double>(abs((Big(value("ERFC", {num(x)})) - want) / want)), 1e-12) << "ERFC " << x;
  }
}

}  // namespace
}  // namespace vek::functions::testing
