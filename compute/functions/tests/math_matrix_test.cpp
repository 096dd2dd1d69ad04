// MMULT, MDETERM, MINVERSE and MUNIT.
#include <gtest/gtest.h>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

CellValue matrix(std::initializer_list<std::initializer_list<double>> rows) {
  std::vector<CellValue> out;
  std::size_t cols = 0;
  for (auto row : rows) {
    cols = row.size();
    for (double x : row) out.push_back(num(x));
  }
  return array(std::move(out), cols);
}

TEST(Matrix, Mmult) {
  run_cases({
      {"MMULT", {matrix({{1, 2, 3}}), matrix({{4}, {5}, {6}})}, num(32)},  // a 1 x 1 product is a scalar
      {"MMULT", {matrix({{1, 2}, {3, 4}}), matrix({{5, 6}, {7, 8}})}, matrix({{19, 22}, {43, 50}})},
      {"MMULT", {matrix({{1, 2, 3}, {4, 5, 6}}), matrix({{1, 2, 3}, {4, 5, 6}})},
       err(Value, "MMULT: inner dimensions must match, got 2x3 * 2x3")},
      {"MMULT", {array({}, 0), num(1)}, err(Value, "MMULT: inner dimensions must match, got 0x0 * 1x1")},
      {"MMULT", {num(5), num(7)}, num(35)},
      {"MMULT", {array({txt("x")}, 1), num(7)}, err(Value)},
      {"MMULT", {array({empty(), num(2)}, 2), matrix({{3}, {4}})}, num(8)},
      {"MMULT", {err(Na, "a"), err(Value, "b")}, err(Na, "a")},
      {"MMULT", {matrix({{1e200}, {1}}), matrix({{1e200, 1}})},
       array({err(Num), num(1e200), num(1e200), num(1)}, 2)},  // only the element that overflows
  });
}

TEST(Matrix, MmultRefusesAProductBeyondTwoMillionCells) {
  std::vector<CellValue> column(2001, num(1));
  std::vector<CellValue> row(1000, num(1));
  EXPECT_EQ(call("MMULT", {array(column, 1), array(row, 1000)}),
            err(Calc, "MMULT: result dimensions 2001x1000 too large (max 2M cells)"));
  EXPECT_TRUE(call("MMULT", {array(std::vector<CellValue>(2000, num(1)), 1), array(row, 1000)}).is_array());
}

TEST(Matrix, MdetermAndMinverse) {
  run_cases({
      {"MDETERM", {matrix({{1, 2}, {1, 2}})}, num(0)},
      {"MDETERM", {matrix({{1, 2}, {3, 4}})}, num(-(3 * (2 - 4 * (1.0 / 3))))},
      {"MDETERM", {matrix({{2, 0, 0}, {0, 3, 0}, {0, 0, 4}})}, num(24)},
      {"MDETERM", {matrix({{1, 2, 3}, {4, 5, 6}})}, err(Value, "MDETERM: argument must be a square matrix, got 2x3")},
      {"MDETERM", {array({}, 0)}, err(Value, "MDETERM: argument must be a non-empty matrix")},
      {"MDETERM", {matrix({{1e200, 0}, {0, 1e200}})}, err(Num)},
      {"MINVERSE", {matrix({{1, 2}, {2, 4}})}, err(Num, "MINVERSE: matrix is singular (not invertible)")},
      {"MINVERSE", {num(4)}, num(0.25)},
      {"MINVERSE", {matrix({{1, 2}})}, err(Value, "MINVERSE: argument must be a square matrix, got 1x2")},
      {"MINVERSE", {array({num(1), txt("x"), err(Na), num(2)}, 2)}, err(Value)},
  });
  // Element by element, within rounding.
  const CellValue inverse = call("MINVERSE", {matrix({{4, 7}, {2, 6}})});
  ASSERT_TRUE(inverse.is_array());
  const double want[] = {0.6, -0.7, -0.2, 0.4};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(inverse.as_array().data()[i].as_number(), want[i], 1e-15);
}

TEST(Matrix, Munit) {
  run_cases({
      {"MUNIT", {num(0)}, err(Value, "MUNIT: dimension must be >= 1, got 0")},
      {"MUNIT", {num(-3)}, err(Value, "MUNIT: dimension must be >= 1, got -3")},
      {"MUNIT", {num(0.5)}, err(Value, "MUNIT: dimension must be >= 1, got 0")},
      {"MUNIT", {num(1415)}, err(Calc, "MUNIT: dimension 1415 too large (max 16384 or 2M cells)")},
      {"MUNIT", {num(1e10)}, err(Calc, "MUNIT: dimension 10000000000 too large (max 16384 or 2M cells)")},
      {"MUNIT", {num(1)}, array({num(1)}, 1)},  // an array, not a scalar
      {"MUNIT", {num(2.9)}, matrix({{1, 0}, {0, 1}})},
  });
  const CellValue largest = call("MUNIT", {num(1414)});
  ASSERT_TRUE(largest.is_array());
  EXPECT_EQ(largest.as_array().size(), 1414u * 1414u);
}

}  // namespace
}  // namespace vek::functions::testing
