// DISC, INTRATE, RECEIVED, PRICEDISC, YIELDDISC, PRICEMAT, YIELDMAT and the
// Treasury-bill functions: worked values, the order of the checks and their
// messages, argument reading.
#include <gtest/gtest.h>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

// 2007-01-25, 2007-06-15 (141 days later), 2008-03-31 and 2008-06-01.
constexpr double kSettle = 39107;
constexpr double kMature = 39248;
constexpr double kBillSettle = 39538;
constexpr double kBillMature = 39600;

TEST(Securities, WorkedValues) {
  run_cases({
      {"DISC",
       {num(kSettle), num(kMature), num(97.975), num(100), num(1)},
       num(0.05242021276595759),
       1e-15},
      {"PRICEDISC",
       {num(kSettle), num(kMature), num(0.0525), num(100), num(1)},
       num(97.97191780821917),
       1e-15},
      {"YIELDDISC",
       {num(kSettle), num(kMature), num(97.975), num(100), num(1)},
       num(0.05350366191983424),
       1e-15},
      {"INTRATE",
       {num(kSettle), num(kMature), num(100), num(101.442), num(1)},
       num(0.037328368794326064),
       1e-15},
      {"RECEIVED",
       {num(kSettle), num(kMature), num(100), num(0.0575), num(1)},
       num(102.27169245641194),
       1e-15},
      {"PRICEMAT",
       {num(39100), num(39465), num(39000), num(0.061), num(0.061), num(3)},
       num(99.90391592320505),
       1e-15},
      // YIELDMAT inverts PRICEMAT.
      {"YIELDMAT",
       {num(39100), num(39465), num(39000), num(0.061), num(99.90391592320505), num(3)},
       num(0.061),
       1e-12},
      {"TBILLPRICE", {num(kBillSettle), num(kBillMature), num(0.09)}, num(98.45), 1e-15},
      {"TBILLEQ",
       {num(kBillSettle), num(kBillMature), num(0.0914)},
       num(0.09415149356594284),
       1e-15},
      {"TBILLYIELD",
       {num(kBillSettle), num(kBillMature), num(98.45)},
       num(0.09141696292534264),
       1e-15},
      // A basis is truncated (4.7 is 4); an absent or empty one is 0.
      {"DISC",
       {num(kSettle), num(kMature), num(97.975), num(100), num(4.7)},
       num(2.025 / 100 / (140.0 / 360)),
       1e-13},
      {"DISC",
       {num(kSettle), num(kMature), num(97.975), num(100)},
       num(2.025 / 100 / (140.0 / 360)),
       1e-13},
      {"DISC",
       {num(kSettle), num(kMature), num(97.975), num(100), empty()},
       num(2.025 / 100 / (140.0 / 360)),
       1e-13},
      // A bill of 360 days is accepted.
      {"TBILLPRICE", {num(kBillSettle), num(kBillSettle + 360), num(0.01)}, num(99), 1e-15},
      // The same day after flooring: a bill costs its face value.
      {"TBILLPRICE", {num(kSettle + 0.2), num(kSettle + 0.7), num(0.09)}, num(100)},
  });
}

