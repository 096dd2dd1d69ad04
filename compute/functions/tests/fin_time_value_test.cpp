// PV, FV, PMT, NPER, RATE, IPMT, PPMT, CUMIPMT, CUMPRINC, ISPMT, RRI and
// PDURATION, and how the financial functions read their arguments.
#include <gtest/gtest.h>

#include <cmath>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

TEST(TimeValue, AnnuityFunctions) {
  run_cases({
      {"PMT", {num(0.05), num(10), num(1000)}, num(-129.50457496545664)},
      {"PMT", {num(0.05), num(10), num(1000), num(0), num(1)}, num(-123.33769044329202)},
      {"PMT", {num(0), num(10), num(1000)}, num(-100)},
      {"PMT", {num(0), num(0), num(1000)}, err(Num)},
      {"FV", {num(0.05), num(10), num(-100)}, num(1257.789253554884)},
      {"FV", {num(0), num(10), num(-100), num(50)}, num(950)},
      {"PV", {num(0.05), num(10), num(-100)}, num(772.1734929184817)},
      {"PV", {num(0), num(10), num(-100), num(200)}, num(800)},
      {"NPER", {num(0.05), num(-100), num(1000)}, num(14.206699082890461)},
      {"NPER", {num(0), num(-100), num(1000)}, num(10)},
      {"NPER", {num(0), num(0), num(100)}, err(Div0, "NPER: pmt must not be 0 when rate is 0")},
      {"NPER", {num(0.05), num(-10), num(1000)}, err(Num, "NPER: no solution \u2014 logarithm argument is non-positive")},
      {"NPER", {num(0.1), num(-100), num(1000)}, err(Num, "NPER: denominator is zero \u2014 no solution exists")},
  });
}

TEST(TimeValue, TypeRuleAndArgumentReading) {
  run_cases({
      {"PMT", {num(0.05), num(10), num(1000), num(0), num(2)}, err(Num, "PMT: type must be 0 or 1, got 2")},
      {"PMT", {num(0.05), num(10), num(1000), num(0), num(2.5)}, err(Num, "PMT: type must be 0 or 1, got 2")},
      {"PMT", {num(0.05), num(10), num(1000), num(0), num(1.9)}, num(-123.33769044329202)},
      {"PMT", {num(0.05), num(10), num(1000), num(0), num(-0.5)}, num(-129.50457496545664)},
      {"FV", {num(0.05), num(10), num(-100), num(0), num(-1)}, err(Num, "FV: type must be 0 or 1, got -1")},
      {"PMT", {txt(" 0.05 "), num(10), num(1000)}, num(-129.50457496545664)},
      {"PMT", {txt("5%"), num(10), num(1000)}, err(Value)},
      {"PMT", {num(0.05), num(10), num(1000), empty(), empty()}, num(-129.50457496545664)},
      {"PMT", {num(0.05), boolean(true), num(1000)}, num(-1050), 1e-14},
      // The first argument that does not convert ends the call; later ones are not read.
      {"PMT", {num(0.05), err(Na, "gone"), txt("x")}, err(Na)},
      {"PMT", {txt("x"), err(Na, "gone"), num(1)}, err(Value)},
      // Scalar arguments are lifted over arrays.
      {"PMT", {number_row({0, 0.05}), num(10), num(1000)}, array({num(-100), num(-129.50457496545664)}, 2)},
  });
}

TEST(TimeValue, InterestAndPrincipalOfOnePeriod) {
  run_cases({
      {"IPMT", {num(0.1), num(1), num(3), num(1000)}, num(-100)},
      {"IPMT", {num(0.1), num(2), num(3), num(1000)}, num(-69.78851963746224), 1e-15},
      {"IPMT", {num(0.1), num(1), num(3), num(1000), num(0), num(1)}, num(0)},
      {"IPMT", {num(0), num(2), num(3), num(1000)}, num(0)},
      {"IPMT", {num(0.1), num(4), num(3), num(1000)}, err(Num, "IPMT: per must be in 1..3, got 4")},
      {"IPMT", {num(0.1), num(0.5), num(3), num(1000)}, err(Num, "IPMT: per must be in 1..3, got 0.5")},
      {"IPMT", {num(0.1), num(1), num(3), num(1000), num(0), num(3)}, err(Num, "IPMT: type must be 0 or 1, got 3")},
      {"PPMT", {num(0), num(1), num(4), num(1000)}, num(-250)},
      {"PPMT", {num(0.1), num(1), num(3), num(1000)}, num(-302.1148036253776), 1e-13},
      {"PPMT", {num(0.1), num(5), num(3), num(1000)}, err(Num, "PPMT: per must be in 1..3, got 5")},
      {"CUMIPMT", {num(0.1), num(3), num(1000), num(1), num(1), num(0)}, num(-100)},
      {"CUMPRINC", {num(0.1), num(3), num(1000), num(1), num(1), num(0)}, num(-302.1148036253773), 1e-13},
      {"CUMIPMT", {num(0.1), num(3), num(-1000), num(1), num(1), num(0)},
       err(Num, "CUMIPMT: rate, nper, pv must be > 0 (rate=0.1, nper=3, pv=-1000)")},
      {"CUMPRINC", {num(0.1), num(3), num(1000), num(0), num(1), num(0)},
       err(Num, "CUMPRINC: invalid period range (start=0, end=1, nper=3)")},
      {"CUMPRINC", {num(0.1), num(3), num(1000), num(1), num(3), num(2)},
       err(Num, "CUMPRINC: type must be 0 or 1, got 2")},
      // A whole loan: the principal parts add up to the loan, start 1.5 and end 2.7 cover periods 1 and 2.
      {"CUMPRINC", {num(0.1), num(3), num(1000), num(1), num(3), num(0)}, num(-1000), 1e-14},
      {"CUMIPMT", {num(0.1), num(3), num(1000), num(1.5), num(2.7), num(0)}, num(-169.78851963746224), 1e-14},
      {"ISPMT", {num(0.1), num(1), num(3), num(1000)}, num(-66.66666666666667)},
      {"ISPMT", {num(0.1), num(1), num(0), num(1000)}, err(Num, "ISPMT: nper must not be 0")},
  });
}

