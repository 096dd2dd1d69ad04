#include <gtest/gtest.h>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

const CellValue kEmptyArray = CellValue::new_array({}, 0);
const CellValue kNoRows = E(K::Calc, "FILTER: no rows matched the filter criteria");

TEST(ArrayFilterSort, Filter) {
  const CellValue g3 = grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}, {N(7), N(8), N(9)}});
  expect_calls({
      {"empty data wins over the include shape", call("FILTER", {kEmptyArray, row({B(true), B(true)})}), kEmptyArray},
      {"include error wins over empty data", call("FILTER", {kEmptyArray, E(K::Na, "m")}), E(K::Na)},
      {"data error first", call("FILTER", {E(K::Div0, "m"), E(K::Na)}), E(K::Div0)},
      {"a scalar kept", call("FILTER", {N(5), B(true)}), grid({{N(5)}})},
      {"a scalar dropped", call("FILTER", {N(5), B(false)}), kNoRows},
      {"only TRUE and non-zero numbers select",
       call("FILTER", {col({N(1), N(2), N(3), N(4), N(5), N(6)}),
                       col({T("TRUE"), box(true), Empty(), E(K::Na), N(-0.5), B(true)})}),
       col({N(5), N(6)})},
      {"rows by a same-shaped array: any element",
       call("FILTER", {g3, grid({{B(false), N(0), B(true)}, {N(0), N(0), N(0)}, {N(2), B(false), B(false)}})}),
       grid({{N(1), N(2), N(3)}, {N(7), N(8), N(9)}})},
      {"columns by a row", call("FILTER", {row({N(1), N(2), N(3), N(4)}), row({B(true), N(0), N(1), B(false)})}),
       row({N(1), N(3)})},
      {"no column", call("FILTER", {row({N(1), N(2)}), row({B(false), B(false)})}),
       E(K::Calc, "FILTER: no columns matched the filter criteria")},
      {"a column by a single TRUE", call("FILTER", {col({N(1), N(2), N(3)}), B(true)}), col({N(1), N(2), N(3)})},
      {"shapes that do not fit", call("FILTER", {grid({{N(1), N(2)}, {N(3), N(4)}, {N(5), N(6)}}), B(true)}),
       E(K::Value, "FILTER: include array dimensions (1x1) do not match data array (3x2)")},
      {"2x3 by 3x1", call("FILTER", {grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}}), col({B(true), B(true), B(true)})}),
       E(K::Value, "FILTER: include array dimensions (3x1) do not match data array (2x3)")},
      {"fallback", call("FILTER", {N(5), B(false), T("none")}), T("none")},
      {"fallback error as it is", call("FILTER", {N(5), B(false), E(K::Na, "m")}), E(K::Na, "m")},
      {"fallback array as it is", call("FILTER", {N(5), B(false), row({N(1), N(2)})}), row({N(1), N(2)})},
  });
}

TEST(ArrayFilterSort, Sort) {
  const CellValue mixed = col({Empty(), B(true), E(K::Na), T("b"), N(2), T("A"), B(false), N(-1)});
  const CellValue wide = grid({{N(3), N(1), N(2)}, {T("c"), T("a"), T("b")}});
  expect_calls({
      {"a single value", call("SORT", {N(5)}), grid({{N(5)}})},
      {"an empty array", call("SORT", {kEmptyArray}), kEmptyArray},
      {"empty last", call("SORT", {col({N(3), Empty(), N(1), N(2)})}), col({N(1), N(2), N(3), Empty()})},
      {"descending, empty first", call("SORT", {col({N(3), Empty(), N(1), N(2)}), N(1), N(-1)}),
       col({Empty(), N(3), N(2), N(1)})},
      {"the order of the kinds", call("SORT", {mixed}),
       col({N(-1), N(2), T("A"), T("b"), B(false), B(true), E(K::Na), Empty()})},
      {"index 1.9 is 1", call("SORT", {grid({{N(2), N(1)}, {N(1), N(2)}}), N(1.9)}), grid({{N(1), N(2)}, {N(2), N(1)}})},
      {"second column", call("SORT", {grid({{N(2), N(1)}, {N(1), N(2)}}), N(2)}), grid({{N(2), N(1)}, {N(1), N(2)}})},
      {"index 0", call("SORT", {grid({{N(2), N(1)}}), N(0)}),
       E(K::Value, "SORT: sort_index (0) exceeds number of columns (2)")},
      {"index -3", call("SORT", {grid({{N(2), N(1)}}), N(-3)}),
       E(K::Value, "SORT: sort_index (-3) exceeds number of columns (2)")},
      {"direction 2 ascends", call("SORT", {col({N(2), N(1)}), N(1), N(2)}), col({N(1), N(2)})},
      {"direction -0.5 ascends", call("SORT", {col({N(2), N(1)}), N(1), N(-0.5)}), col({N(1), N(2)})},
      {"the text TRUE does not sort columns", call("SORT", {col({N(2), N(1)}), N(1), N(1), T("TRUE")}),
       col({N(1), N(2)})},
      {"by columns", call("SORT", {wide, N(1), N(1), B(true)}), grid({{N(1), N(2), N(3)}, {T("a"), T("b"), T("c")}})},
      {"by columns, second row descending", call("SORT", {wide, N(2), N(-1), N(1)}),
       grid({{N(3), N(2), N(1)}, {T("c"), T("b"), T("a")}})},
      {"by columns, index past the rows", call("SORT", {wide, N(3), N(1), B(true)}),
       E(K::Value, "SORT: sort_index (3) exceeds number of rows (2)")},
      {"equal keys keep their order", call("SORT", {grid({{T("b"), N(1)}, {T("B"), N(2)}, {T("a"), N(3)}})}),
       grid({{T("a"), N(3)}, {T("b"), N(1)}, {T("B"), N(2)}})},
      {"equal keys keep their order descending", call("SORT", {grid({{T("b"), N(1)}, {T("B"), N(2)}}), N(1), N(-1)}),
       grid({{T("b"), N(1)}, {T("B"), N(2)}})},
      {"unreadable index", call("SORT", {col({N(1)}), T("x")}), E(K::Value)},
      {"index error without message", call("SORT", {col({N(1)}), E(K::Na, "m")}), E(K::Na)},
      {"flag error without message", call("SORT", {col({N(1)}), N(1), N(1), E(K::Num, "m")}), E(K::Num)},
  });
}

