// IRR, XIRR and MIRR, and the rate search they share with RATE.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "function_cases.hpp"
#include "vek/functions/rate_search.hpp"

namespace vek::functions::testing {
namespace {

const std::string kIrrFailed =
    "IRR: failed to converge \u2014 check that cash flows have both positive and negative values";

TEST(RatesOfReturn, Irr) {
  run_cases({
      {"IRR", {number_row({-100, 110})}, num(0.1), 1e-14},
      {"IRR", {number_row({-100, 0, 0, 0, 0, 0, 0, 0, 0, 10000})}, num(std::pow(100, 1.0 / 9) - 1), 1e-14},
      {"IRR", {number_row({-1, 2000000})}, err(Num, kIrrFailed)},
      {"IRR", {number_row({-100, 50, -100})}, err(Num, kIrrFailed)},
      {"IRR", {number_row({100, 200})}, err(Num, "IRR: cash flows must have both positive and negative values")},
      {"IRR", {number_row({-100})}, err(Num, "IRR: need at least 2 cash flows")},
      // Texts, booleans and empties are skipped; an error is returned by its kind.
      {"IRR", {array({num(-100), txt("x"), boolean(true), empty(), num(110)}, 5)}, num(0.1), 1e-14},
      {"IRR", {array({num(-100), err(Div0, "m"), num(110)}, 3)}, err(Div0)},
      // A guess outside the interval skips Newton's method from the guess.
      {"IRR", {number_row({-100, 110}), num(-1)}, num(0.1), 1e-14},
      {"IRR", {number_row({-100, 110}), num(2000000)}, num(0.1), 1e-14},
      {"IRR", {number_row({-100, 110}), txt("x")}, err(Value)},
      {"IRR", {number_row({-100, 110}), err(Na, "m")}, err(Na)},
  });
  for (const auto& flows : {number_row({-100, 100}), number_row({100, -100})}) {
    const CellValue r = call("IRR", {flows});
    ASSERT_TRUE(r.is_number());
    EXPECT_LE(std::fabs(r.as_number()), 1e-15);
  }
}

TEST(RatesOfReturn, Xirr) {
  const CellValue dates = number_row({36526, 36891});
  run_cases({
      {"XIRR", {number_row({-1000, 1100}), dates}, num(0.1), 1e-13},
      // Exponents count from the first pair's date, so earlier dates are negative.
      {"XIRR", {number_row({1100, -1000}), number_row({36891, 36526})}, num(0.1), 1e-13},
      {"XIRR", {number_row({-1000, 1100}), dates, num(0.5)}, num(0.1), 1e-13},
      // A third date pairs with the cash flow 0; a third value without a date is skipped.
      {"XIRR", {number_row({-1000, 1100}), number_row({36526, 36891, 37256})}, num(0.1), 1e-13},
      {"XIRR", {number_row({-1000, 1100, 5000}), dates}, num(0.1), 1e-13},
      // Date texts are read; a boolean or unreadable date skips its pair; an error date is returned.
      {"XIRR", {number_row({-1000, 1100}), array({txt("2000-01-01"), txt("2000-12-31")}, 2)}, num(0.1), 1e-13},
      {"XIRR", {number_row({-1000, 7, 1100}), array({num(36526), boolean(true), num(36891)}, 3)}, num(0.1), 1e-13},
      {"XIRR", {number_row({-1000, 7, 1100}), array({num(36526), txt("later"), num(36891)}, 3)}, num(0.1), 1e-13},
      {"XIRR", {number_row({-1000, 1100}), array({num(36526), err(Na, "m")}, 2)}, err(Na)},
      {"XIRR", {number_row({-1000, 1100}), number_row({36526})}, err(Num, "XIRR: need at least 2 value/date pairs")},
      {"XIRR", {number_row({1000, 1100}), dates},
       err(Num, "XIRR: cash flows must have both positive and negative values")},
  });
}

TEST(RatesOfReturn, Mirr) {
  run_cases({
      {"MIRR", {number_row({-100, 50, 60}), num(0.1), num(0.12)}, num(std::sqrt(1.16) - 1), 1e-15},
      {"MIRR", {number_row({0, 100}), num(0.1), num(0.1)},
       err(Num, "MIRR: cash flows must have both positive and negative values")},
      {"MIRR", {number_row({-100, -50, 200}), num(-1), num(0.1)}, err(Num, "MIRR: fv/pv ratio is non-positive")},
      {"MIRR", {number_row({-100}), num(0.1), num(0.1)}, err(Num, "MIRR: need at least 2 cash flows")},
      // Both rates are read before the flows are counted.
      {"MIRR", {number_row({-100}), txt("x"), num(0.1)}, err(Value)},
  });
}

// A search on a function whose root is known counts its work.
class Line final : public RateFunction {
 public:
  explicit Line(double root) : root_(root) {}
  double value(double r) const override { return r - root_; }
  WithSlope value_with_slope(double r) const override { return {r - root_, 1}; }

