// The coupon schedule functions, PRICE and YIELD (inverses of each other,
// and YIELD's search over random bond terms), the durations and the accrued
// interest functions.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

// 2024-03-15 and 2030-11-15; 2023-11-15 and 2024-05-15 the coupon dates around.
constexpr double kSettle = 45366;
constexpr double kMature = 47802;

// Calls made in the test itself, each against the value it must give.
struct Expected {
  CellValue got;
  CellValue want;
};
void expect_calls_equal(const std::vector<Expected>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_TRUE(close(cases[i].got, cases[i].want, 0))
        << "case " << i << ": got " << show(cases[i].got) << ", want " << show(cases[i].want);
}

TEST(Coupons, ScheduleAroundSettlement) {
  run_cases({
      {"COUPPCD", {num(kSettle), num(kMature), num(2), num(1)}, num(45245)},
      {"COUPNCD", {num(kSettle), num(kMature), num(2), num(1)}, num(45427)},
      {"COUPNUM", {num(kSettle), num(kMature), num(2), num(1)}, num(14)},
      {"COUPDAYS", {num(kSettle), num(kMature), num(2), num(1)}, num(182)},
      {"COUPDAYBS", {num(kSettle), num(kMature), num(2), num(1)}, num(121)},
      {"COUPDAYSNC", {num(kSettle), num(kMature), num(2), num(1)}, num(61)},
      {"COUPDAYS", {num(kSettle), num(kMature), num(2), num(0)}, num(180)},
      {"COUPDAYBS", {num(kSettle), num(kMature), num(2), num(0)}, num(120)},
      {"COUPDAYSNC", {num(kSettle), num(kMature), num(2), num(0)}, num(60)},
      {"COUPDAYS", {num(kSettle), num(kMature), num(4), num(3)}, num(365.0 / 4)},
      {"COUPDAYS", {num(kSettle), num(kMature), num(1), num(2)}, num(360)},
      // Settlement on a coupon date: it is the previous one, nothing accrued.
      {"COUPPCD", {num(45245), num(kMature), num(2)}, num(45245)},
      {"COUPDAYBS", {num(45245), num(kMature), num(2), num(1)}, num(0)},
      // Maturity 2024-05-31: stepping back from the clipped 2023-11-30 stays on the 30th.
      {"COUPPCD", {num(45092), num(45443), num(2)}, num(45076)},
      {"COUPNCD", {num(45092), num(45443), num(2)}, num(45260)},
      {"COUPNUM", {num(45092), num(45443), num(2)}, num(2)},
      // A settlement early in 1900: the previous coupon falls in 1899.
      {"COUPPCD", {num(1), num(136), num(1)}, num(-230)},
      {"COUPNCD", {num(1), num(136), num(1)}, num(136)},
      {"COUPDAYBS", {num(1), num(136), num(1), num(1)}, num(231)},
      {"COUPDAYBS",
       {num(1), num(136), num(1), num(0)},
       num(226)},  // 1899-05-15 to 1900-01-01 in 30/360
      {"COUPDAYBS", {num(1), num(136), num(1), num(4)}, num(226)},
      {"COUPDAYS", {num(1), num(136), num(1), num(0)}, num(360)},
      // More than 12,000 coupon periods before maturity.
      {"COUPNUM", {num(1), num(2958465), num(4)}, err(Num)},
      {"COUPDAYS", {num(1), num(2958465), num(4), num(1)}, err(Num)},
  });
}

