#include "vek/parser/structured_ref.hpp"

#include <gtest/gtest.h>

#include "tree_shape.hpp"

namespace vek::parser {
namespace {

using testing::parse_shape;

TEST(StructuredRefs, InFormulas) {
  struct Case {
    const char* text;
    const char* shape;
  };
  const Case cases[] = {
      {"=Sales[Amount]", "Sales[col:Amount]"},
      {"=Sales[ Amount ]", "Sales[col:Amount]"},
      {"=Sales[Unit Price]", "Sales[col:Unit Price]"},
      {"=Sales[#headers]", "Sales[special:Headers]"},
      {"=Sales[#HEADERS]", "Sales[special:Headers]"},
      {"=Sales[#All]", "Sales[special:All]"},
      {"=Sales[#Data]", "Sales[special:Data]"},
      {"=Sales[#Totals]", "Sales[special:Totals]"},
      {"=Sales[#This Row]", "Sales[thisrow]"},
      {"=Sales[@Amount]", "Sales[thisrow|col:Amount]"},
      {"=Sales[@[Amount]]", "Sales[thisrow|col:Amount]"},
      {"=Sales[@[Unit Price]]", "Sales[thisrow|col:Unit Price]"},
      {"=Sales[@]", "Sales[thisrow]"},
      {"=Sales[[#This Row],[Amount]]", "Sales[thisrow|col:Amount]"},
      {"=Sales[[#Headers],[Jan]:[Mar]]", "Sales[special:Headers|range:Jan..Mar]"},
      {"=Sales[[Jan] : [Mar]]", "Sales[range:Jan..Mar]"},
      {"=Sales[[A],,[B]]", "Sales[col:A|col:B]"},
      {"=Sales[[@Amount]]", "Sales[thisrow|col:Amount]"},
      {"=Sales[[Price [[EUR]]]]", "Sales[col:Price [EUR]]"},
      {"=Sales[['Amount']]", "Sales[col:Amount]"},
      {"=Sales[['It''s']]", "Sales[col:It's]"},
      {"=Sales[[a]b]]", "error: Parse error at position 6: unexpected trailing input"},
      {"=SUM(Sales[Amount])*2", "(* SUM(Sales[col:Amount]) 2)"},
      {"=tbl.2024[x]", "tbl.2024[col:x]"},
      {"=Sales[#This  Row]", "error: Parse error at position 6: unexpected trailing input"},
      {"=Sales[]", "error: Parse error at position 6: unexpected trailing input"},
      {"=Sales[[A],B]", "error: Parse error at position 6: unexpected trailing input"},
      {"=1Sales[A]", "error: Parse error at position 2: unexpected trailing input"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_shape(c.text), c.shape) << c.text;
}

TEST(StructuredRefs, Failures) {
  struct Case {
    const char* text;
    const char* message;
    std::uint32_t start, end;
  };
  const Case cases[] = {
      {"  ", "empty input", 2, 2},
      {"Sales", "missing '['", 0, 5},
      {"[A]", "missing table name before '['", 0, 1},
      {"1Sales[A]", "invalid table name '1Sales'", 0, 6},
      {"My Table[A]", "invalid table name 'My Table'", 0, 8},
      {"Sales[]", "invalid bracket expression '[]'", 5, 7},
      {"Sales[ ]", "invalid bracket expression '[ ]'", 5, 8},
      {"Sales[A", "invalid bracket expression '[A'", 5, 7},
      {"Sales[#Foo]", "invalid bracket expression '[#Foo]'", 5, 11},
      {"Sales[[A],B]", "invalid bracket expression '[[A],B]'", 5, 12},
  };
  for (const auto& c : cases) {
    AstArena arena;
    auto r = parse_structured_ref(c.text, arena);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_EQ(r.error().start, c.start) << c.text;
    EXPECT_EQ(r.error().end, c.end) << c.text;
  }
  AstArena arena;
  EXPECT_EQ(parse_structured_ref("Sales", arena).error().error().text(),
            "malformed structured reference: missing '['");
}

TEST(StructuredRefs, ItemsAndColumnNames) {
  EXPECT_EQ(parse_special_item("#this row"), StructuredRefItem::ThisRow);
  EXPECT_EQ(parse_special_item("# Totals "), StructuredRefItem::Totals);
  EXPECT_EQ(parse_special_item("#ThisRow"), std::nullopt);
  EXPECT_EQ(unescape_column_name(" 'Amount' "), "Amount");
  EXPECT_EQ(unescape_column_name("Price [[EUR]]"), "Price [EUR]");
  EXPECT_EQ(unescape_column_name("a''b"), "a'b");
  EXPECT_EQ(unescape_column_name("'"), "'");
  EXPECT_EQ(unescape_column_name("a[b"), "a[b");
}

}  // namespace
}  // namespace vek::parser
