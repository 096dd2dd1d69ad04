#include <gtest/gtest.h>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

const CellValue kEmptyArray = CellValue::new_array({}, 0);

TEST(ArrayGenerate, Sequence) {
  expect_calls({
      {"2 by 3", call("SEQUENCE", {N(2), N(3)}), grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}})},
      {"start and step", call("SEQUENCE", {N(3), N(1), N(10), N(-5)}), col({N(10), N(5), N(0)})},
      {"truncated rows", call("SEQUENCE", {N(2.9)}), col({N(1), N(2)})},
      {"rows 0.5", call("SEQUENCE", {N(0.5)}), E(K::Calc, "SEQUENCE: rows (0) and columns (1) must be positive")},
      {"negative columns", call("SEQUENCE", {N(1), N(-2)}),
       E(K::Calc, "SEQUENCE: rows (1) and columns (-2) must be positive")},
      {"repeated addition", call("SEQUENCE", {N(1), N(3), N(0), N(0.1)}), row({N(0), N(0.1), N(0.1 + 0.1)})},
      {"overflow is an element", call("SEQUENCE", {N(1), N(2), N(1e308), N(1e308)}), row({N(1e308), E(K::Num)})},
      {"negative zero stored as zero", call("SEQUENCE", {N(1), N(1), N(-0.0)}), grid({{N(0)}})},
      {"an error argument in order", call("SEQUENCE", {N(2), T("x"), E(K::Na)}), E(K::Value)},
      {"error without message", call("SEQUENCE", {E(K::Na, "m")}), E(K::Na)},
      // Refused before anything is allocated.
      {"1,048,577 rows", call("SEQUENCE", {N(1048577)}), E(K::Calc, "SEQUENCE: dimensions 1048577x1 too large")},
      {"16,385 columns", call("SEQUENCE", {N(1), N(16385)}), E(K::Calc, "SEQUENCE: dimensions 1x16385 too large")},
      {"4,000,000 values", call("SEQUENCE", {N(2000), N(2000)}), E(K::Calc, "SEQUENCE: dimensions 2000x2000 too large")},
      {"10^10 values", call("SEQUENCE", {N(100000), N(100000)}),
       E(K::Calc, "SEQUENCE: dimensions 100000x100000 too large")},
      {"rows beyond 64 bits", call("SEQUENCE", {N(1e300)}),
       E(K::Calc, "SEQUENCE: dimensions 9223372036854775807x1 too large")},
  });
  const CellValue at_bound = call("SEQUENCE", {N(1000), N(2000)});
  ASSERT_TRUE(at_bound.is_array());
  EXPECT_EQ(at_bound.as_array().size(), 2'000'000u);
  EXPECT_EQ(at_bound.as_array().data().back(), N(2'000'000));
}

TEST(ArrayGenerate, TransposeFlattenConstrain) {
  const CellValue g = grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}});
  const CellValue g3 = grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}, {N(7), N(8), N(9)}});
  expect_calls({
      {"transpose", call("TRANSPOSE", {g}), grid({{N(1), N(4)}, {N(2), N(5)}, {N(3), N(6)}})},
      {"transpose a value", call("TRANSPOSE", {T("a")}), grid({{T("a")}})},
      {"transpose an error", call("TRANSPOSE", {E(K::Div0, "m")}), E(K::Div0)},
      {"transpose empty", call("TRANSPOSE", {kEmptyArray}), kEmptyArray},
      {"flatten", call("FLATTEN", {grid({{N(1), N(2)}, {N(3), N(4)}}), N(5)}), col({N(1), N(2), N(3), N(4), N(5)})},
      {"flatten keeps errors and empties", call("FLATTEN", {E(K::Na, "m"), Empty()}), col({E(K::Na, "m"), Empty()})},
      {"flatten of nothing", call("FLATTEN", {kEmptyArray}), CellValue::new_array({}, 1)},
      {"constrain", call("ARRAY_CONSTRAIN", {g3, N(2), N(5)}), grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}})},
      {"constrain 0 rows", call("ARRAY_CONSTRAIN", {g3, N(0), N(1)}), E(K::Value)},
      {"constrain an empty array", call("ARRAY_CONSTRAIN", {kEmptyArray, N(1), N(1)}), kEmptyArray},
      {"constrain a value", call("ARRAY_CONSTRAIN", {N(4), N(9), N(9)}), grid({{N(4)}})},
      {"constrain count error", call("ARRAY_CONSTRAIN", {g3, E(K::Na, "m"), N(1)}), E(K::Na)},
  });
}

TEST(ArrayGenerate, TrimRange) {
  // 5 by 4, values in rows 2 to 3 and columns 2 to 3 (1-based).
  std::vector<std::vector<CellValue>> rows(5, std::vector<CellValue>(4));
  rows[1][1] = N(1);
  rows[2][2] = T("");
  const CellValue range = grid(rows);
  const CellValue blank = grid({{Empty(), Empty()}, {Empty(), Empty()}});
  std::vector<std::vector<CellValue>> from_row_2(rows.begin() + 1, rows.end());
  expect_calls({
      {"both trimmed", call("TRIMRANGE", {range}), grid({{N(1), Empty()}, {Empty(), T("")}})},
      {"leading rows only", call("TRIMRANGE", {range, N(1), N(0)}), grid(from_row_2)},
      {"2.5 is mode 2", call("TRIMRANGE", {range, N(2.5), N(0)}), grid({rows[0], rows[1], rows[2]})},
      {"all blank", call("TRIMRANGE", {blank}), E(K::Calc)},
      {"all blank, no trimming", call("TRIMRANGE", {blank, N(0), N(0)}), blank},
      {"all blank, columns trimmed", call("TRIMRANGE", {blank, N(0), N(2)}), E(K::Calc)},
      {"empty range", call("TRIMRANGE", {kEmptyArray, N(0), N(0)}), E(K::Calc)},
      {"mode 4", call("TRIMRANGE", {range, N(4)}), E(K::Value)},
      {"mode -1", call("TRIMRANGE", {range, N(-1)}), E(K::Value)},
      {"TRUE is mode 1", call("TRIMRANGE", {range, B(true), N(0)}), grid(from_row_2)},
      {"range error", call("TRIMRANGE", {E(K::Ref, "m")}), E(K::Ref)},
  });
}

}  // namespace
}  // namespace vek::functions::testing