TEST(Coupons, ArgumentsAndChecks) {
  run_cases({
      {"COUPNUM", {num(kSettle), num(kMature), num(2.9)}, num(14)},
      {"COUPDAYS", {num(kSettle), num(kMature), num(2), empty()}, num(180)},
      {"COUPDAYS", {num(kSettle), num(kMature), num(2), txt("1")}, num(182)},
      {"COUPPCD", {txt("3/15/2024"), num(kMature), num(2)}, num(45245)},
      {"COUPPCD",
       {num(kSettle), num(kSettle), num(3), num(9)},
       err(Num, "settlement must be before maturity")},
      {"COUPNUM",
       {num(kSettle), num(kMature), num(3), num(9)},
       err(Num, "frequency must be 1, 2, or 4, got 3")},
      {"COUPDAYS",
       {num(kSettle), num(kMature), num(2), num(5)},
       err(Num, "basis must be 0..4, got 5")},
      {"COUPNCD",
       {num(kSettle), num(kMature), num(2), num(-1)},
       err(Num, "basis must be 0..4, got -1")},
      {"COUPDAYSNC",
       {num(kSettle), err(CellErrorKind::Ref, "gone"), num(2)},
       err(CellErrorKind::Ref)},
      {"COUPDAYBS", {num(kSettle), num(kMature), txt("often")}, err(Value)},
      {"COUPNUM",
       {num(kSettle), number_row({kMature, kSettle}), num(2)},
       array({num(14), err(Num, "settlement must be before maturity")}, 2)},
  });
}

// 2008-02-15, 2017-11-15, 2008-05-15, 2008-01-01 and 2016-01-01.
constexpr double kBondSettle = 39493;
constexpr double kBondMature = 43054;

TEST(Bonds, PriceYieldAndDuration) {
  run_cases({
      {"PRICE",
       {num(kBondSettle), num(kBondMature), num(0.0575), num(0.065), num(100), num(2), num(0)},
       num(94.634362),
       1e-8},
      {"YIELD",
       {num(kBondSettle), num(kBondMature), num(0.0575), num(94.634362), num(100), num(2), num(0)},
       num(0.065),
       1e-6},
      // One coupon left: the one-period formula.
      {"PRICE",
       {num(kBondSettle), num(39583), num(0.0575), num(0.065), num(100), num(2), num(0)},
       num(99.792512),
       1e-8},
      {"YIELD",
       {num(kBondSettle), num(39583), num(0.0575), num(99.792512), num(100), num(2), num(0)},
       num(0.065),
       1e-6},
      {"DURATION",
       {num(39448), num(42370), num(0.08), num(0.09), num(2), num(1)},
       num(5.993775),
       1e-7},
      {"MDURATION",
       {num(39448), num(42370), num(0.08), num(0.09), num(2), num(1)},
       num(5.735670),
       1e-7},
      // A zero coupon's duration is its time to maturity.
      {"DURATION", {num(39448), num(42370), num(0), num(0.09), num(2), num(1)}, num(8), 1e-15},
  });
}

