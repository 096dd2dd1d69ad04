// The order statistics as registered functions (the road of every caller
// but the evaluator's formulas): ranks, k-th values, FREQUENCY, PROB,
// percentiles, quartiles and percent ranks, MEDIAN, the modes, TRIMMEAN,
// GEOMEAN, HARMEAN and AVERAGEA, with their messages.
#include <vector>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

TEST(StatOrder, RanksAndKthValues) {
  const CellValue ties = number_row({1, 2, 2, 3});
  run_cases({
      {"RANK", {num(2), ties}, num(2)},
      {"RANK", {num(2), ties, num(1)}, num(2)},
      {"RANK.AVG", {num(2), ties}, num(2.5)},
      {"RANK.AVG", {num(2), ties, num(1)}, num(2.5)},
      {"RANK", {num(3), ties}, num(1)},
      {"RANK.EQ", {num(3), ties, num(1)}, num(4)},
      {"RANK", {num(2.00000000001), number_row({1, 2, 3})}, num(2)},
      {"RANK", {num(2.5), number_row({1, 2, 3})}, err(Na, "RANK: value 2.5 not found in data array")},
      {"RANK.EQ", {num(2.5), number_row({1, 2, 3})}, err(Na, "RANK: value 2.5 not found in data array")},
      {"RANK.AVG", {num(7), number_row({1, 2, 3})}, err(Na, "RANK.AVG: value 7 not found in data array")},
      {"RANK", {num(1), number_row({1, 2}), num(0.5)}, num(2)},
      {"RANK", {num(1), number_row({1, 2}), boolean(true)}, num(1)},
      {"RANK", {num(1), array({txt("1"), txt("2")}, 2)}, err(Na, "RANK: value 1 not found in data array")},
      {"RANK", {err(Div0, "kept"), ties}, err(Div0, "kept")},
      {"RANK", {ties, ties}, err(Value)},
      {"RANK", {num(1), array({num(1), err(CellErrorKind::Ref, "m")}, 2)}, err(CellErrorKind::Ref)},
      {"LARGE", {number_row({3, 5, 1}), num(1)}, num(5)},
      {"LARGE", {number_row({3, 5, 1}), num(2.9)}, num(3)},
      {"SMALL", {number_row({3, 5, 1}), num(1)}, num(1)},
      {"SMALL", {number_row({3, 5, 1}), txt("3")}, num(5)},
      {"LARGE", {number_row({3, 5, 1}), num(0)}, err(Num, "LARGE: k must be >= 1, got 0")},
      {"SMALL", {number_row({3, 5, 1}), num(-1.5)}, err(Num, "SMALL: k must be >= 1, got -1.5")},
      {"LARGE", {number_row({3, 5, 1}), num(4)}, err(Num, "LARGE: k=4 exceeds data size of 3")},
      {"SMALL", {txt("a"), num(1)}, err(Num, "SMALL: k=1 exceeds data size of 0")},
      {"LARGE", {array({num(1), err(Div0)}, 2), num(0)}, err(Num, "LARGE: k must be >= 1, got 0")},
      {"LARGE", {array({num(1), err(Div0)}, 2), num(1)}, err(Div0)},
  });
}

TEST(StatOrder, FrequencyAndProb) {
  const CellValue data = number_row({1, 2, 3, 4, 5});
  const CellValue x = number_row({1, 2, 3});
  const CellValue p = number_row({0.2, 0.3, 0.5});
  run_cases({
      {"FREQUENCY", {data, number_row({2, 4})}, number_column({2, 2, 1})},
      {"FREQUENCY", {data, number_row({4, 2})}, number_column({2, 2, 1})},
      {"FREQUENCY", {data, number_row({2, 2})}, number_column({2, 0, 3})},
      {"FREQUENCY", {data, txt("none")}, number_column({5})},
      {"FREQUENCY", {array({num(1), txt("a"), num(9)}, 3), array({num(3), boolean(true)}, 2)}, number_column({1, 1})},
      {"FREQUENCY", {data, array({num(1), err(Num)}, 2)}, err(Num)},
      {"PROB", {x, p, num(2)}, num(0.3)},
      {"PROB", {x, p, num(2), num(3)}, num(0.8)},
      {"PROB", {x, p, num(3), num(2)}, num(0)},
      {"PROB", {x, number_row({0.2, 0.3, 0.505}), num(1), num(3)}, num(1.005), 1e-15},
      {"PROB", {x, number_row({0.2, 0.3, 0.52}), num(1)}, err(Num, "PROB: probabilities must sum to 1, got 1.02")},
      {"PROB", {x, number_row({-0.2, 0.7, 0.5}), num(1)}, err(Num, "PROB: all probabilities must be between 0 and 1")},
      {"PROB",
       {number_row({1, 2}), number_row({0.5}), num(1)},
       err(Na, "PROB: x_range length (2) must match prob_range length (1) and be non-empty")},
      {"PROB", {array({num(1), txt("a"), num(3)}, 3), number_row({0.4, 0.6}), num(3)}, num(0.6)},
      {"PROB", {x, p, txt("x")}, err(Value)},
  });
}

