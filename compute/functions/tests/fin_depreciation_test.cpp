// DB, DDB, SLN, SYD, VDB, AMORLINC and AMORDEGRC.
#include <gtest/gtest.h>

#include <cmath>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

TEST(Depreciation, DecliningBalance) {
  run_cases({
      {"DB", {num(1000000), num(100000), num(6), num(1), num(7)}, num(186083.33333333334)},
      {"DB", {num(1000000), num(100000), num(6), num(2), num(7)}, num(259639.41666666666)},
      {"DB", {num(1000000), num(100000), num(6), num(7), num(7)}, num(15845.098473848071)},
      {"DB", {num(10000), num(1000), num(5), num(1)}, num(3690)},
      {"DB", {num(1000), num(0), num(5), num(1), num(6)}, num(500)},  // salvage 0: the rate is 1
      {"DB", {num(1000), num(100), num(5), num(6)}, num(0)},  // the partial last year of 12 - 12 months
      {"DB", {num(1000), num(100), num(0), num(1)}, err(Div0, "DB: life must not be 0")},
      {"DB", {num(1000), num(100), num(5), num(7)}, err(Num, "DB: invalid life/period (life=5, period=7)")},
      {"DB", {num(1000), num(100), num(5), num(1), num(13)}, err(Num, "DB: month must be 1..12, got 13")},
      {"DB", {num(-1), num(100), num(5), num(1)}, err(Num, "DB: cost and salvage must be >= 0 (cost=-1, salvage=100)")},
      // Long lives: the walk stops early once the total no longer moves, with the same result.
      {"DB", {num(1000), num(1e-100), num(50000), num(49000), num(7)}, num(5.684341886080802e-14)},
      {"DDB", {num(1000), num(0), num(100000), num(60000)}, num(0.006023932429751579)},
      {"DDB", {num(2400), num(300), num(120), num(1)}, num(40)},
      {"DDB", {num(2400), num(300), num(10), num(1)}, num(480)},
      {"DDB", {num(2400), num(300), num(10), num(10)}, num(22.122547200000042)},
      {"DDB", {num(2400), num(300), num(10), num(1.9)}, num(480)},
      {"DDB", {num(2400), num(300), num(10), num(11)}, err(Num, "DDB: invalid life/period (life=10, period=11)")},
      {"DDB", {num(2400), num(300), num(10), num(1), num(0)}, err(Num, "DDB: factor must be > 0, got 0")},
      {"DDB", {num(2400), num(300), num(0), num(1)}, err(Div0, "DDB: life must not be 0")},
  });
}

TEST(Depreciation, StraightLineAndSumOfYears) {
  run_cases({
      {"SLN", {num(30000), num(7500), num(10)}, num(2250)},
      {"SLN", {num(1), num(0), num(0)}, err(Div0, "SLN: life must not be 0")},
      {"SLN", {num(1), num(0), num(-2)}, err(Num, "SLN: life must be > 0, got -2")},
      {"SYD", {num(30000), num(7500), num(10), num(1)}, num(4090.909090909091)},
      {"SYD", {num(30000), num(7500), num(10), num(11)}, err(Num, "SYD: per must be in 1..10, got 11")},
      {"SYD", {num(30000), num(7500), num(0), num(1)}, err(Num, "SYD: life must be > 0, got 0")},
  });
}

TEST(Depreciation, VariableDecliningBalance) {
  run_cases({
      {"VDB", {num(2400), num(300), num(10), num(0), num(1)}, num(480)},
      {"VDB", {num(2400), num(300), num(10), num(0), num(10)}, num(2100)},
      {"VDB", {num(2400), num(300), num(10), num(0), num(10), num(2), boolean(true)}, num(2100)},
      {"VDB", {num(2400), num(300), num(10), num(6), num(10)}, num(329.1456000000001)},
      {"VDB", {num(2400), num(300), num(10), num(0.5), num(1.5)}, num(480)},
      {"VDB", {num(2400), num(300), num(10), num(3), num(3)}, num(0)},
      {"VDB", {num(2400), num(300), num(10), num(11), num(12)},
       err(Num, "VDB: invalid period range (start=11, end=12, life=10)")},
      {"VDB", {num(2400), num(300), num(0), num(0), num(1)}, err(Num, "VDB: life must be > 0, got 0")},
      {"VDB", {num(2400), num(300), num(10), num(0), num(1), num(-1)}, err(Num, "VDB: factor must be > 0, got -1")},
      // no_switch: a text is false, a number other than 0 true, an error ends VDB.
      {"VDB", {num(2400), num(300), num(10), num(6), num(10), num(2), txt("yes")}, num(329.1456000000001)},
      {"VDB", {num(2400), num(0), num(10), num(6), num(10), num(2), txt("yes")}, num(629.1456000000001)},
      {"VDB", {num(2400), num(0), num(10), num(6), num(10), num(2), num(2)}, num(371.4475622400001)},
      {"VDB", {num(2400), num(300), num(10), num(6), num(10), num(1.5), boolean(false)}, num(605.1588374999999)},
      {"VDB", {num(2400), num(300), num(10), num(6), num(10), num(1.5), boolean(true)}, num(432.66026708226565)},
      {"VDB", {num(2400), num(300), num(10), num(6), num(10), num(2), err(Na, "m")}, err(Na)},
  });
}