TEST(Bonds, ChecksInOrder) {
  const auto price = [](double settle, double rate, double yld, double redemption, double frequency,
                        double basis) {
    return call("PRICE", {num(settle), num(kBondMature), num(rate), num(yld), num(redemption),
                          num(frequency), num(basis)});
  };
  expect_calls_equal({
      {price(kBondMature, -1, -1, 0, 3, 9), err(Num, "PRICE: settlement must be before maturity")},
      {price(kBondSettle, -0.01, 0.065, 0, 3, 9),
       err(Num, "PRICE: rate and yield must be >= 0 (rate=-0.01, yield=0.065)")},
      {price(kBondSettle, 0.05, 0.065, 0, 3, 9), err(Num, "PRICE: redemption must be > 0, got 0")},
      {price(kBondSettle, 0.05, 0.065, 100, 3, 9),
       err(Num, "PRICE: frequency must be 1, 2, or 4, got 3")},
      {price(kBondSettle, 0.05, 0.065, 100, 2, 5), err(Num, "PRICE: basis must be 0..4, got 5")},
      {price(kBondSettle, 0.05, 0.065, 100, 4.5, 0), price(kBondSettle, 0.05, 0.065, 100, 4, 0)},
  });
  run_cases({
      {"YIELD",
       {num(kBondSettle), num(kBondSettle), num(-1), num(0), num(0), num(3)},
       err(Num, "YIELD: settlement must be before maturity")},
      {"YIELD",
       {num(kBondSettle), num(kBondMature), num(0.05), num(0), num(100), num(3)},
       err(Num,
           "YIELD: rate >= 0, pr > 0, redemption > 0 required (rate=0.05, pr=0, redemption=100)")},
      {"YIELD",
       {num(kBondSettle), num(kBondMature), num(0.05), num(95), num(100), num(3)},
       err(Num, "YIELD: frequency must be 1, 2, or 4, got 3")},
      {"YIELD",
       {num(kBondSettle), num(kBondMature), num(0.05), num(95), num(100), num(2), num(-1)},
       err(Num, "YIELD: basis must be 0..4, got -1")},
      // No yield in (-1, 10) reaches this price (half-yearly, the price stays below 100 / 0.5^20).
      {"YIELD",
       {num(kBondSettle), num(kBondMature), num(0.01), num(1e10), num(100), num(2)},
       err(Num, "YIELD: failed to converge \u2014 check inputs")},
      {"DURATION",
       {num(kBondSettle), num(kBondSettle), num(0), num(0), num(3)},
       err(Num, "DURATION: settlement must be before maturity")},
      {"DURATION",
       {num(kBondSettle), num(kBondMature), num(0.08), num(-0.5), num(3)},
       err(Num, "DURATION: coupon and yield must be >= 0 (coupon=0.08, yield=-0.5)")},
      {"MDURATION",
       {num(kBondSettle), num(kBondMature), num(0.08), num(0.09), num(2), num(5)},
       err(Num, "DURATION: basis must be 0..4, got 5")},
      {"MDURATION",
       {num(kBondSettle), num(kBondMature), num(0.08), num(0.09), num(3.5)},
       err(Num, "DURATION: frequency must be 1, 2, or 4, got 3")},
      {"PRICE",
       {num(kBondSettle), num(kBondMature), num(0.05), err(Na, "x"), txt("no"), num(2)},
       err(Na)},
  });
  // MDURATION divides by the frequency as given, not its whole part.
  const CellValue duration =
      call("DURATION", {num(39448), num(42370), num(0.08), num(0.09), num(4.5)});
  ASSERT_TRUE(duration.is_number());
  EXPECT_DOUBLE_EQ(
      call("MDURATION", {num(39448), num(42370), num(0.08), num(0.09), num(4.5)}).as_number(),
      duration.as_number() / (1 + 0.09 / 4.5));
}

TEST(Bonds, YieldInvertsPriceOnAGrid) {
  const double maturities[] = {kBondSettle + 90, kBondSettle + 365, kBondSettle + 2557,
                               kBondSettle + 10957};
  int checked = 0;
  for (const double maturity : maturities)
    for (const double frequency : {1, 2, 4})
      for (const double basis : {0, 1, 2, 3, 4})
        for (const double rate : {0.0, 0.03, 0.08})
          for (const double y : {0.0, 0.01, 0.04, 0.065, 0.1, 0.25}) {
            const CellValue price = call("PRICE", {num(kBondSettle), num(maturity), num(rate),
                                                   num(y), num(100), num(frequency), num(basis)});
            ASSERT_TRUE(price.is_number()) << show(price);
            const CellValue back = call("YIELD", {num(kBondSettle), num(maturity), num(rate), price,
                                                  num(100), num(frequency), num(basis)});
            ASSERT_TRUE(back.is_number())
                << show(back) << " at maturity " << maturity << ", frequency " << frequency
                << ", basis " << basis << ", rate " << rate << ", yield " << y;
            EXPECT_NEAR(back.as_number(), y, 1e-10)
                << "maturity " << maturity << ", frequency " << frequency << ", basis " << basis
                << ", rate " << rate;
            ++checked;
          }
  EXPECT_EQ(checked, 4 * 3 * 5 * 3 * 6);
}

