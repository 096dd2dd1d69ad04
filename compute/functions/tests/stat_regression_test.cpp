// Least-squares lines: SLOPE, STEYX, INTERCEPT, FORECAST.LINEAR, TREND,
// GROWTH, LINEST and LOGEST.
#include <cmath>
#include <vector>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

CellValue na() { return err(Na); }

TEST(StatRegression, PairFits) {
  const CellValue y = number_row({1, 2, 3});
  run_cases({
      {"SLOPE", {y, number_row({2, 4, 6})}, num(0.5)},
      {"SLOPE", {num(1), num(2)}, err(Div0, "SLOPE: need at least 2 data points, got 1")},
      {"SLOPE", {y, number_row({5, 5, 5})}, err(Div0, "SLOPE: all x values are identical")},
      {"SLOPE", {y, number_row({1e9, 1e9, 1e9})}, err(Div0, "SLOPE: all x values are identical")},
      // x values that differ, however small, give a slope.
      {"SLOPE", {number_row({1, 2}), number_row({0, 1e-8})}, num(1e8), 1e-12},
      {"SLOPE", {number_row({1, 2, 4}), number_row({1e-6, 2e-6, 4e-6})}, num(1e6), 1e-12},
      {"SLOPE", {number_row({1, 2, 3}), number_row({1e9, 1e9 + 1, 1e9 + 2})}, num(1), 1e-12},
      {"STEYX", {y, number_row({2, 4, 6})}, num(0)},
      {"STEYX", {number_row({1, 2}), number_row({1, 2})}, err(Div0, "STEYX: need at least 3 data points, got 2")},
      {"STEYX", {number_row({1, 2, 4}), number_row({7, 7, 7})}, err(Div0, "STEYX: all x values are identical")},
      {"STEYX", {number_row({1, 3, 2, 5}), number_row({1, 2, 3, 4})}, num(std::sqrt(2.7 / 2)), 1e-14},
      {"INTERCEPT", {array({num(1), txt("a"), num(3), num(5)}, 4), number_row({1, 2, 3, 4})}, num(-3.0 / 7), 1e-14},
      {"INTERCEPT", {num(1), num(1)}, err(Div0, "INTERCEPT: need at least 2 data points, got 1")},
      {"INTERCEPT", {y, number_row({2, 2, 2})}, err(Div0, "INTERCEPT: all x values are identical")},
      {"FORECAST.LINEAR", {num(4), number_row({2, 4, 6}), number_row({1, 2, 3})}, num(8), 1e-15},
      {"FORECAST", {num(4), number_row({2, 4, 6}), number_row({1, 2, 3})}, num(8), 1e-15},
      {"FORECAST.LINEAR", {num(5), number_row({1, 2, 3, 100}), number_row({1, 2, 3})}, num(5), 1e-15},
      {"FORECAST.LINEAR", {num(1), num(1), num(1)}, err(Na, "FORECAST.LINEAR: need at least 2 data points, got 1")},
      {"FORECAST", {num(1), y, number_row({3, 3, 3})}, err(Div0, "FORECAST.LINEAR: all x values are identical")},
      {"FORECAST.LINEAR", {number_row({1, 2}), y, y}, err(Value)},
      {"FORECAST.LINEAR", {txt("x"), y, y}, err(Value)},
      // An error without message among the pairs stops; with one it drops its pair.
      {"SLOPE", {y, array({num(1), err(Na), num(3)}, 3)}, err(Na)},
      {"SLOPE", {number_row({1, 2, 9, 3}), array({num(1), num(2), err(Na, "m"), num(3)}, 4)}, num(1), 1e-15},
  });
}