TEST(StatOrder, PercentilesQuartilesAndPercentRanks) {
  const CellValue four = number_row({1, 2, 3, 4});
  run_cases({
      {"QUARTILE.INC", {four, num(1)}, num(1.75)},
      {"QUARTILE", {four, num(4)}, num(4)},
      {"QUARTILE.INC", {four, num(3.9)}, num(3.25)},
      {"QUARTILE.INC", {four, txt("2")}, num(2.5)},
      {"QUARTILE.INC", {four, num(4.5)}, err(Num, "QUARTILE.INC: quart must be between 0 and 4, got 4.5")},
      {"QUARTILE", {four, num(-1)}, err(Num, "QUARTILE.INC: quart must be between 0 and 4, got -1")},
      {"PERCENTILE.INC", {four, num(0.3)}, num(1.9), 1e-15},
      {"PERCENTILE", {num(5), num(0.7)}, num(5)},
      {"PERCENTILE.INC", {four, num(1.5)}, err(Num, "PERCENTILE.INC: k must be between 0 and 1, got 1.5")},
      {"QUARTILE.EXC", {four, num(1)}, num(1.25)},
      {"QUARTILE.EXC", {number_row({1, 2}), num(1)},
       err(Num, "QUARTILE.EXC: quartile 1 is out of interpolation range for 2 data points")},
      {"QUARTILE.EXC", {four, boolean(false)}, err(Num, "QUARTILE.EXC: quart must be between 1 and 3, got 0")},
      {"QUARTILE.EXC", {number_row({1, 2, 3, 4, 5, 6, 7}), boolean(true)}, num(2)},
      {"PERCENTILE.EXC", {number_row({1, 2, 3}), num(0.1)},
       err(Num, "PERCENTILE.EXC: k=0.1 is out of interpolation range for 3 data points")},
      {"PERCENTILE.EXC", {four, num(1)}, err(Num, "PERCENTILE.EXC: k must be strictly between 0 and 1, got 1")},
      {"PERCENTILE.EXC", {four, num(0.8)}, num(4)},
      {"PERCENTRANK.INC", {four, num(2.5)}, num(0.5)},
      {"PERCENTRANK", {number_row({1, 2, 3}), num(2)}, num(0.5)},
      {"PERCENTRANK.INC", {number_row({1, 2, 4}), num(3)}, num(0.75)},
      {"PERCENTRANK.INC", {number_row({1, 2, 4}), num(3), num(1)}, num(0.7)},
      {"PERCENTRANK.EXC", {number_row({1, 2, 3}), num(2)}, num(0.5)},
      {"PERCENTRANK.EXC", {four, num(1)}, num(0.2)},
      {"PERCENTRANK.INC", {four, num(5)}, err(Na, "PERCENTRANK.INC: value 5 is outside the data range [1, 4]")},
      {"PERCENTRANK.EXC", {four, num(0.5)}, err(Na, "PERCENTRANK.EXC: value 0.5 is outside the data range [1, 4]")},
      {"PERCENTRANK.INC", {num(5), num(5)}, err(Num)},
      {"PERCENTRANK.EXC", {num(5), num(5)}, num(0.5)},
      {"PERCENTRANK.INC", {four, num(2), num(0.5)},
       err(Num, "PERCENTRANK.INC: significance must be >= 1, got 0.5")},
      {"PERCENTRANK", {four, num(2), boolean(false)}, err(Num, "PERCENTRANK.INC: significance must be >= 1, got 0")},
      {"PERCENTRANK.INC", {four, num(2), num(400)}, err(Num)},
      {"PERCENTILE.INC", {txt("3"), num(0.5)}, err(Num, "PERCENTILE.INC: data array contains no numeric values")},
      {"QUARTILE.EXC", {txt("3"), num(2)}, err(Num, "QUARTILE.EXC: data array contains no numeric values")},
      {"PERCENTRANK.EXC", {txt("3"), num(2)}, err(Num, "PERCENTRANK.EXC: data array contains no numeric values")},
      // The position is read before the data.
      {"PERCENTILE.INC", {array({num(1), err(Na)}, 2), num(2)},
       err(Num, "PERCENTILE.INC: k must be between 0 and 1, got 2")},
      {"PERCENTILE.INC", {array({num(1), err(Na)}, 2), num(0.5)}, err(Na)},
      {"QUARTILE.INC", {array({num(1), txt("x"), boolean(true), num(3)}, 4), num(2)}, num(2)},
      {"PERCENTILE.INC", {four, number_row({0.5, 1})}, err(Value)},
      {"PERCENTILE.INC", {four, err(Div0, "m")}, err(Div0)},
  });
}

