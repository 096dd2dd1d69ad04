#include "vek/types/cell_value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "vek/types/enum_names.hpp"
#include "vek/types/panic.hpp"

namespace vek::types {
namespace {

CellValue num(double x) { return CellValue::number(x); }
CellValue txt(std::string_view s) { return CellValue::from_text(s); }

std::vector<CellValue> nums(std::initializer_list<double> xs) {
  std::vector<CellValue> out;
  for (double x : xs) out.push_back(num(x));
  return out;
}

template <class F>
std::string panic_message(F f) {
  try {
    f();
  } catch (const vek::Panic& p) {
    return p.message();
  }
  return "<no panic>";
}

TEST(CellValue, MovesAreNoexceptAndLeaveNull) {
  static_assert(std::is_nothrow_move_constructible_v<CellValue>);
  static_assert(std::is_nothrow_move_assignable_v<CellValue>);
  CellValue a = txt("hello");
  CellValue b = std::move(a);
  EXPECT_TRUE(a.is_null());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(b.text(), "hello");
  b = std::move(b);
  EXPECT_EQ(b.text(), "hello");
}

TEST(CellValue, CopiesShareHeapPayloads) {
  CellValue a = txt("shared text");
  CellValue b = a;
  EXPECT_EQ(a.text().data(), b.text().data());
  CellValue arr = CellValue::single_row_array(nums({1, 2}));
  CellValue arr2 = arr;
  EXPECT_EQ(&arr.as_array(), &arr2.as_array());
  a = arr;  // text released, array shared three times
  EXPECT_EQ(&a.as_array(), &arr.as_array());
  a = a;
  EXPECT_EQ(b.text(), "shared text");
  SharedText st = b.shared_text();
  b = CellValue();
  EXPECT_EQ(st.view(), "shared text");
  EXPECT_EQ(CellValue::from_shared_text(st).text(), "shared text");
}

TEST(CellValue, VariantsAndAccessors) {
  EXPECT_EQ(num(2.5).as_number(), 2.5);
  EXPECT_TRUE(CellValue::boolean(true).as_boolean());
  EXPECT_FALSE(CellValue::boolean(false).as_boolean());
  EXPECT_EQ(txt("").text(), "");
  EXPECT_TRUE(CellValue().is_null());

  CellValue bare = CellValue::error(CellErrorKind::Na);
  EXPECT_EQ(bare.error_kind(), CellErrorKind::Na);
  EXPECT_FALSE(bare.error_message().has_value());
  CellValue empty_msg = CellValue::error(CellErrorKind::Value, std::string_view());
  ASSERT_TRUE(empty_msg.error_message().has_value());  // an empty message is still a message
  EXPECT_EQ(*empty_msg.error_message(), "");
  EXPECT_NE(bare, CellValue::error(CellErrorKind::Na, std::string_view()));
  CellValue msg = CellValue::error(CellErrorKind::Num, "bad arg");
  EXPECT_EQ(*msg.error_message(), "bad arg");
  EXPECT_EQ(*msg.shared_error_message(), "bad arg");

  CellValue ctl = CellValue::control({CellControlType::Checkbox, false, true});
  EXPECT_EQ(ctl.as_control(), (CellControl{CellControlType::Checkbox, false, true}));

  CellImage image{SharedText("img://1"), SharedText("alt"), CellImageSizing::Custom, 10, std::nullopt};
  CellValue img = CellValue::image(image);
  EXPECT_EQ(img.as_image(), image);
  EXPECT_EQ(img.kind(), CellValue::Kind::Image);

  EXPECT_EQ(panic_message([] { (void)num(1).text(); }), "CellValue: expected Text, found Number");
}

TEST(CellArray, ShapeChecks) {
  struct Case {
    const char* name;
    std::size_t len;
    std::size_t cols;
    std::string panic;  // empty: accepted
  };
  const Case cases[] = {
      {"empty", 0, 0, ""},
      {"zero cols with data", 3, 0, "CellArray::new: invalid shape: ZeroCols"},
      {"length not a multiple", 5, 2, "CellArray::new: invalid shape: ShapeMismatch { data_len: 5, cols: 2 }"},
      {"cols without data", 0, 3, ""},
      {"two by three", 6, 3, ""},
  };
  for (const Case& c : cases) {
    std::vector<CellValue> data(c.len, num(1));
    std::string got = panic_message([&] {
      CellArray a(data, c.cols);
      EXPECT_EQ(a.cols(), c.cols) << c.name;
      EXPECT_EQ(a.size(), c.len) << c.name;
      EXPECT_EQ(a.rows(), c.cols == 0 ? 0 : c.len / c.cols) << c.name;
    });
    EXPECT_EQ(got, c.panic.empty() ? "<no panic>" : c.panic) << c.name;
  }
}

TEST(CellArray, FromRows) {
  using Rows = std::vector<std::vector<CellValue>>;
  EXPECT_EQ(CellArray::from_rows(Rows{}).cols(), 0u);
  EXPECT_EQ(CellArray::from_rows(Rows{{}, {}, {}}).cols(), 0u);
  // Only the total length is checked: 2 + 1 + 1 values, 2 columns.
  CellArray a = CellArray::from_rows(Rows{nums({1, 2}), nums({3}), nums({4})});
  EXPECT_EQ(a.rows(), 2u);
  EXPECT_EQ(a.cols(), 2u);
  EXPECT_EQ(a.row(1)[0], num(3));
  EXPECT_EQ(panic_message([] { CellArray::from_rows(Rows{nums({1, 2}), nums({3})}); }),
            "CellArray::from_rows: invalid shape: ShapeMismatch { data_len: 3, cols: 2 }");
  EXPECT_EQ(panic_message([] { CellValue::array_from_rows(Rows{nums({1, 2}), nums({3})}); }),
            "CellArray::new: invalid shape: ShapeMismatch { data_len: 3, cols: 2 }");
  CellValue v = CellValue::array_from_rows(Rows{{}, {}});
  EXPECT_EQ(v.as_array().cols(), 0u);
  // First row empty, data elsewhere: cols 0 with data is rejected.
  EXPECT_EQ(panic_message([] { CellArray::from_rows(Rows{{}, nums({1})}); }),
            "CellArray::from_rows: invalid shape: ZeroCols");
}

TEST(CellArray, SingleRowAndColumn) {
  CellValue row = CellValue::single_row_array({});
  EXPECT_EQ(row.as_array().cols(), 0u);
  CellValue col = CellValue::single_column_array({});
  EXPECT_EQ(col.as_array().cols(), 1u);
  EXPECT_EQ(col.as_array().rows(), 0u);
  CellValue r3 = CellValue::single_row_array(nums({1, 2, 3}));
  EXPECT_EQ(r3.as_array().rows(), 1u);
  EXPECT_EQ(r3.as_array().cols(), 3u);
  CellValue c3 = CellValue::single_column_array(nums({1, 2, 3}));
  EXPECT_EQ(c3.as_array().rows(), 3u);
  EXPECT_EQ(c3.as_array().cols(), 1u);
}

TEST(CellArray, RowsColumnsAndTheirBounds) {
  CellArray a(nums({1, 2, 3, 4, 5, 6}), 3);
  EXPECT_EQ(std::vector<CellValue>(a.row(1).begin(), a.row(1).end()), nums({4, 5, 6}));
  std::vector<CellValue> col;
  for (const CellValue& v : a.col_iter(2)) col.push_back(v);
  EXPECT_EQ(col, nums({3, 6}));
  EXPECT_EQ(panic_message([&] { a.row(2); }), "CellArray::row(2) but only 2 rows");
  EXPECT_EQ(panic_message([&] { a.col_iter(3); }), "CellArray::col_iter(3) but only 3 cols");
  CellArray empty;
  EXPECT_EQ(panic_message([&] { empty.row(0); }), "CellArray::row(0) but only 0 rows");
}

TEST(CellErrorKind, DisplayNamesAndLiterals) {
  struct Case {
    CellErrorKind kind;
    const char* display;
    const char* name;
  };
  const Case cases[] = {
      {CellErrorKind::Div0, "#DIV/0!", "Div0"},   {CellErrorKind::Na, "#N/A", "Na"},
      {CellErrorKind::Name, "#NAME?", "Name"},    {CellErrorKind::Null, "#NULL!", "Null"},
      {CellErrorKind::Num, "#NUM!", "Num"},       {CellErrorKind::Ref, "#REF!", "Ref"},
      {CellErrorKind::Value, "#VALUE!", "Value"}, {CellErrorKind::Spill, "#SPILL!", "Spill"},
      {CellErrorKind::Calc, "#CALC!", "Calc"},    {CellErrorKind::GettingData, "#GETTING_DATA", "GettingData"},
      {CellErrorKind::Circ, "#REF!", "Circ"},
  };
  int code = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.kind), code++);
    EXPECT_EQ(error_display_text(c.kind), c.display);
    EXPECT_EQ(name_of(c.kind), c.name);
    EXPECT_EQ(from_name<CellErrorKind>(c.name), c.kind);
    auto parsed = parse_error_literal(c.display);
    ASSERT_TRUE(parsed.has_value()) << c.display;
    // The display of Circ reads back as Ref.
    EXPECT_EQ(*parsed, c.kind == CellErrorKind::Circ ? CellErrorKind::Ref : c.kind);
  }
}