 private:
  double root_;
};

TEST(RatesOfReturn, FindRateStopsAtTheFirstGoodCandidate) {
  constexpr double starts[] = {0, 0.5};
  const RateSearchResult found = find_rate(Line(0.25), {0.1, -0.99, 1e6, starts, 1e-10});
  ASSERT_TRUE(found.converged);
  EXPECT_EQ(found.rate, 0.25);
  EXPECT_EQ(found.counts.newton_runs, 1u);  // Newton from the guess is exact on a line
  // A root outside the interval is found by none of the stages.
  const RateSearchResult outside = find_rate(Line(2e6), {0.1, -0.99, 1e6, starts, 1e-10});
  EXPECT_FALSE(outside.converged);
  EXPECT_EQ(outside.counts.brackets, 0u);
}

// Random flows, amounts and guesses: every call ends with a number or the
// Part's message, never an infinity or NaN, and the searches stay within
// their iteration limits.
TEST(RatesOfReturn, SearchesEndWithinTheirLimits) {
  std::mt19937_64 rng(20240315);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto amount = [&] {
    const double magnitude = std::pow(10.0, unit(rng) * 30 - 10);  // 1e-10 .. 1e20
    return unit(rng) < 0.5 ? -magnitude : magnitude;
  };
  const auto check = [](const CellValue& r, const std::string& name) {
    if (r.is_number()) {
      EXPECT_TRUE(std::isfinite(r.as_number())) << name;
    } else {
      ASSERT_TRUE(r.is_error()) << name;
      EXPECT_EQ(r.error_kind(), Num) << name;
      ASSERT_TRUE(r.error_message().has_value()) << name;
      EXPECT_EQ(r.error_message()->substr(0, name.size() + 1), name + ":") << *r.error_message();
    }
  };
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t n = trial == 0 ? 10000 : 2 + rng() % 60;
    std::vector<CellValue> flows;
    std::vector<CellValue> dates;
    double date = 36526;
    const int shape = trial % 3;  // random signs, one outlay then income, all one sign
    for (std::size_t i = 0; i < n; ++i) {
      double x = amount();
      if (shape == 1) x = i == 0 ? -std::fabs(x) : std::fabs(x);
      if (shape == 2) x = std::fabs(x);
      flows.push_back(num(x));
      dates.push_back(num(date));
      date += 1 + std::floor(unit(rng) * 400);
    }
    const double guess = unit(rng) < 0.3 ? -0.999999 + unit(rng) * 1e-6 : unit(rng) * 4 - 1;
    const CellValue values = array(flows, n);
    check(call("IRR", {values, num(guess)}), "IRR");
    check(call("XIRR", {values, array(dates, n), num(guess)}), "XIRR");
    check(call("RATE", {num(1 + std::floor(unit(rng) * 600)), num(amount()), num(amount()), num(amount()),
                        num(trial % 2), num(guess)}),
          "RATE");
  }
}

// The same bounds on the search itself, over present-value functions with
// random flows: at most the guess and every starting rate run Newton's
// method, two polishes, and one Brent run per bracket of the scan.
TEST(RatesOfReturn, SearchWorkIsBoundedByIterationCounts) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  class Flows final : public RateFunction {
   public:
    explicit Flows(std::vector<double> cf) : cf_(std::move(cf)) {}
    double value(double r) const override { return value_with_slope(r).value; }
    WithSlope value_with_slope(double r) const override {
      if (!(r > -1)) return {NAN, NAN};
      double v = 0, s = 0;
      for (std::size_t t = 0; t < cf_.size(); ++t) {
        v += cf_[t] / std::pow(1 + r, static_cast<double>(t));
        s -= static_cast<double>(t) * cf_[t] / std::pow(1 + r, static_cast<double>(t) + 1);
      }
      return {v, s};
    }

   private:
    std::vector<double> cf_;
  };
  constexpr double starts[] = {0, 0.5, -0.5, -0.9, 1};
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<double> cf(2 + rng() % 30);
    for (double& x : cf) x = unit(rng) * std::pow(10.0, unit(rng) * 8);
    double largest = 1;
    for (double x : cf) largest = std::max(largest, std::fabs(x));
    const double tolerance = 1e-10 * largest;
    const Flows f(cf);
    const RateSearchResult r = find_rate(f, {unit(rng), -0.99, 1e6, starts, tolerance});
    const RateSearchCounts& c = r.counts;
    EXPECT_LE(c.newton_runs, 1u + std::size(starts) + 2);
    EXPECT_LE(c.newton_iterations, (1 + std::size(starts)) * kNewtonIterations + 2 * kPolishIterations);
    EXPECT_LE(c.brackets, 1 + std::size(starts) + common_rate_grid().size() - 1);
    EXPECT_LE(c.brent_iterations, c.brackets * kBrentIterations);
    if (r.converged) {
      EXPECT_TRUE(std::isfinite(r.rate));
      EXPECT_LT(std::fabs(f.value(r.rate)), tolerance);
    }
  }
}

}  // namespace
}  // namespace vek::functions::testing
