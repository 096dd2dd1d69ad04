// PRODUCT, SUMSQ, the paired sums, SERIESSUM and PERCENTOF.
#include <gtest/gtest.h>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

TEST(Sums, ProductCountsNumbersAndBooleans) {
  run_cases({
      {"PRODUCT", {txt("a")}, num(0)},
      {"PRODUCT", {num(2), boolean(true)}, num(2)},
      {"PRODUCT", {array({num(2), boolean(false), num(5)}, 1)}, num(0)},
      {"PRODUCT", {array({num(2), txt("3"), num(5)}, 1)}, num(10)},
      {"PRODUCT", {array({num(2), err(Na, "gone")}, 2)}, err(Na)},
      {"PRODUCT", {num(1e200), num(1e200)}, err(Num)},
      {"PRODUCT", {num(-2), num(0)}, num(0)},  // never -0
  });
}

TEST(Sums, SumOfSquaresAndPairs) {
  run_cases({
      {"SUMSQ", {num(3), num(4)}, num(25)},
      {"SUMSQ", {boolean(true), num(3)}, num(9)},
      {"SUMSQ", {txt("2"), num(3)}, num(9)},
      {"SUMSQ", {array({num(1), err(Div0, "x")}, 2)}, err(Div0)},
      {"SUMSQ", {num(1e200)}, err(Num)},
      {"SUMXMY2", {array({num(1), num(2), num(3)}, 3), array({num(4), num(5), num(6)}, 1)}, num(27)},
      {"SUMXMY2", {array({num(1), num(2)}, 2), array({num(1), num(2), num(3)}, 3)},
       err(Value, "SUMXMY2: arrays must be same size, got 2 and 3")},
      {"SUMX2MY2", {array({num(2), empty()}, 1), array({num(1), num(1)}, 1)}, num(2)},
      {"SUMX2MY2", {array({num(2), txt("x")}, 1), array({num(1), num(1)}, 1)}, err(Value)},
      {"SUMX2PY2", {array({num(1), num(2)}, 2), array({num(3), num(4)}, 2)}, num(30)},
      {"SUMX2PY2", {err(Na, "first"), txt("x")}, err(Na, "first")},
      {"SUMX2PY2", {num(3), num(4)}, num(25)},
      {"SUMX2MY2", {array({}, 0), array({}, 0)}, num(0)},
  });
}

TEST(Sums, SeriesSumAndPercentOf) {
  run_cases({
      {"SERIESSUM", {num(2), num(0), num(1), array({num(1), num(1), num(1)}, 3)}, num(7)},
      {"SERIESSUM", {num(0), num(0), num(1), array({num(5), num(3)}, 2)}, num(5)},
      {"SERIESSUM", {num(-2), num(0.5), num(1), num(1)}, err(Num)},
      {"SERIESSUM", {num(2), num(1), num(1), array({num(1), empty(), num(1)}, 3)}, num(10)},  // 2 + 0 + 8
      {"SERIESSUM", {num(2), txt("x"), err(Na, "m"), num(1)}, err(Na, "m")},
      {"SERIESSUM", {num(2), num(0), num(1), array({num(1), txt("x")}, 2)}, err(Value)},
      {"PERCENTOF", {num(25), num(100)}, num(0.25)},
      {"PERCENTOF", {num(1), num(0)}, err(Div0)},
      {"PERCENTOF", {boolean(true), num(4)}, num(0)},
      {"PERCENTOF", {array({num(1), num(3)}, 2), array({num(2), txt("9"), num(6)}, 3)}, num(0.5)},
  });
}

}  // namespace
}  // namespace vek::functions::testing