// Random bond terms, from days to centuries and from tiny to huge amounts:
// YIELD always ends with a finite number or one of its errors.
TEST(Bonds, YieldOverRandomTermsEndsWithANumberOrItsError) {
  std::mt19937_64 gen(20261218);
  std::uniform_real_distribution<double> unit(0, 1);
  const CellValue no_root = err(Num, "YIELD: failed to converge \u2014 check inputs");
  int roots = 0;
  for (int i = 0; i < 300; ++i) {
    const double settle = std::floor(1 + unit(gen) * 2'900'000);
    const double span =
        i % 10 == 0 ? std::floor(unit(gen) * 40'000) + 1 : std::floor(unit(gen) * 3650) + 1;
    const double rate = i % 7 == 0 ? 0 : std::pow(10, -4 + 4 * unit(gen));
    const double pr = std::pow(10, -6 + 12 * unit(gen));
    const double redemption = std::pow(10, -3 + 9 * unit(gen));
    const double frequency = std::vector<double>{1, 2, 4}[i % 3];
    const double basis = static_cast<double>(i % 5);
    const CellValue got = call("YIELD", {num(settle), num(settle + span), num(rate), num(pr),
                                         num(redemption), num(frequency), num(basis)});
    if (got.is_number()) {
      EXPECT_TRUE(std::isfinite(got.as_number()));
      EXPECT_GT(got.as_number(), -1);
      EXPECT_LT(got.as_number(), 10);
      ++roots;
    } else {
      EXPECT_TRUE(got == no_root || got == err(Num)) << show(got);
    }
  }
  EXPECT_GT(roots, 0);
}

TEST(Bonds, AccruedInterest) {
  // Issue 2023-03-01, first interest 2023-09-01, settlement 2024-03-01.
  const auto accrint = [](std::vector<CellValue> tail) {
    std::vector<CellValue> args = {num(44986), num(45170), num(45352), num(0.1), num(1000), num(2)};
    args.insert(args.end(), tail.begin(), tail.end());
    return call("ACCRINT", args);
  };
  expect_calls_equal({
      {accrint({}), num(100)},
      {accrint({num(0), boolean(true)}), num(100)},
      {accrint({num(0), num(0)}), num(50)},  // from the first interest date
      {accrint({num(0), boolean(false)}), num(50)},
      {accrint({num(0), txt("no")}), num(100)},  // any other value accrues from issue
      {accrint({num(0), empty()}), num(100)},
      {accrint({num(5)}), err(Num, "ACCRINT: basis must be 0..4, got 5")},
      {accrint({txt("x")}), err(Value)},
  });
  run_cases({
      // Basis 1 divides by 366 when settlement lies in a leap year, though the accrual began in
      // 2023.
      {"ACCRINT",
       {num(45261), num(45352), num(45352), num(0.1), num(1000), num(4), num(1)},
       num(100 * 91.0 / 366),
       1e-15},
      {"ACCRINT",
       {num(45261), num(45352), num(45352), num(0.1), num(1000), num(4), num(4)},
       num(100 * 90.0 / 360),
       1e-15},
      {"ACCRINTM",
       {num(45261), num(45352), num(0.1), num(1000), num(3)},
       num(100 * 91.0 / 365),
       1e-15},
      {"ACCRINTM", {num(45261), num(45352), num(0.1), num(1000)}, num(100 * 90.0 / 360), 1e-15},
      {"ACCRINT",
       {num(45352), num(45352), num(45352), num(0.1), num(1000), num(2)},
       err(Num, "ACCRINT: issue must be before settlement")},
      {"ACCRINT",
       {num(45261), num(0), num(45352), num(0), num(1000), num(2)},
       err(Num, "ACCRINT: rate must be > 0, got 0")},
      {"ACCRINT",
       {num(45261), num(0), num(45352), num(0.1), num(-5), num(2)},
       err(Num, "ACCRINT: par must be > 0, got -5")},
      {"ACCRINT",
       {num(45261), num(0), num(45352), num(0.1), num(5), num(12)},
       err(Num, "ACCRINT: frequency must be 1, 2, or 4, got 12")},
      {"ACCRINTM",
       {num(45352), num(45261), num(0.1), num(1000)},
       err(Num, "ACCRINTM: issue must be before settlement")},
      {"ACCRINTM",
       {num(45261), num(45352), num(-0.1), num(1000)},
       err(Num, "ACCRINTM: rate must be > 0, got -0.1")},
      {"ACCRINTM",
       {num(45261), num(45352), num(0.1), num(0)},
       err(Num, "ACCRINTM: par must be > 0, got 0")},
      {"ACCRINTM",
       {num(45261), num(45352), num(0.1), num(10), num(-2)},
       err(Num, "ACCRINTM: basis must be 0..4, got -2")},
  });
}

}  // namespace
}  // namespace vek::functions::testing