TEST(CellErrorKind, LiteralsIgnoreAsciiCaseOnly) {
  struct Case {
    const char* text;
    std::optional<CellErrorKind> kind;
  };
  const Case cases[] = {
      {"#n/a", CellErrorKind::Na},
      {"#Div/0!", CellErrorKind::Div0},
      {"#getting_data", CellErrorKind::GettingData},
      {"#value!", CellErrorKind::Value},
      {"#Spill!", CellErrorKind::Spill},
      {"#calc!", CellErrorKind::Calc},
      {"#null!", CellErrorKind::Null},
      {"#name?", CellErrorKind::Name},
      {"#num!", CellErrorKind::Num},
      {" #N/A", std::nullopt},
      {"#N/A ", std::nullopt},
      {"#N/A!", std::nullopt},
      {"#CIRC!", std::nullopt},
      {"", std::nullopt},
      {"N/A", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_kind_from_literal(c.text), c.kind) << c.text;
    auto parsed = parse_error_literal(c.text);
    if (c.kind) {
      EXPECT_EQ(parsed, *c.kind) << c.text;
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_EQ(parsed.error(), c.text);
    }
  }
}

TEST(ValuesEqualIgnoreCase, Table) {
  auto arr = [](std::size_t cols) { return CellValue::new_array(nums({1, 2, 3, 4}), cols); };
  auto img = [](const char* alt, std::optional<std::uint32_t> h) {
    return CellValue::image(CellImage{SharedText("src"), alt ? std::optional(SharedText(alt)) : std::nullopt,
                                      CellImageSizing::Fit, h, std::nullopt});
  };
  struct Case {
    const char* name;
    CellValue a;
    CellValue b;
    bool equal;
  };
  const Case cases[] = {
      {"ascii case", txt("ABC"), txt("abc"), true},
      {"prefix", txt("abc"), txt("abcd"), false},
      {"accented upper and lower", txt("ÉCOLE ÀÖ"), txt("école àö"), true},
      {"greek", txt("ΣΟΦΙΑ"), txt("σοφια"), true},
      {"dotted capital I lowers to two chars", txt("\xC4\xB0"), txt("i\xCC\x87"), true},
      {"dotted capital I is not plain i", txt("\xC4\xB0"), txt("i"), false},
      {"ascii vs non-ascii", txt("e"), txt("é"), false},
      {"empty texts", txt(""), txt(""), true},
      {"zero and minus zero", num(0.0), num(-0.0), true},
      {"numbers differ", num(1), num(1.0000001), false},
      {"true vs 1", CellValue::boolean(true), num(1), false},
      {"booleans", CellValue::boolean(false), CellValue::boolean(false), true},
      {"errors ignore messages", CellValue::error(CellErrorKind::Div0, "x"), CellValue::error(CellErrorKind::Div0, "y"),
       true},
      {"different error kinds", CellValue::error(CellErrorKind::Na), CellValue::error(CellErrorKind::Ref), false},
      {"circ is not ref", CellValue::error(CellErrorKind::Circ), CellValue::error(CellErrorKind::Ref), false},
      {"nulls", CellValue(), CellValue(), true},
      {"null vs empty text", CellValue(), txt(""), false},
      {"arrays 1x4 vs 2x2", arr(4), arr(2), false},
      {"arrays equal", arr(2), arr(2), true},
      {"arrays with text case", CellValue::single_row_array({txt("A")}), CellValue::single_row_array({txt("a")}), true},
      {"control vs boolean", CellValue::control({CellControlType::Checkbox, true, true}), CellValue::boolean(true),
       false},
      {"controls", CellValue::control({CellControlType::Checkbox, true, false}),
       CellValue::control({CellControlType::Checkbox, true, false}), true},
      {"controls value differs", CellValue::control({CellControlType::Checkbox, true, false}),
       CellValue::control({CellControlType::Checkbox, true, true}), false},
      {"images equal", img("a", 3), img("a", 3), true},
      {"image alt text is exact", img("a", 3), img("A", 3), false},
      {"image alt text absent vs present", img(nullptr, 3), img("", 3), false},
      {"image height", img("a", 3), img("a", std::nullopt), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(values_equal_ignore_case(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(values_equal_ignore_case(c.b, c.a), c.equal) << c.name << " (swapped)";
  }
}

TEST(CellValue, DebugRendering) {
  struct Case {
    CellValue value;
    const char* debug;
  };
  const Case cases[] = {
      {num(1), "Number(1.0)"},
      {num(-2.5), "Number(-2.5)"},
      {num(1e20), "Number(1e20)"},
      {num(1.5e-7), "Number(1.5e-7)"},
      {txt("a\"b\\"), "Text(\"a\\\"b\\\\\")"},
      {CellValue::boolean(true), "Boolean(true)"},
      {CellValue(), "Null"},
      {CellValue::error(CellErrorKind::Na), "Error(Na, None)"},
      {CellValue::error(CellErrorKind::Div0, "oops"), "Error(Div0, Some(\"oops\"))"},
      {CellValue::new_array(nums({1, 2}), 2), "Array(CellArray { data: [Number(1.0), Number(2.0)], cols: 2 })"},
      {CellValue::control({CellControlType::Checkbox, true, false}),
       "Control(CellControl { control_type: Checkbox, checked: true, value: false })"},
      {CellValue::image(CellImage{SharedText("s"), std::nullopt, CellImageSizing::Original, 4, std::nullopt}),
       "Image(CellImage { source: \"s\", alt_text: None, sizing: Original, height: Some(4), width: None })"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_string(c.value), c.debug);
}

}  // namespace
}  // namespace vek::types
