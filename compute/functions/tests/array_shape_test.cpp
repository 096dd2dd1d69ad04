#include <gtest/gtest.h>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

const CellValue kEmptyArray = CellValue::new_array({}, 0);

CellValue three_by_two() { return grid({{N(1), N(2)}, {N(3), N(4)}, {N(5), N(6)}}); }

TEST(ArrayShape, TakeAndDrop) {
  const CellValue x = three_by_two();
  expect_calls({
      {"first rows", call("TAKE", {x, N(2)}), grid({{N(1), N(2)}, {N(3), N(4)}})},
      {"last row", call("TAKE", {x, N(-1)}), row({N(5), N(6)})},
      {"more rows than there are", call("TAKE", {x, N(10)}), x},
      {"every row, last column", call("TAKE", {x, Empty(), N(-1)}), col({N(2), N(4), N(6)})},
      {"the smallest integer keeps all", call("TAKE", {x, N(-1e12)}), x},
      {"a scalar", call("TAKE", {N(5), N(3), N(3)}), grid({{N(5)}})},
      {"rows 0", call("TAKE", {x, N(0)}), E(K::Calc, "TAKE: rows argument must not be 0")},
      {"columns 0", call("TAKE", {x, N(1), N(0)}), E(K::Calc, "TAKE: columns argument must not be 0")},
      {"columns read before rows are tested", call("TAKE", {x, N(0), T("a")}), E(K::Value)},
      {"no rows", call("TAKE", {kEmptyArray, N(1)}), E(K::Calc, "TAKE: result has no rows")},
      {"array error", call("TAKE", {E(K::Na, "m"), N(1)}), E(K::Na)},
      {"drop the first row", call("DROP", {x, N(1)}), grid({{N(3), N(4)}, {N(5), N(6)}})},
      {"drop the last row", call("DROP", {x, N(-1)}), grid({{N(1), N(2)}, {N(3), N(4)}})},
      {"drop a column", call("DROP", {x, N(0), N(1)}), col({N(2), N(4), N(6)})},
      {"drop every row", call("DROP", {x, N(3)}), E(K::Calc, "DROP: all rows were dropped")},
      {"drop every row from the end", call("DROP", {x, N(-3)}), E(K::Calc, "DROP: all rows were dropped")},
      {"drop every column", call("DROP", {x, N(0), N(-2)}), E(K::Calc, "DROP: all rows or columns were dropped")},
      {"an empty count is 0", call("DROP", {x, Empty()}), x},
      {"count error", call("DROP", {x, E(K::Div0, "m")}), E(K::Div0)},
  });
}

TEST(ArrayShape, Expand) {
  expect_calls({
      {"pad rows with N/A", call("EXPAND", {row({N(1), N(2)}), N(2)}), grid({{N(1), N(2)}, {E(K::Na), E(K::Na)}})},
      {"pad with 0", call("EXPAND", {row({N(1), N(2)}), N(2), N(3), N(0)}),
       grid({{N(1), N(2), N(0)}, {N(0), N(0), N(0)}})},
      {"a scalar", call("EXPAND", {N(7), N(1), N(2)}), row({N(7), E(K::Na)})},
      {"pad with an empty argument", call("EXPAND", {N(7), N(1), N(2), Empty()}), row({N(7), Empty()})},
      {"pad with an error", call("EXPAND", {N(7), N(1), N(2), E(K::Div0, "m")}), row({N(7), E(K::Div0, "m")})},
      {"smaller target", call("EXPAND", {grid({{N(1), N(2)}, {N(3), N(4)}}), N(1)}),
       E(K::Value, "EXPAND: target size (1x2) is smaller than source (2x2)")},
      {"rows 0", call("EXPAND", {row({N(1)}), N(0)}), E(K::Value, "EXPAND: rows (0) must be at least 1")},
      {"rows 0.5", call("EXPAND", {row({N(1)}), N(0.5)}), E(K::Value, "EXPAND: rows (0) must be at least 1")},
      {"rows 2.9", call("EXPAND", {row({N(1)}), N(2.9)}), col({N(1), E(K::Na)})},
      {"an empty columns argument", call("EXPAND", {row({N(1)}), N(3), Empty(), N(0)}),
       E(K::Value, "EXPAND: columns (0) must be at least 1")},
      // Refused before anything is allocated.
      {"a billion rows", call("EXPAND", {N(1), N(1e9)}), E(K::Calc, "EXPAND: dimensions 1000000000x1 too large")},
      {"more values than allowed", call("EXPAND", {N(1), N(2000), N(2000)}),
       E(K::Calc, "EXPAND: dimensions 2000x2000 too large")},
      {"2^64 rows", call("EXPAND", {N(1), N(1e30), N(1e30)}),
       E(K::Calc, "EXPAND: dimensions 18446744073709551615x18446744073709551615 too large")},
  });
}