// Past a million periods the schedules continue from their closed forms;
// the values are those of walking every period.
TEST(Depreciation, SchedulesOfMillionsOfPeriods) {
  run_cases({
      {"DDB", {num(1000), num(10), num(3e6), num(2e6)}, num(0.00017573146446190187), 1e-9},
      {"VDB", {num(1000), num(10), num(3e6), num(0), num(2e6)}, num(751.507842250184), 1e-9},
      {"VDB", {num(1000), num(10), num(3e6), num(0), num(2e6), num(2), boolean(true)}, num(736.4029790385599), 1e-9},
      // Across the switch to the straight line, and to the end of the life.
      {"VDB", {num(1000), num(10), num(3e6), num(1e6), num(3e6)}, num(503.4170049692998), 1e-9},
      {"VDB", {num(1000), num(10), num(3e6), num(1e6), num(3e6), num(2), boolean(true)}, num(378.0818119267536), 1e-9},
      {"AMORLINC", {num(1000), num(0), num(180), num(0), num(2e6), num(4.99e-7), num(2)}, num(0.000499), 1e-9},
      {"AMORLINC", {num(1000), num(0), num(180), num(0), num(3e6), num(4.99e-7), num(2)}, num(0)},
      {"AMORDEGRC", {num(1000), num(0), num(180), num(0), num(2e6), num(1e-7), num(2)}, num(0.00015163267440519886),
       1e-9},
      // Periods far beyond any walk answer at once.
      {"VDB", {num(1), num(0), num(1e18), num(0), num(1e18), num(1e-3)}, num(1), 1e-9},
      {"VDB", {num(1), num(0), num(1e18), num(0), num(1e18), num(1e-3), boolean(true)}, num(-std::expm1(-1e-3)), 1e-6},
      {"DDB", {num(1), num(0), num(2e9), num(2e9), num(2e-6)}, num(1e-15 * std::exp(-2e-6)), 1e-8},
  });
}

// The French methods, period by period: an asset of 2400 bought on
// 2008-08-19 (39679), first period ending 2008-12-31 (39813), salvage 300.
TEST(Depreciation, FrenchMethodsByPeriod) {
  const auto amorlinc = [](double period, double rate, double basis) {
    return std::vector<CellValue>{num(2400), num(39679), num(39813), num(300), num(period), num(rate), num(basis)};
  };
  const double first = 2400 * 0.15 * 134.0 / 366;  // actual/actual in the leap year 2008
  run_cases({
      {"AMORLINC", amorlinc(0, 0.15, 1), num(first), 1e-15},
      {"AMORLINC", amorlinc(1, 0.15, 1), num(360)},
      {"AMORLINC", amorlinc(5, 0.15, 1), num(360)},
      {"AMORLINC", amorlinc(6, 0.15, 1), num(2100 - first - 5 * 360), 1e-12},  // what remains
      {"AMORLINC", amorlinc(7, 0.15, 1), num(0)},
      {"AMORLINC", amorlinc(1e9, 0.15, 1), num(0)},
      {"AMORLINC", amorlinc(1, 0.15, 4.9), num(360)},
      {"AMORLINC", {num(1000), num(0), num(180), num(0), num(70000), num(1e-5), num(2)}, num(0.01)},
      {"AMORLINC", amorlinc(1, 0.15, 5), err(Num, "AMORLINC: basis must be 0..4, got 5")},
      {"AMORLINC", amorlinc(-1, 0.15, 0), err(Num, "AMORLINC: period must be >= 0, got -1")},
      {"AMORLINC", amorlinc(1, 0, 0), err(Num, "AMORLINC: rate must be > 0, got 0")},
      {"AMORLINC", {num(100), num(39679), num(39813), num(300), num(1), num(0.15)},
       err(Num, "AMORLINC: invalid cost/salvage (cost=100, salvage=300)")},
      {"AMORDEGRC", amorlinc(1, 0.15, 1), num(640.9180327868852)},
      {"AMORDEGRC", amorlinc(0, 0.15, 1), num(2400 * 0.3 * 134.0 / 366), 1e-15},
      {"AMORDEGRC", amorlinc(0.7, 0.15, 1), num(2400 * 0.3 * 134.0 / 366), 1e-15},
      {"AMORDEGRC", amorlinc(2, 0.15, 1), num(448.6426229508196)},
      {"AMORDEGRC", amorlinc(40, 0.15, 1), num(0)},  // past the salvage value
      {"AMORDEGRC", amorlinc(-0.5, 0.15, 1), err(Num, "AMORDEGRC: period must be >= 0, got -0.5")},
      {"AMORDEGRC", amorlinc(1, 0.15, 5), err(Num, "AMORDEGRC: basis must be 0..4, got 5")},
      {"AMORDEGRC", {num(100), num(39679), num(39813), num(300), num(1), num(0.15)},
       err(Num, "AMORDEGRC: invalid cost/salvage (cost=100, salvage=300)")},
  });
  // The coefficient by the asset's life (1 / rate): first period of a whole
  // year (basis 2, 360 days) is cost × rate × coefficient.
  const std::vector<std::pair<double, double>> coefficients = {
      {0.5, 1}, {0.25, 1.5}, {0.2, 2}, {0.15, 2}, {1.0 / 7, 2.5}, {0.1, 2.5}};
  for (const auto& [rate, coefficient] : coefficients) {
    const CellValue got = call("AMORDEGRC", {num(1000), num(0), num(360), num(0), num(0), num(rate), num(2)});
    ASSERT_TRUE(got.is_number()) << rate;
    EXPECT_NEAR(got.as_number(), std::min(1000.0, 1000 * rate * coefficient), 1e-9) << "rate " << rate;
  }
}

}  // namespace
}  // namespace vek::functions::testing