// Past a million periods the cumulative sums come from the balances' closed
// form; at the boundary both ways agree.
TEST(TimeValue, CumulativeSumsOverVeryLongLoans) {
  const double n = 1 << 20;
  for (double type : {0.0, 1.0}) {
    for (const char* f : {"CUMIPMT", "CUMPRINC"}) {
      const CellValue walked = call(f, {num(1e-6), num(n + 1), num(1000), num(1000), num(n), num(type)});
      const CellValue closed = call(f, {num(1e-6), num(n + 1), num(1000), num(1000), num(n + 1), num(type)});
      const CellValue last = call(f, {num(1e-6), num(n + 1), num(1000), num(n + 1), num(n + 1), num(type)});
      ASSERT_TRUE(walked.is_number() && closed.is_number() && last.is_number()) << f;
      EXPECT_NEAR(closed.as_number(), walked.as_number() + last.as_number(), 1e-6) << f << " type " << type;
    }
  }
  // A quadrillion periods take no longer than a few: the interest of all of
  // them is every payment less the loan.
  const double r = 1e-14;
  const double pn = std::pow(1 + r, 1e15);
  const double pmt = 1000 * pn / ((pn - 1) / r);
  run_cases({{"CUMIPMT", {num(r), num(1e15), num(1000), num(1), num(1e15), num(0)}, num(-(pmt * 1e15 - 1000)), 1e-6}});
}

TEST(TimeValue, GrowthRates) {
  run_cases({
      {"RRI", {num(10), num(1000), num(2000)}, num(0.07177346253629313)},
      {"RRI", {num(0), num(1000), num(2000)}, err(Num, "RRI: nper must be > 0, got 0")},
      {"RRI", {num(10), num(-1), num(2000)}, err(Num, "RRI: pv must be > 0, got -1")},
      {"RRI", {num(10), num(1000), num(0)}, err(Num, "RRI: fv must be > 0, got 0")},
      {"PDURATION", {num(0.05), num(1000), num(2000)}, num(14.206699082890463)},
      {"PDURATION", {num(0), num(1000), num(2000)}, err(Num, "PDURATION: rate must be > 0, got 0")},
      {"PDURATION", {num(0.05), num(0), num(2000)}, err(Num, "PDURATION: pv must be > 0, got 0")},
      {"PDURATION", {num(0.05), num(1000), num(-0.0000001)}, err(Num, "PDURATION: fv must be > 0, got -0.0000001")},
      {"PDURATION", {num(1e-300), num(1000), num(2000)}, err(Num, "PDURATION: result is not finite")},
  });
}

TEST(TimeValue, RateSearch) {
  run_cases({
      // Newton's method from the default guess, and from a guess of its own.
      {"RATE", {num(10), num(-100), num(1000)}, num(0)},
      {"RATE", {num(10), num(-129.50457496545664), num(1000)}, num(0.05), 1e-12},
      {"RATE", {num(10), num(-129.50457496545664), num(1000), num(0), num(0), num(0.3)}, num(0.05), 1e-12},
      {"RATE", {num(10), num(-123.33769044329202), num(1000), num(0), num(1)}, num(0.05), 1e-12},
      {"RATE", {num(10), num(0), num(-1000), num(2000)}, num(0.07177346253629313), 1e-12},
      // A guess outside the interval is passed over; the first starting rate 0 is an exact root.
      {"RATE", {num(10), num(-100), num(1000), num(0), num(0), num(-2)}, num(0)},
      {"RATE", {num(10), num(0), num(1000)}, err(Num, "RATE: no solution \u2014 pmt=0 and fv=0 with non-zero pv")},
      {"RATE", {num(0), num(-100), num(1000)}, err(Num, "RATE: nper must be > 0, got 0")},
      {"RATE", {num(10), num(-100), num(1000), num(0), num(7)}, err(Num, "RATE: type must be 0 or 1, got 7")},
      // Paying more than is owed at every rate: no root.
      {"RATE", {num(10), num(100), num(1000)}, err(Num, "RATE: failed to converge \u2014 check inputs")},
  });
}

}  // namespace
}  // namespace vek::functions::testing