TEST(ArrayShape, ChooseColsAndRows) {
  const CellValue wide = grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}});
  expect_calls({
      {"with repeats", call("CHOOSECOLS", {wide, N(3), N(1), N(3)}), grid({{N(3), N(1), N(3)}, {N(6), N(4), N(6)}})},
      {"from the end", call("CHOOSECOLS", {wide, N(-1)}), col({N(3), N(6)})},
      {"past the end", call("CHOOSECOLS", {row({N(1), N(2), N(3)}), N(4)}),
       E(K::Value, "CHOOSECOLS: column index (4) is out of range, array has 3 columns")},
      {"past the start", call("CHOOSECOLS", {row({N(1), N(2), N(3)}), N(-4)}),
       E(K::Value, "CHOOSECOLS: column index (-4) is out of range, array has 3 columns")},
      {"a scalar", call("CHOOSECOLS", {N(5), N(1)}), E(K::Value, "CHOOSECOLS: first argument must be an array")},
      {"an error", call("CHOOSECOLS", {E(K::Na, "m"), N(1)}), E(K::Na)},
      {"rows", call("CHOOSEROWS", {three_by_two(), N(-1), N(1)}), grid({{N(5), N(6)}, {N(1), N(2)}})},
      {"row 0", call("CHOOSEROWS", {col({N(1), N(2)}), N(0)}), E(K::Value, "CHOOSEROWS: row index must not be 0")},
      {"an empty index is 0", call("CHOOSEROWS", {col({N(1), N(2)}), Empty()}),
       E(K::Value, "CHOOSEROWS: row index must not be 0")},
      {"TRUE is 1", call("CHOOSEROWS", {col({N(1), N(2)}), B(true)}), grid({{N(1)}})},
      {"row past the end", call("CHOOSEROWS", {col({N(1), N(2)}), N(3)}),
       E(K::Value, "CHOOSEROWS: row index (3) is out of range, array has 2 rows")},
      {"an array of positions", call("CHOOSEROWS", {col({N(1), N(2)}), row({N(1), N(2)})}), E(K::Value)},
  });
}

TEST(ArrayShape, StackAndFlatten) {
  const CellValue mixed = grid({{N(1), Empty()}, {E(K::Na), N(2)}});
  expect_calls({
      {"hstack pads rows", call("HSTACK", {col({N(1), N(2)}), grid({{N(3)}})}), grid({{N(1), N(3)}, {N(2), E(K::Na)}})},
      {"hstack scalars", call("HSTACK", {N(1), T("a")}), row({N(1), T("a")})},
      {"an error becomes an element", call("HSTACK", {E(K::Div0, "m"), N(1)}), row({E(K::Div0), N(1)})},
      {"vstack pads columns", call("VSTACK", {row({N(1), N(2)}), grid({{N(3)}})}), grid({{N(1), N(2)}, {N(3), E(K::Na)}})},
      {"vstack of one", call("VSTACK", {N(1)}), grid({{N(1)}})},
      {"only empty arrays", call("VSTACK", {kEmptyArray, kEmptyArray}), kEmptyArray},
      {"empty arrays add nothing", call("HSTACK", {kEmptyArray, N(1)}), grid({{N(1)}})},
      {"tocol", call("TOCOL", {grid({{N(1), N(2)}, {N(3), N(4)}})}), col({N(1), N(2), N(3), N(4)})},
      {"tocol by column", call("TOCOL", {grid({{N(1), N(2)}, {N(3), N(4)}}), N(0), B(true)}),
       col({N(1), N(3), N(2), N(4)})},
      {"torow", call("TOROW", {grid({{N(1), N(2)}, {N(3), N(4)}})}), row({N(1), N(2), N(3), N(4)})},
      {"ignore empty", call("TOCOL", {mixed, N(1)}), col({N(1), E(K::Na), N(2)})},
      {"ignore errors", call("TOCOL", {mixed, N(2)}), col({N(1), Empty(), N(2)})},
      {"ignore both", call("TOCOL", {mixed, N(3)}), col({N(1), N(2)})},
      {"ignore 4 keeps all", call("TOCOL", {mixed, N(4)}), col({N(1), Empty(), E(K::Na), N(2)})},
      {"ignore -1 keeps all", call("TOCOL", {mixed, N(-1)}), col({N(1), Empty(), E(K::Na), N(2)})},
      {"the empty text is kept", call("TOCOL", {row({T(""), Empty()}), N(1)}), col({T("")})},
      {"a scalar, other arguments unread", call("TOCOL", {N(5), T("x")}), grid({{N(5)}})},
      {"all filtered", call("TOROW", {row({E(K::Na)}), N(2)}), E(K::Calc, "TOROW: all values were filtered out")},
      {"no values", call("TOCOL", {kEmptyArray}), E(K::Calc, "TOCOL: all values were filtered out")},
      {"array error", call("TOCOL", {E(K::Na, "m")}), E(K::Na)},
      {"scan flag error", call("TOCOL", {mixed, N(0), E(K::Num, "m")}), E(K::Num)},
  });
}

