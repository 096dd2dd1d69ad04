#include "vek/types/array_access.hpp"

#include <gtest/gtest.h>

#include "vek/types/panic.hpp"

namespace vek::types {
namespace {

CellValue N(double x) { return CellValue::number(x); }
CellValue T(std::string_view s) { return CellValue::from_text(s); }
CellValue ref() { return CellValue::error(CellErrorKind::Ref); }
CellValue ref(std::string_view message) { return CellValue::error(CellErrorKind::Ref, message); }
CellValue row(std::vector<CellValue> v) { return CellValue::single_row_array(std::move(v)); }
CellValue col(std::vector<CellValue> v) { return CellValue::single_column_array(std::move(v)); }
CellValue grid(std::vector<std::vector<CellValue>> rows) { return CellValue::array_from_rows(std::move(rows)); }

// The same variant and payload, error messages included.
void expect_same(const CellValue& got, const CellValue& want, const char* name) {
  EXPECT_EQ(got, want) << name << ": got " << got << ", want " << want;
  if (got.is_error() && want.is_error()) {
    EXPECT_EQ(got.error_message(), want.error_message()) << name;
  }
}

TEST(LiftToArray, Cases) {
  const auto five = lift_to_array(N(5));
  ASSERT_TRUE(five.has_value());
  expect_same(*five, grid({{N(5)}}), "scalar");

  const CellValue array = grid({{N(1), N(2)}});
  const auto same = lift_to_array(array);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(&same->as_array(), &array.as_array()) << "an array is handed back, not copied";

  const auto err = lift_to_array(CellValue::error(CellErrorKind::Na, "detail"));
  ASSERT_FALSE(err.has_value());
  EXPECT_EQ(err.error(), CellErrorKind::Na);
}

TEST(RowAt, Cases) {
  const CellValue one_row = row({N(10), N(20), N(30)});
  const CellValue three_by_one = col({N(1), N(2), N(3)});
  const CellValue three_by_two = grid({{N(1), N(2)}, {N(3), N(4)}, {N(5), N(6)}});
  struct Case {
    const char* name;
    CellValue value;
    std::size_t i;
    CellValue want;
  };
  const std::vector<Case> cases = {
      {"scalar at 0", N(7), 0, N(7)},
      {"scalar at 1", N(7), 1, ref("return value index (1) out of range for scalar value")},
      {"single row along columns", one_row, 2, N(30)},
      {"single row past the end", one_row, 3, ref("return array column index (3) out of range (3)")},
      {"one column gives a scalar", three_by_one, 1, N(2)},
      {"two columns give a row", three_by_two, 1, row({N(3), N(4)})},
      {"rows past the end", three_by_two, 3, ref("return array row index (3) out of range (3)")},
      {"empty array", CellValue::new_array({}, 0), 0, ref("return array row index (0) out of range (0)")},
      {"zero-row column", col({}), 0, ref("return array row index (0) out of range (0)")},
  };
  for (const Case& c : cases) expect_same(row_at(c.value, c.i), c.want, c.name);
}

TEST(IndexArray, Cases) {
  const CellValue one_row = row({N(10), N(20), N(30)});
  const CellValue two_by_three = grid({{N(1), N(2), N(3)}, {N(4), N(5), N(6)}});
  const CellValue three_by_one = col({N(1), N(2), N(3)});
  const CellValue empty = CellValue::new_array({}, 0);
  struct Case {
    const char* name;
    CellValue array;
    std::size_t row, col;
    bool col_given;
    CellValue want;
  };
  const std::vector<Case> cases = {
      {"one row, item 2", one_row, 2, 0, false, N(20)},
      {"one row, item 0 is the row", one_row, 0, 0, false, one_row},
      {"one row, item past the end", one_row, 4, 0, false, ref()},
      {"one row, row 2 given a column", one_row, 2, 1, true, ref()},
      {"column, item 2", three_by_one, 2, 0, false, N(2)},
      {"column, item 0 is the column", three_by_one, 0, 0, false, three_by_one},
      {"column, item past the end", three_by_one, 4, 0, false, ref()},
      {"grid, row 2", two_by_three, 2, 0, false, row({N(4), N(5), N(6)})},
      {"grid, row 0 is a copy", two_by_three, 0, 0, false, two_by_three},
      {"grid, row past the end", two_by_three, 3, 0, false, ref()},
      {"empty, row 1", empty, 1, 0, false, ref()},
      {"element", two_by_three, 2, 3, true, N(6)},
      {"element past the columns", two_by_three, 1, 4, true, ref()},
      {"whole row", two_by_three, 1, 0, true, row({N(1), N(2), N(3)})},
      {"row past the end with col 0", two_by_three, 3, 0, true, ref()},
      {"whole column", two_by_three, 0, 2, true, col({N(2), N(5)})},
      {"column past the end keeps the rows", two_by_three, 0, 5, true, col({ref(), ref()})},
      {"column of an empty array", empty, 0, 1, true, col({})},
      {"everything", two_by_three, 0, 0, true, two_by_three},
  };
  for (const Case& c : cases) expect_same(index_array(c.array.as_array(), c.row, c.col, c.col_given), c.want, c.name);
}

TEST(ColumnValues, RangeOfRows) {
  const CellValue g = grid({{N(1), T("a")}, {N(2), T("b")}, {N(3), T("c")}});
  EXPECT_EQ(column_values(g.as_array(), 1, 0, 3), (std::vector<CellValue>{T("a"), T("b"), T("c")}));
  EXPECT_EQ(column_values(g.as_array(), 0, 1, 3), (std::vector<CellValue>{N(2), N(3)}));
  EXPECT_TRUE(column_values(g.as_array(), 0, 2, 1).empty());
  EXPECT_THROW(column_values(g.as_array(), 1, 0, 4), Panic);
}

TEST(FilteredValues, KeepsFlaggedValues) {
  const std::vector<CellValue> values = {N(1), N(2), N(3)};
  const auto collect = [](FilteredValues it) {
    std::vector<CellValue> out;
    while (auto v = it.next()) out.push_back(*v);
    return out;
  };
  const bool some[] = {true, false, true};
  EXPECT_EQ(collect(filtered_values(values, some)), (std::vector<CellValue>{N(1), N(3)}));
  const bool none[] = {false, false, false};
  EXPECT_TRUE(collect(filtered_values(values, none)).empty());
  const bool shorter[] = {false, true};
  EXPECT_EQ(collect(filtered_values(values, shorter)), (std::vector<CellValue>{N(2)}));

  // Resumable: a second call continues after the first kept value and the end stays the end.
  FilteredValues it = filtered_values(values, some);
  EXPECT_EQ(it.next(), N(1));
  EXPECT_EQ(it.next(), N(3));
  EXPECT_EQ(it.next(), std::nullopt);
  EXPECT_EQ(it.next(), std::nullopt);
}

}  // namespace
}  // namespace vek::types
