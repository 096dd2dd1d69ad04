#include "vek/functions/flatten.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vek::functions {
namespace {

using types::CellErrorKind;
using types::CellValue;

CellValue n(double x) { return CellValue::number(x); }
CellValue t(std::string_view s) { return CellValue::from_text(s); }
CellValue arr(std::vector<CellValue> data, std::size_t cols) { return CellValue::new_array(std::move(data), cols); }

TEST(FlattenValues, Cases) {
  const CellValue nested = arr({n(8), n(9)}, 2);
  const CellValue message_error = CellValue::error(CellErrorKind::Div0, "why");
  struct Case {
    const char* what;
    std::vector<CellValue> args;
    std::vector<CellValue> expected;
  };
  const Case cases[] = {
      {"scalars and a 2x2 array in order", {n(1), arr({n(2), n(3), n(4), n(5)}, 2), t("x")},
       {n(1), n(2), n(3), n(4), n(5), t("x")}},
      {"nested array kept whole", {arr({n(1), nested}, 2)}, {n(1), nested}},
      {"empty array adds nothing", {n(1), CellValue::new_array({}, 0), n(2)}, {n(1), n(2)}},
      {"only an empty array", {CellValue::new_array({}, 0)}, {}},
      {"error keeps kind and message", {arr({message_error, CellValue()}, 1)}, {message_error, CellValue()}},
      {"no arguments", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(flatten_values(c.args), c.expected) << c.what;
}

TEST(FlattenValues, SharesPayloads) {
  const CellValue text = t("shared text");
  std::vector<CellValue> out = flatten_values(std::vector<CellValue>{arr({text}, 1)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text().data(), text.text().data());
}

TEST(ValueElements, ViewsWithoutCopying) {
  const CellValue seven = n(7);
  std::span<const CellValue> one = value_elements(seven);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(&one[0], &seven);

  const CellValue grid = arr({n(1), n(2), n(3), n(4)}, 2);
  std::span<const CellValue> four = value_elements(grid);
  EXPECT_EQ(std::vector<CellValue>(four.begin(), four.end()), (std::vector<CellValue>{n(1), n(2), n(3), n(4)}));
  EXPECT_EQ(four.data(), grid.as_array().data().data());

  EXPECT_TRUE(value_elements(CellValue::new_array({}, 0)).empty());
  EXPECT_EQ(value_elements(CellValue()).size(), 1u);
}

}  // namespace
}  // namespace vek::functions