TEST(Securities, ChecksInOrder) {
  run_cases({
      {"DISC",
       {num(kSettle), num(kSettle), num(0), num(0), num(9)},
       err(Num, "DISC: settlement must be before maturity")},
      {"DISC",
       {num(kSettle), num(kMature), num(0), num(100), num(9)},
       err(Num, "DISC: pr and redemption must be > 0 (pr=0, redemption=100)")},
      {"INTRATE",
       {num(kSettle), num(kMature), num(100), num(-0.5)},
       err(Num,
           "INTRATE: investment and redemption must be > 0 (investment=100, redemption=-0.5)")},
      {"RECEIVED",
       {num(kSettle), num(kMature), num(100), num(0)},
       err(Num, "RECEIVED: investment and discount must be > 0 (investment=100, discount=0)")},
      {"PRICEDISC",
       {num(kSettle), num(kMature), num(-1), num(100)},
       err(Num, "PRICEDISC: discount and redemption must be > 0 (discount=-1, redemption=100)")},
      {"YIELDDISC",
       {num(kSettle), num(kMature), num(0.0000001), num(0)},
       err(Num, "YIELDDISC: pr and redemption must be > 0 (pr=0.0000001, redemption=0)")},
      {"DISC",
       {num(kSettle), num(kMature), num(97), num(100), num(-1)},
       err(Num, "DISC: basis must be 0..4, got -1")},
      {"YIELDDISC",
       {num(kSettle), num(kMature), num(97), num(100), num(5)},
       err(Num, "YIELDDISC: basis must be 0..4, got 5")},
      // Settlement and maturity in order but on one day, or no 30/360 days apart.
      {"DISC",
       {num(kSettle + 0.2), num(kSettle + 0.7), num(97), num(100)},
       err(Num, "DISC: year fraction is zero")},
      {"INTRATE",
       {num(45321), num(45322), num(97), num(100), num(0)},
       err(Num, "INTRATE: year fraction is zero")},
      {"YIELDDISC",
       {num(kSettle + 0.2), num(kSettle + 0.7), num(97), num(100)},
       err(Num, "YIELDDISC: year fraction is zero")},
      {"RECEIVED",
       {num(kSettle), num(kMature), num(100), num(3), num(1)},
       err(Num, "RECEIVED: denominator (1 - discount * year_frac) is <= 0")},
      {"PRICEMAT",
       {num(39100), num(39465), num(39100), num(0.061), num(0.061)},
       err(Num, "PRICEMAT: issue must be before settlement")},
      {"PRICEMAT",
       {num(39100), num(39465), num(39000), num(-0.01), num(0.061)},
       err(Num, "PRICEMAT: rate and yield must be >= 0 (rate=-0.01, yield=0.061)")},
      {"PRICEMAT",
       {num(39100), num(39465), num(39000), num(0.061), num(0.061), num(7)},
       err(Num, "PRICEMAT: basis must be 0..4, got 7")},
      {"YIELDMAT",
       {num(39465), num(39100), num(39000), num(0.061), num(99)},
       err(Num, "YIELDMAT: settlement must be before maturity")},
      {"YIELDMAT",
       {num(39100), num(39465), num(39000), num(0.061), num(0)},
       err(Num, "YIELDMAT: rate must be >= 0 and pr must be > 0 (rate=0.061, pr=0)")},
      {"YIELDMAT",
       {num(39100.2), num(39100.7), num(39000), num(0.061), num(99)},
       err(Num, "YIELDMAT: denominator or year fraction is <= 0")},
      {"TBILLEQ",
       {num(kBillMature), num(kBillSettle), num(0.09)},
       err(Num, "TBILLEQ: settlement must be before maturity")},
      {"TBILLEQ",
       {num(kBillSettle), num(kBillMature), num(0)},
       err(Num, "TBILLEQ: discount must be > 0, got 0")},
      {"TBILLPRICE",
       {num(kBillSettle), num(kBillSettle + 361), num(0.09)},
       err(Num, "TBILLPRICE: days to maturity must be <= 360, got 361")},
      {"TBILLYIELD",
       {num(kBillSettle), num(kBillMature), num(-1)},
       err(Num, "TBILLYIELD: price must be > 0, got -1")},
      // Zero days divide by zero: no message.
      {"TBILLYIELD", {num(kSettle + 0.2), num(kSettle + 0.7), num(98)}, err(Num)},
      {"TBILLEQ", {num(kSettle + 0.2), num(kSettle + 0.7), num(0.09)}, err(Num)},
  });
}

TEST(Securities, ArgumentsAndLifting) {
  run_cases({
      // A date text reads as its serial; other texts and error arguments stop
      // the call by their kind, in argument order, before any check.
      {"DISC",
       {txt("1/25/2007"), num(kMature), num(97.975), num(100), num(1)},
       num(0.05242021276595759),
       1e-15},
      {"DISC", {txt("soon"), num(kMature), num(97.975), num(100), num(1)}, err(Value)},
      {"DISC", {num(kSettle), err(Div0, "why"), txt("x"), num(100)}, err(Div0)},
      {"TBILLPRICE", {num(kBillSettle), num(kBillMature), err(Na, "gone")}, err(Na)},
      {"PRICEDISC", {num(kSettle), num(kMature), num(0.0525), num(100), txt("x")}, err(Value)},
      // Scalar arguments are lifted over arrays, one call per element.
      {"TBILLPRICE",
       {num(kBillSettle), number_row({kBillSettle + 36, kBillSettle + 400}), num(0.1)},
       array({num(99), err(Num, "TBILLPRICE: days to maturity must be <= 360, got 400")}, 2),
       1e-15},
  });
}

}  // namespace
}  // namespace vek::functions::testing
