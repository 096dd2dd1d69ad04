// SUBTOTAL, AGGREGATE and SUMPRODUCT over a small workbook.
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace vek::engine::testing {
namespace {

using types::CellErrorKind;

// A1:A5 = 1, 2, =SUBTOTAL(9,A1:A2) (value 3), 4, 5; row 2 hidden.
// B1:B3 = 1, #DIV/0!, 3. C1:C3 = 4, 5, 6; D1:D3 = 1, "a", 3; E1:E3 = "x",
// "y", "x"; F1 = "2". Sheet2: A1 = 1, B2 = 2.
struct Book {
  MemoryWorkbook wb;
  SheetId s1;
  Book() {
    s1 = wb.add_sheet("Sheet1");
    const SheetId s2 = wb.add_sheet("Sheet2");
    wb.set(s2, "A1", CellValue::number(1));
    wb.set(s2, "B2", CellValue::number(2));
    wb.set("A1", 1);
    wb.set("A2", 2);
    wb.set("A3", 3);
    wb.set("A4", 4);
    wb.set("A5", 5);
    wb.set("B1", 1);
    wb.set("B2", CellValue::error(CellErrorKind::Div0, "boom"));
    wb.set("B3", 3);
    wb.set("C1", 4);
    wb.set("C2", 5);
    wb.set("C3", 6);
    wb.set("D1", 1);
    wb.set("D2", CellValue::from_text("a"));
    wb.set("D3", 3);
    wb.set("E1", CellValue::from_text("x"));
    wb.set("E2", CellValue::from_text("y"));
    wb.set("E3", CellValue::from_text("x"));
    wb.set("F1", CellValue::from_text("2"));
    Mirror& m = wb.mutable_mirror();
    types::IdentityFormula f;
    f.template_text = "SUBTOTAL(9,A1:A2)";
    f.is_aggregate = true;
    m.set_cell_formula_record(MemoryWorkbook::cell_id(s1, MemoryWorkbook::address("A3")), f);
    const std::uint32_t hidden[] = {1};
    m.set_hidden_rows(s1, hidden);
    wb.at(s1, "H1");
  }
};

struct Case {
  const char* formula;
  const char* want;
};

TEST(RangeAggregates, SubtotalAggregateAndSumproduct) {
  Book b;
  const Case cases[] = {
      // Nested subtotals and hidden rows.
      {"=SUBTOTAL(9,A1:A5)", "12"},
      {"=SUBTOTAL(2,A1:A5)", "4"},
      {"=SUBTOTAL(109,A1:A5)", "10"},
      {"=SUBTOTAL(109,A2)", "0"},
      {"=SUBTOTAL(9,A2)", "2"},
      {"=SUBTOTAL(109,OFFSET(A1,0,0,5,1))", "15"},
      {"=SUBTOTAL(109,(A1:A5))", "15"},
      {"=SUBTOTAL(109,Sheet1!A1:A5)", "10"},
      {"=SUBTOTAL(9.9,A1:A2)", "3"},
      {"=SUBTOTAL(\"9\",A1:A2)", "3"},
      {"=SUBTOTAL(TRUE,A1:A2)", "1.5"},
      {"=SUBTOTAL(0,A1)", "#VALUE!"},
      {"=SUBTOTAL(12,A1)", "#VALUE!"},
      {"=SUBTOTAL(112,A1)", "#VALUE!"},
      {"=SUBTOTAL(9)", "#VALUE!"},
      {"=SUBTOTAL(#N/A,A1)", "#N/A"},
      {"=SUBTOTAL({9},A1)", "#VALUE!"},
      {"=SUBTOTAL(9,A1:A2,5,TRUE)", "8"},
      {"=SUBTOTAL(3,A1:A2,TRUE)", "3"},
      {"=SUBTOTAL(2,B1:B3)", "2"},
      {"=SUBTOTAL(3,Z99)", "0"},
      {"=SUBTOTAL(1,Z99)", "#DIV/0!"},
      // A whole-sheet reference answers from the used part alone.
      {"=SUBTOTAL(9,Sheet2!A:XFD)", "3"},
      {"=SUBTOTAL(9,A:XFD)", "#DIV/0!"},
      {"=SUBTOTAL(3,A:XFD)", "17"},
      // AGGREGATE, options 0 to 7.
      {"=AGGREGATE(9,0,A1:A5)", "15"},
      {"=AGGREGATE(9,1,A1:A5)", "10"},
      {"=AGGREGATE(9,2,B1:B3)", "4"},
      {"=AGGREGATE(9,3,A1:A5)", "10"},
      {"=AGGREGATE(9,4,A1:A5)", "12"},
      {"=AGGREGATE(9,5,A1:A5)", "10"},
      {"=AGGREGATE(9,6,B1:B3)", "4"},
      {"=AGGREGATE(9,7,B1:B3)", "4"},
      {"=AGGREGATE(9,8,A1:A5)", "12"},
      {"=AGGREGATE(9,4,B1:B3)", "#DIV/0!"},
      {"=AGGREGATE(2,4,B1:B3)", "#DIV/0!"},
      {"=AGGREGATE(14,6,A1:A5,2)", "4"},
      {"=AGGREGATE(14,6,A1:A5)", "#VALUE!"},
      {"=AGGREGATE(14,6,A1:A2,C1:C2,1)", "5"},
      {"=AGGREGATE(20,0,A1)", "#VALUE!"},
      {"=AGGREGATE(9,0)", "#VALUE!"},
      {"=AGGREGATE(12,0,C1:C3,A4)", "4.5"},
      {"=AGGREGATE(13,0,{1,2,2,1})", "2"},
      {"=AGGREGATE(13,0,{1,2,3})", "#N/A"},
      {"=AGGREGATE(16,0,{1,2,3,4},0.5)", "2.5"},
      {"=AGGREGATE(17,0,{1,2,3,4},4.9)", "4"},
      {"=AGGREGATE(17,0,{1,2,3,4},5)", "#NUM!"},
      {"=AGGREGATE(18,0,{1,2,3,4},0.1)", "#NUM!"},
      {"=AGGREGATE(19,0,{1,2,3,4},1)", "1.25"},
      {"=AGGREGATE(7,0,{1,2,3,4})", "1.29099444873581"},
      {"=AGGREGATE(11,0,{1,2,3,4})", "1.25"},
      {"=AGGREGATE(9,0,{1E308,1E308})", "#NUM!"},
      // SUMPRODUCT.
      {"=SUMPRODUCT(A1:A3,C1:C3)", "32"},
      {"=SUMPRODUCT(A1:A3,C1:C2)", "#VALUE!"},
      {"=SUMPRODUCT({1;2},{10,20})", "90"},
      {"=SUMPRODUCT(A1:A3,2)", "12"},
      {"=SUMPRODUCT({1,\"a\",3})", "4"},
      {"=SUMPRODUCT((A1:A3)*(D1:D3))", "#VALUE!"},
      {"=SUMPRODUCT((A1:A1)*(F1:F1))", "2"},
      {"=SUMPRODUCT(A1:A3>1)", "2"},
      {"=SUMPRODUCT((E1:E3=\"x\")*(C1:C3))", "10"},
      {"=SUMPRODUCT(((E1:E3=\"x\"))*((C1:C3)))", "10"},
      {"=SUMPRODUCT(IF(A1:A3>1,C1:C3))", "11"},
      {"=SUMPRODUCT(IF(A1:A3>1,1,-1))", "1"},
      {"=SUMPRODUCT(IF(TRUE,A1:A3))", "1"},
      {"=SUMPRODUCT(IF(A1:A3>1,5))", "10"},
      {"=SUMPRODUCT(IF(A1:A3>1,B1:B3))", "#DIV/0!"},
      {"=SUMPRODUCT(IF(A1:A3<>2,B1:B3))", "4"},
      {"=SUMPRODUCT(B1:B3)", "#DIV/0!"},
      {"=SUMPRODUCT()", "#VALUE!"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(b.wb.eval(c.formula)), c.want) << c.formula;
}

}  // namespace
}  // namespace vek::engine::testing