TEST(StatRegression, TrendAndGrowth) {
  run_cases({
      {"TREND", {number_row({2, 4, 6})}, number_row({2, 4, 6}), 1e-15},
      {"TREND", {number_row({2, 4, 6}), number_row({1, 2, 3}), number_column({4, 5})}, number_row({8, 10}), 1e-15},
      {"TREND", {number_row({2, 4, 6}), number_row({1, 2, 3}), number_column({4, 5}), txt("anything")}, err(Value)},
      {"TREND", {number_row({2, 4, 6}), number_row({1, 2, 3}), num(4), boolean(false)}, number_row({8}), 1e-15},
      // Through the origin: y = 2x fits exactly.
      {"TREND", {number_row({2, 4, 7}), number_row({1, 2, 3}), num(10), boolean(false)}, number_row({31.0 / 14 * 10}), 1e-15},
      {"GROWTH", {number_row({2, 4, 8}), number_row({1, 2, 3}), num(4)}, number_row({16}), 1e-14},
      {"GROWTH", {number_row({2, 0, 8})}, err(Num, "GROWTH: all known_ys values must be positive")},
      {"GROWTH", {number_row({2, -1}), txt("bad")}, err(Num, "GROWTH: all known_ys values must be positive")},
      {"TREND", {array({num(1), txt("t"), num(3)}, 3), number_row({1, 2, 3})},
       err(Na, "TREND: known_xs length (3) must match known_ys length (2) and be >= 2")},
      {"TREND", {number_row({1, 2}), txt("x")},
       err(Na, "TREND: known_xs length (0) must match known_ys length (2) and be >= 2")},
      {"TREND", {txt("y")}, err(Na, "TREND: known_ys array is empty")},
      {"TREND", {number_row({1, 2}), number_row({1, 2, 3}), array({num(1), err(Div0)}, 2)}, err(Div0)},
      {"TREND", {number_row({1, 2, 3}), number_row({4, 4, 4})}, err(Div0, "TREND: all x values are identical")},
      // A fitted value that overflows is #NUM! in its own place.
      {"GROWTH", {number_row({1, 10}), number_row({0, 1}), number_row({2, 400})}, array({num(100), err(Num)}, 2), 1e-13},
  });
}

TEST(StatRegression, TrendOverSeveralVariables) {
  // y = 1 + 2 a + 3 b over five observations, the variables in columns.
  const CellValue xs = array({num(1), num(0), num(2), num(1), num(0), num(3), num(4), num(1), num(3), num(3)}, 2);
  const CellValue ys = number_column({3, 8, 10, 12, 16});
  run_cases({
      {"TREND", {ys, xs, array({num(1), num(1), num(0), num(0)}, 2)}, number_column({6, 1}), 1e-13},
      {"TREND", {ys, xs}, number_column({3, 8, 10, 12, 16}), 1e-13},
      {"TREND", {ys, xs, array({num(1), txt("b")}, 2)}, array({err(Value)}, 1)},
      {"TREND", {ys, xs, number_row({1, 2, 3})},
       err(CellErrorKind::Ref, "TREND: new_xs must hold one value for each of the 2 known_xs variables")},
  });
}

TEST(StatRegression, LinestAndLogest) {
  const CellValue y = number_row({1, 2, 3, 5});
  const CellValue x = number_row({1, 2, 3, 4});
  // The fit m = 1.3, b = -0.5: residuals 0.2, -0.1, -0.4, 0.3.
  const double se_y = std::sqrt(0.15);
  run_cases({
      {"LINEST", {number_row({1, 3, 5})}, number_row({2, -1}), 1e-15},
      {"LINEST", {number_row({1, 3, 5}), empty(), boolean(true), boolean(false)}, number_row({2, -1}), 1e-15},
      {"LINEST", {y, x}, number_row({1.3, -0.5}), 1e-14},
      {"LINEST",
       {y, x, boolean(true), boolean(true)},
       array({num(1.3), num(-0.5),                                  //
              num(se_y / std::sqrt(5.0)), num(se_y * std::sqrt(1.5)),  //
              num(8.45 / 8.75), num(se_y),                          //
              num(8.45 / 0.15), num(2),                             //
              num(8.45), num(0.3)},
             2),
       1e-13},
      // Without a constant the line runs through the origin: m = 34 / 30.
      {"LINEST", {y, x, boolean(false)}, number_row({34.0 / 30, 0}), 1e-14},
      {"LINEST",
       {y, x, boolean(false), boolean(true)},
       array({num(34.0 / 30), num(0),                                          //
              num(std::sqrt((39.0 - 34.0 * 34 / 30) / 3 / 30)), na(),         //
              num((34.0 * 34 / 30) / 39), num(std::sqrt((39.0 - 34.0 * 34 / 30) / 3)),  //
              num((34.0 * 34 / 30) / ((39.0 - 34.0 * 34 / 30) / 3)), num(3),  //
              num(34.0 * 34 / 30), num(39.0 - 34.0 * 34 / 30)},
             2),
       1e-13},
      {"LOGEST", {number_row({2, 4, 8})}, number_row({2, 1}), 1e-14},
      {"LOGEST", {number_row({4, 8, 16}), number_row({1, 2, 3}), boolean(false)}, number_row({std::pow(2.0, 10.0 / 7), 1}),
       1e-14},
      {"LOGEST", {number_row({1, -2})}, err(Num, "LOGEST: all known_ys values must be positive")},
      {"LINEST", {num(3)}, err(Na, "LINEST: known_xs length (1) must match known_ys length (1) and be >= 2")},
      {"LINEST", {txt("a")}, err(Na, "LINEST: known_ys array is empty")},
      {"LINEST", {y, number_row({2, 2, 2, 2})}, err(Div0, "LINEST: all x values are identical")},
      {"LINEST", {y, x, err(Na, "m")}, err(Na)},
      {"LINEST", {y, x, boolean(true), txt("maybe")}, err(Value)},
  });
}