TEST(StatOrder, CentralTendency) {
  const CellValue ten = number_row({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  run_cases({
      {"MEDIAN", {num(3), num(1), num(2)}, num(2)},
      {"MEDIAN", {num(4), num(1), number_row({3, 2})}, num(2.5)},
      {"MEDIAN", {txt("a"), boolean(true)}, err(Num, "MEDIAN: no numeric values in data")},
      {"MEDIAN", {num(1e308), num(1.5e308)}, err(Num)},
      {"MODE", {num(1), num(2), num(2), num(3), num(3)}, num(2)},
      {"MODE.SNGL", {num(3), num(3), num(2), num(2)}, num(3)},
      {"MODE", {num(1), num(2), num(3)}, err(Na, "MODE: no repeating values found")},
      {"MODE", {txt("1"), txt("1")}, err(Na, "MODE: no numeric values in data")},
      {"MODE.MULT", {num(3), num(3), num(1), num(1), num(2)}, number_column({1, 3})},
      {"MODE.MULT", {number_row({4, 4, 4, 1, 1})}, number_column({4})},
      {"MODE.MULT", {num(1), num(2)}, err(Na, "MODE.MULT: no repeating values found")},
      {"MODE.MULT", {txt("x")}, err(Na, "MODE.MULT: no numeric values in data")},
      {"MODE", {num(1), err(Div0, "m"), num(1)}, err(Div0)},
      {"GEOMEAN", {num(2), num(8)}, num(4), 1e-15},
      {"GEOMEAN", {num(2), num(0)}, err(Num, "GEOMEAN: all values must be positive")},
      {"GEOMEAN", {num(-2), num(-8)}, err(Num, "GEOMEAN: all values must be positive")},
      {"GEOMEAN", {txt("2")}, err(Num, "GEOMEAN: no numeric values in data")},
      {"HARMEAN", {num(1), num(2), num(4)}, num(12.0 / 7), 1e-15},
      {"HARMEAN", {num(1), num(-1)}, err(Num, "HARMEAN: all values must be positive")},
      {"HARMEAN", {empty()}, err(Num, "HARMEAN: no numeric values in data")},
      {"AVERAGEA", {num(1), boolean(true), txt("x"), txt("")}, num(2.0 / 3), 1e-15},
      {"AVERAGEA", {txt("4"), num(2)}, num(3)},
      {"AVERAGEA", {empty(), empty()}, err(Div0, "AVERAGEA: no values to average")},
      {"TRIMMEAN", {ten, num(0.2)}, num(5.5)},
      {"TRIMMEAN", {number_row({1, 2, 3, 4, 100}), num(0.4)}, num(3)},
      {"TRIMMEAN", {number_row({1, 2, 3, 4, 100}), num(0.1)}, num(22)},
      {"TRIMMEAN", {number_row({-5, 0, 1, 2, -100}), num(0.4)}, num(-4.0 / 3), 1e-15},
      {"TRIMMEAN", {number_row({0, 0, -3}), num(0)}, num(-1)},
      {"TRIMMEAN", {ten, num(1)}, err(Num, "TRIMMEAN: percent must be between 0 and 1, got 1")},
      {"TRIMMEAN", {ten, num(-0.1)}, err(Num, "TRIMMEAN: percent must be between 0 and 1, got -0.1")},
      {"TRIMMEAN", {ten, boolean(true)}, err(Num, "TRIMMEAN: percent must be between 0 and 1, got 1")},
      {"TRIMMEAN", {txt("a"), num(0.5)}, err(Num, "TRIMMEAN: no numeric values in data")},
      {"TRIMMEAN", {array({num(1), err(Na)}, 2), num(2)}, err(Num, "TRIMMEAN: percent must be between 0 and 1, got 2")},
      {"TRIMMEAN", {array({num(1), err(Na)}, 2), num(0.5)}, err(Na)},
  });
}

}  // namespace
}  // namespace vek::functions::testing