TEST(ArrayFilterSort, SortBy) {
  const CellValue three = col({T("x"), T("y"), T("z")});
  expect_calls({
      {"by one key", call("SORTBY", {three, col({N(3), N(1), N(2)})}), col({T("y"), T("z"), T("x")})},
      {"descending", call("SORTBY", {three, col({N(3), N(1), N(2)}), N(-1)}), col({T("x"), T("z"), T("y")})},
      {"second key breaks ties", call("SORTBY", {three, col({N(1), N(1), N(0)}), N(1), col({N(1), N(2), N(3)}), N(-1)}),
       col({T("z"), T("y"), T("x")})},
      {"a text is the next key", call("SORTBY", {three, col({N(3), N(1), N(2)}), T("abc")}),
       E(K::Value, "SORTBY: by_array length (1) does not match array row count (3)")},
      {"a key of a row's length sorts a row's columns", call("SORTBY", {row({T("a"), T("b"), T("c"), T("d")}),
                                                                       row({N(4), N(3), N(2), N(1)})}),
       row({T("d"), T("c"), T("b"), T("a")})},
      {"a column key of four values also", call("SORTBY", {row({T("a"), T("b"), T("c"), T("d")}),
                                                          col({N(4), N(3), N(2), N(1)})}),
       row({T("d"), T("c"), T("b"), T("a")})},
      {"a key of one value leaves the row", call("SORTBY", {row({T("b"), T("a")}), N(1)}), row({T("b"), T("a")})},
      {"an error key is a key of one value", call("SORTBY", {three, E(K::Na)}),
       E(K::Value, "SORTBY: by_array length (1) does not match array row count (3)")},
      {"array error without message", call("SORTBY", {E(K::Ref, "m"), N(1)}), E(K::Ref)},
      {"texts equal without case keep their order", call("SORTBY", {three, col({T("B"), T("a"), T("b")}), N(-1)}),
       col({T("x"), T("z"), T("y")})},
  });
}