TEST(ArrayShape, Wrap) {
  const CellValue five = row({N(1), N(2), N(3), N(4), N(5)});
  expect_calls({
      {"wraprows", call("WRAPROWS", {five, N(2)}), grid({{N(1), N(2)}, {N(3), N(4)}, {N(5), E(K::Na)}})},
      {"wrapcols", call("WRAPCOLS", {five, N(2)}), grid({{N(1), N(3), N(5)}, {N(2), N(4), E(K::Na)}})},
      {"pad 0", call("WRAPROWS", {row({N(1), N(2), N(3)}), N(2), N(0)}), grid({{N(1), N(2)}, {N(3), N(0)}})},
      {"a grid read row by row", call("WRAPCOLS", {grid({{N(1), N(2)}, {N(3), N(4)}}), N(3)}),
       grid({{N(1), N(4)}, {N(2), E(K::Na)}, {N(3), E(K::Na)}})},
      {"longer than the list", call("WRAPCOLS", {row({N(1), N(2), N(3)}), N(5)}),
       col({N(1), N(2), N(3), E(K::Na), E(K::Na)})},
      {"one row of five", call("WRAPROWS", {row({N(1), N(2), N(3)}), N(5)}),
       row({N(1), N(2), N(3), E(K::Na), E(K::Na)})},
      {"0.5", call("WRAPROWS", {five, N(0.5)}), E(K::Value, "WRAPROWS: wrap_count (0) must be at least 1")},
      {"2.9 wraps after 2", call("WRAPROWS", {row({N(1), N(2), N(3)}), N(2.9)}), grid({{N(1), N(2)}, {N(3), E(K::Na)}})},
      {"an error is an element", call("WRAPROWS", {E(K::Div0, "m"), N(1)}), grid({{E(K::Div0, "m")}})},
      {"empty list", call("WRAPROWS", {kEmptyArray, N(2)}), kEmptyArray},
      // Refused before anything is allocated.
      {"a wrap length of 2^64", call("WRAPCOLS", {five, N(1e30)}),
       E(K::Calc, "WRAPCOLS: dimensions 18446744073709551615x1 too large")},
      {"rows beyond 1,048,576", call("WRAPROWS", {five, N(20000)}),
       E(K::Calc, "WRAPROWS: dimensions 1x20000 too large")},
  });
}

// Padding cannot grow a stacked result past the bound; a result no larger
// than its arguments is built whatever its size.
TEST(ArrayShape, StackingHeldToTheBoundWhenPaddingGrowsIt) {
  std::vector<CellValue> tall(1'048'576, N(1));
  const CellValue column = CellValue::single_column_array(tall);
  const CellValue wide = CellValue::single_row_array(std::vector<CellValue>(16'384, N(2)));
  EXPECT_EQ(call("HSTACK", {column, wide}), E(K::Calc, "HSTACK: dimensions 1048576x16385 too large"));
  EXPECT_EQ(call("VSTACK", {column, wide}), E(K::Calc, "VSTACK: dimensions 1048577x16384 too large"));
  const CellValue three = call("HSTACK", {column, column, column});
  ASSERT_TRUE(three.is_array());
  EXPECT_EQ(three.as_array().size(), 3u * 1'048'576);
}

}  // namespace
}  // namespace vek::functions::testing