// LOGEST is LINEST on the logarithms of the y values: the coefficients
// raised to e, the statistics those of the fit on the logarithms.
TEST(StatRegression, LogestIsLinestOnLogarithms) {
  const std::initializer_list<double> ys = {3, 5, 12, 20, 55};
  std::vector<CellValue> logs;
  for (double y : ys) logs.push_back(num(std::log(y)));
  const CellValue log_y = array(std::move(logs), 5);
  const CellValue x = number_row({1, 2, 3, 4, 5});
  for (bool constant : {true, false}) {
    const CellValue got = call("LOGEST", {number_row(ys), x, boolean(constant), boolean(true)});
    const CellValue line = call("LINEST", {log_y, x, boolean(constant), boolean(true)});
    ASSERT_TRUE(got.is_array() && line.is_array()) << show(got) << " " << show(line);
    const types::CellArray& a = got.as_array();
    const types::CellArray& b = line.as_array();
    ASSERT_EQ(a.rows(), 5u);
    ASSERT_EQ(a.cols(), 2u);
    for (std::size_t i = 0; i < a.size(); ++i) {
      const CellValue want = i < 2 ? num(std::exp(b.data()[i].as_number())) : b.data()[i];
      EXPECT_TRUE(close(a.data()[i], want, 1e-14)) << constant << " " << i << ": " << show(a.data()[i]);
    }
    EXPECT_EQ(a.data()[3].is_error(), !constant) << "the constant's standard error";
  }
}

TEST(StatRegression, LinestOverSeveralVariables) {
  // y = 1 + 2 a + 3 b exactly; the third variable repeats the first twice
  // over and is left out.
  const CellValue xs =
      array({num(1), num(0), num(2), num(2), num(1), num(4), num(0), num(3), num(0), num(4), num(1), num(8),
             num(3), num(3), num(6)},
            3);
  const CellValue ys = number_column({3, 8, 10, 12, 16});
  const CellValue got = call("LINEST", {ys, xs, boolean(true), boolean(true)});
  ASSERT_TRUE(got.is_array()) << show(got);
  const types::CellArray& a = got.as_array();
  ASSERT_EQ(a.rows(), 5u);
  ASSERT_EQ(a.cols(), 4u);
  auto at = [&](std::size_t r, std::size_t c) { return a.data()[r * 4 + c]; };
  // Coefficients last variable first, then the constant.
  EXPECT_TRUE(close(at(0, 0), num(0), 0)) << show(at(0, 0));
  EXPECT_TRUE(close(at(0, 1), num(3), 1e-13)) << show(at(0, 1));
  EXPECT_TRUE(close(at(0, 2), num(2), 1e-13)) << show(at(0, 2));
  EXPECT_TRUE(close(at(0, 3), num(1), 1e-12)) << show(at(0, 3));
  EXPECT_TRUE(close(at(1, 0), num(0), 0)) << show(at(1, 0));
  EXPECT_TRUE(close(at(2, 0), num(1), 1e-13)) << show(at(2, 0));    // r^2
  EXPECT_TRUE(close(at(3, 1), num(2), 0)) << show(at(3, 1));        // df = 5 - 2 - 1
  for (std::size_t r = 2; r < 5; ++r)
    for (std::size_t c = 2; c < 4; ++c) EXPECT_EQ(at(r, c), na()) << r << "," << c;

  // At most 64 variables: a row of known y's beside 65 rows of x's.
  std::vector<CellValue> many;
  for (int i = 0; i < 65 * 2; ++i) many.push_back(num(i % 7));
  EXPECT_EQ(call("LINEST", {number_row({1, 2}), array(std::move(many), 2)}),
            err(Value, "LINEST: at most 64 known_xs variables, got 65"));
}

}  // namespace
}  // namespace vek::functions::testing