TEST(ArrayFilterSort, SortN) {
  const CellValue keyed = grid({{N(2), T("b")}, {N(1), T("a")}, {N(2), T("c")}, {N(3), T("d")}, {N(2), T("e")}});
  const CellValue whole = col({T("b"), T("a"), T("c"), T("A")});
  expect_calls({
      {"defaults", call("SORTN", {col({N(5), N(3), N(9)})}), grid({{N(3)}})},
      {"n 0", call("SORTN", {col({N(5), N(3), N(9)}), N(0)}), E(K::Value)},
      {"n FALSE", call("SORTN", {col({N(5), N(3), N(9)}), B(false)}), E(K::Value)},
      {"n TRUE", call("SORTN", {col({N(5), N(3), N(9)}), B(true)}), grid({{N(3)}})},
      {"n 0.5 selects nothing", call("SORTN", {col({N(5), N(3), N(9)}), N(0.5)}), E(K::Calc)},
      {"mode 4", call("SORTN", {keyed, N(2), N(4)}), E(K::Value)},
      {"four arguments", call("SORTN", {keyed, N(2), N(0), N(1)}), E(K::Value)},
      {"sort column 0", call("SORTN", {keyed, N(2), N(0), N(0), B(true)}), E(K::Value)},
      {"sort column past the columns", call("SORTN", {keyed, N(2), N(0), N(3), B(true)}), E(K::Value)},
      {"mode 0", call("SORTN", {keyed, N(2), N(0), N(1), B(true)}), grid({{N(1), T("a")}, {N(2), T("b")}})},
      {"mode 1 brings the ties", call("SORTN", {keyed, N(2), N(1), N(1), B(true)}),
       grid({{N(1), T("a")}, {N(2), T("b")}, {N(2), T("c")}, {N(2), T("e")}})},
      {"mode 2: distinct rows", call("SORTN", {whole, N(2), N(2)}), col({T("a"), T("b")})},
      {"mode 3: with their duplicates", call("SORTN", {whole, N(2), N(3)}), col({T("a"), T("A"), T("b")})},
      {"descending then ascending (missing flag)", call("SORTN", {keyed, N(3), N(0), N(1), B(false), N(2)}),
       grid({{N(3), T("d")}, {N(2), T("b")}, {N(2), T("c")}})},
      {"a one-column array as key", call("SORTN", {whole, N(1), N(0), col({N(3), N(2), N(4), N(1)}), B(true)}),
       col({T("A")})},
      {"key length", call("SORTN", {col({N(1), N(2), N(3)}), N(1), N(0), col({N(1), N(2)}), B(true)}),
       E(K::Value, "SORTN: sort key length (2) does not match range row count (3)")},
      {"a wider array as key", call("SORTN", {whole, N(1), N(0), row({N(1), N(2)}), B(true)}), E(K::Value)},
      {"a text as sort column", call("SORTN", {whole, N(1), N(0), T("1"), B(true)}), E(K::Value)},
      {"errors in argument order", call("SORTN", {whole, E(K::Na, "m"), E(K::Div0)}), E(K::Na)},
      {"flag error", call("SORTN", {whole, N(1), N(0), N(1), T("x")}), E(K::Value)},
      {"n beyond the rows", call("SORTN", {col({N(2), N(1)}), N(1e30)}), col({N(1), N(2)})},
  });
}

TEST(ArrayFilterSort, Unique) {
  const CellValue wide = grid({{N(1), N(2), N(1)}, {T("a"), T("b"), T("A")}});
  expect_calls({
      {"distinct rows", call("UNIQUE", {col({N(1), N(2), N(1), N(3), N(2)})}), col({N(1), N(2), N(3)})},
      {"exactly once", call("UNIQUE", {col({N(1), N(2), N(1), N(3), N(2)}), B(false), B(true)}), col({N(3)})},
      {"first text of a case-blind group", call("UNIQUE", {col({T("a"), T("A"), T("b")})}), col({T("a"), T("b")})},
      {"empty is 0", call("UNIQUE", {col({N(1), Empty(), N(0)})}), col({N(1), N(0)})},
      {"different error kinds", call("UNIQUE", {col({E(K::Na), E(K::Div0), E(K::Na)})}), col({E(K::Na), E(K::Div0)})},
      {"a boolean is no number", call("UNIQUE", {col({B(true), N(1)})}), col({B(true), N(1)})},
      {"TRUE and a ticked checkbox", call("UNIQUE", {col({B(true), box(true)})}), col({B(true)})},
      {"numbers equal only bit for bit", call("UNIQUE", {col({N(0.1 + 0.2), N(0.3)})}), col({N(0.1 + 0.2), N(0.3)})},
      {"by columns", call("UNIQUE", {wide, B(true)}), grid({{N(1), N(2)}, {T("a"), T("b")}})},
      {"by columns, exactly once", call("UNIQUE", {wide, N(1), N(1)}), grid({{N(2)}, {T("b")}})},
      {"none once", call("UNIQUE", {col({N(5), N(5)}), B(false), B(true)}),
       E(K::Calc, "UNIQUE: no unique rows found")},
      {"none once by columns", call("UNIQUE", {row({N(5), N(5)}), B(true), B(true)}),
       E(K::Calc, "UNIQUE: no unique columns found")},
      {"a single value", call("UNIQUE", {N(7)}), grid({{N(7)}})},
      {"a single empty value", call("UNIQUE", {Empty()}), grid({{N(0)}})},
      {"the text TRUE lists rows", call("UNIQUE", {wide, T("TRUE")}), wide},
      {"a ticked checkbox lists rows", call("UNIQUE", {wide, box(true)}), wide},
      {"whole rows compared", call("UNIQUE", {grid({{N(1), T("a")}, {N(1), T("b")}, {N(1), T("A")}})}),
       grid({{N(1), T("a")}, {N(1), T("b")}})},
      {"array error", call("UNIQUE", {E(K::Na, "m")}), E(K::Na)},
      {"flag errors in order", call("UNIQUE", {wide, E(K::Ref), E(K::Num)}), E(K::Ref)},
      {"empty array", call("UNIQUE", {kEmptyArray}), kEmptyArray},
  });
}

}  // namespace
}  // namespace vek::functions::testing
