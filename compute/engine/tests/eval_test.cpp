// Formulas evaluated over a small in-memory workbook, with the values and
// error kinds they must give.
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "vek/engine/eval_operators.hpp"

namespace vek::engine::testing {
namespace {

using types::CellErrorKind;

struct Case {
  const char* formula;
  const char* expected;
};

// Sheet1: A1:A3 = 1, 2, 3; B1 = 10, B2 = "abc", B3 = TRUE; C1 = "3",
// C2 = #DIV/0! (with a message), C3 = ""; D1:D3 = 5, 6, 7.
// Grid: A1 = 1, B1 = 2, A2 = 3, B2 = 4, C3 = 5. Sheet2!A1 = 100, Sheet3!A1 = 300.
class Workbook {
 public:
  Workbook() {
    s1 = wb.add_sheet("Sheet1");
    grid = wb.add_sheet("Grid");
    s2 = wb.add_sheet("Sheet2");
    s3 = wb.add_sheet("Sheet3");
    wb.set("A1", 1);
    wb.set("A2", 2);
    wb.set("A3", 3);
    wb.set("B1", 10);
    wb.set("B2", CellValue::from_text("abc"));
    wb.set("B3", CellValue::boolean(true));
    wb.set("C1", CellValue::from_text("3"));
    wb.set("C2", CellValue::error(CellErrorKind::Div0, "boom"));
    wb.set("C3", CellValue::from_text(""));
    wb.set("D1", 5);
    wb.set("D2", 6);
    wb.set("D3", 7);
    wb.set(grid, "A1", CellValue::number(1));
    wb.set(grid, "B1", CellValue::number(2));
    wb.set(grid, "A2", CellValue::number(3));
    wb.set(grid, "B2", CellValue::number(4));
    wb.set(grid, "C3", CellValue::number(5));
    wb.set(s2, "A1", CellValue::number(100));
    wb.set(s3, "A1", CellValue::number(300));
    wb.at(s1, "F5");
  }
  MemoryWorkbook wb;
  SheetId s1, grid, s2, s3;
};

void run_cases(const MemoryWorkbook& wb, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(show(wb.eval(c.formula)), c.expected) << c.formula;
}

TEST(Evaluator, OperatorsAndCoercions) {
  Workbook w;
  run_cases(w.wb, {
                      {"=1+2*3", "7"},
                      {"=(1+2)*3", "9"},
                      {"=10-2-3", "5"},
                      {"=\"3\"+4", "7"},
                      {"=\" 3 \"*2", "6"},
                      {"=\"\"+1", "#VALUE!"},
                      {"=\"abc\"+1", "#VALUE!"},
                      {"=\"1\"+1", "2"},
                      {"=TRUE+1", "2"},
                      {"=TRUE+TRUE", "2"},
                      {"=Z99+5", "5"},
                      {"=\"2024-01-15\"+0", "45306"},
                      {"=\"a\"&1", "\"a1\""},
                      {"=\"a\"&1.5", "\"a1.5\""},
                      {"=TRUE&\"\"", "\"TRUE\""},
                      {"=1&#REF!", "#REF!"},
                      {"=1=\"1\"", "FALSE"},
                      {"=\"abc\"=\"ABC\"", "TRUE"},
                      {"=Z99=0", "TRUE"},
                      {"=Z99=\"\"", "TRUE"},
                      {"=1<\"a\"", "TRUE"},
                      {"=\"z\"<TRUE", "TRUE"},
                      {"=1=#N/A", "#N/A"},
                      {"=0.1+0.2-0.3", "0"},
                      {"=0.1+0.2=0.3", "TRUE"},
                      {"=1E20-1E20", "0"},
                      {"=-0*1", "0"},
                      {"=1/0", "#DIV/0!"},
                      {"=0/0", "#DIV/0!"},
                      {"=0^0", "#NUM!"},
                      {"=0^-1", "#DIV/0!"},
                      {"=(-8)^(1/3)", "-2"},
                      {"=(-8)^0.5", "#NUM!"},
                      {"=(-1)^1E15", "1"},
                      {"=10^400", "#NUM!"},
                      {"=2^-1E20", "0"},
                      {"=1E308*10", "#NUM!"},
                      {"=#N/A+#DIV/0!", "#N/A"},
                      {"=\"abc\"+#DIV/0!", "#VALUE!"},
                      {"=1+C2", "#DIV/0!"},
                      {"=-\"3\"", "-3"},
                      {"=+\"abc\"", "\"abc\""},
                      {"=+TRUE", "1"},
                      {"=50%", "0.5"},
                      {"=-{1,2}", "{-1,-2}"},
                      {"={1,2,3}+10", "{11,12,13}"},
                      {"={1;2}+{10,20}", "{11,21;12,22}"},
                      {"={1,2}+{1,2,3}", "#VALUE!"},
                      {"={1,2}={1,3}", "{TRUE,FALSE}"},
                      {"=@{7,8;9,10}", "7"},
                  });
}

// A chain of & builds its text in one buffer; the results are those of the
// operator applied link by link, and texts past the concatenation limit are
// #VALUE!.
TEST(Evaluator, ConcatenationChains) {
  Workbook w;
  run_cases(w.wb, {
                      {"=\"a\"&1&TRUE&Z99&A2", "\"a1TRUE2\""},
                      {"=\"a\"&1/0&#N/A", "#DIV/0!"},
                      {"=#N/A&\"a\"&1/0", "#N/A"},
                      {"=\"a\"&C2&\"b\"", "#DIV/0!"},
                      {"=\"a\"&{1,2}&\"b\"", "{\"a1b\",\"a2b\"}"},
                      {"={1;2}&\"a\"&\"b\"", "{\"1ab\";\"2ab\"}"},
                      {"=\"a\"&\"b\"=\"AB\"", "TRUE"},
                      {"=\"a\"&\"b\"&\"c\"=\"ab\"&\"c\"", "TRUE"},
                      {"=(\"a\"&\"b\")&\"c\"", "\"abc\""},
                  });
  std::string formula = "=\"ab\"";
  for (int i = 1; i < 20'000; ++i) formula += "&\"ab\"";
  auto joined = w.wb.eval(formula);
  ASSERT_TRUE(joined && joined->is_text());
  std::string expected;
  for (int i = 0; i < 20'000; ++i) expected += "ab";
  EXPECT_EQ(joined->text(), expected);

  w.wb.set("H1", CellValue::from_text(std::string(kMaxConcatenationBytes / 3 + 1, 'x')));
  auto two = w.wb.eval("=H1&H1");
  ASSERT_TRUE(two && two->is_text());
  EXPECT_EQ(two->text().size(), 2 * (kMaxConcatenationBytes / 3 + 1));
  EXPECT_EQ(show(w.wb.eval("=H1&H1&H1")), "#VALUE!");
  EXPECT_EQ(show(w.wb.eval("=H1&H1&H1&\"a\"")), "#VALUE!");
  EXPECT_EQ(show(w.wb.eval("={\"a\"}&H1&H1&H1")), "{#VALUE!}");
}

TEST(Evaluator, OperatorAliasesAndDispatch) {
  Workbook w;
  run_cases(w.wb, {
                      {"=MINUS(5,3)", "2"},
                      {"=EQ(A1,A1)", "TRUE"},
                      {"=MINUS(5)", "#VALUE!"},
                      {"=ADD(1,2,3)", "#VALUE!"},
                      {"=UMINUS(1/0)", "#DIV/0!"},
                      {"=UMINUS()", "#VALUE!"},
                      {"=UNARY_PERCENT(50)", "0.5"},
                      {"=NEQ(1,2)", "#NAME?(Unknown function 'NEQ')"},
                      {"=FOO(1/0)", "#NAME?(Unknown function 'FOO')"},
                      {"=sum(1,2)", "3"},
                      {"=TABLE(A1,C2)", "#CALC!"},
                      {"=TODAY()<=NOW()", "TRUE"},
                      {"=NOW(1/0)>45000", "TRUE"},
                      {"=NOW()-TODAY()<1", "TRUE"},
                      {"=ARRAYFORMULA({1,2}*2)", "{2,4}"},
                      {"=ARRAYFORMULA()", "#VALUE!"},
                      {"=AREAS(A1)", "1"},
                      {"=AREAS((A1,B1:C2,Sheet9!D4))", "3"},
                      {"=AREAS(A1:B2 C1:D4)", "1"},
                      {"=AREAS(5)", "#VALUE!"},
                  });
}

TEST(Evaluator, References) {
  Workbook w;
  run_cases(w.wb, {
                      {"=A1", "1"},
                      {"=Z99", "<empty>"},
                      {"=A1:A1", "{1}"},
                      {"=A1:B2", "{1,10;2,\"abc\"}"},
                      {"=Sheet2!A1", "100"},
                      {"=sheet2!A1+1", "101"},
                      {"=SUM(Sheet1:Sheet3!A1)", "402"},
                      {"=Sheet1:Sheet3!A1", "{1;1;100;300}"},
                      {"=Sheet3:Sheet2!A1", "{100;300}"},
                      {"=NoSuch!A1", "#REF!(Sheet 'NoSuch' not found)"},
                      {"=[Book2]Sheet1!A1", "#REF!(External workbook provider not configured)"},
                      {"=(A1:B3 B2:C4)", "{\"abc\";TRUE}"},
                      {"=(A1:B2 C3:D4)", "#NULL!"},
                      {"=(A1:B2 B2:C3)", "\"abc\""},
                      {"=(Grid!A1:B2,Grid!C3)", "{1;2;3;4;5}"},
                      {"=SUM((Grid!A1:B2,Grid!C3))", "15"},
                      {"=A1:A2:B3", "{1,10;2,\"abc\";3,TRUE}"},
                      {"=(A1:B2 Sheet2!A1:B2)", "#NULL!"},
                      {"=(A1:B2 NoSuch!A1)", "#VALUE!"},
                      {"=(Sheet2!A1):B2", "#REF!"},
                      {"=A1:(1/0)", "#VALUE!"},
                      {"=ROWS((A1:B3 B2:C4):D5)", "4"},
                  });
}

// Operands of the intersection and range operators must name one area each:
// references, also in parentheses and nested intersections. Names, unions
// and values give #VALUE!; the functions that look at references see the
// written argument, not the area an operator computes.
TEST(Evaluator, ReferenceOperators) {
  MemoryWorkbook wb;
  SheetId sheet = wb.add_sheet("Sheet1");
  for (char c = 'A'; c <= 'E'; ++c)
    for (int r = 1; r <= 9; ++r) wb.set(std::string(1, c) + std::to_string(r), (c - 'A' + 1) * 10 + r);
  wb.define_name(NameScope::workbook(), "blk", "=A4:B6");
  wb.at(sheet, "H20");
  run_cases(wb, {
                    {"=SUM((B2:C3) C2:C9)", "65"},
                    {"=SUM(((B2:C3)) (C2:C9))", "65"},
                    {"=SUM(A1:C3 (B2:D4 C3:E5))", "33"},
                    {"=SUM(A1:C3 (B1:B5,C2:C2))", "#VALUE!"},
                    {"=SUM((A1:B2,C1:D2) B1:C9)", "#VALUE!"},
                    {"=SUM(A1:A2:blk)", "#VALUE!"},
                    {"=SUM(blk)", "120"},
                    {"=SUM(A1:A2:B3)", "102"},
                    {"=A1:(5)", "#VALUE!"},
                    {"=COLUMN(B2:D3 C3:E3)", "#VALUE!"},
                    {"=ROW(B2:D3 C3:E3)", "#VALUE!"},
                    {"=AREAS((A1:B2,C1:D2) B1:C9)", "1"},
                    {"=AREAS((B2:C3) C2:C9)", "1"},
                    {"=ROWS((B2:C3) C2:C9)", "2"},
                });
}

TEST(Evaluator, LetAndLambda) {
  Workbook w;
  run_cases(w.wb, {
                      {"=LET(x,1/0,5)", "5"},
                      {"=LET(x,2,y,x*3,y+1)", "7"},
                      {"=LET(x,1,x,2,x)", "2"},
                      {"=LET(x,1)", "#VALUE!"},
                      {"=LET(x,1,y,2)", "#VALUE!"},
                      {"=LET(1,2,3)", "#VALUE!"},
                      {"=LET(x1,5,x1*2)", "10"},
                      {"=LET(X1,5,x1*2)", "10"},
                      {"=LAMBDA(x,x)", "#CALC!"},
                      {"=LAMBDA(x,x)(3)", "3"},
                      {"=LAMBDA(x,[y],IF(ISOMITTED(y),x,x+y))(1)", "1"},
                      {"=LAMBDA(x,[y],IF(ISOMITTED(y),x,x+y))(1,2)", "3"},
                      // An argument written empty for a required parameter is
                      // an empty value, not an omission.
                      {"=LAMBDA(x,y,IF(ISOMITTED(y),\"none\",y))(1,)", "<empty>"},
                      {"=LAMBDA(x,y,ISOMITTED(y))(1,)", "FALSE"},
                      {"=LAMBDA(x,[y],IF(ISOMITTED(y),\"none\",y))(1,)", "\"none\""},
                      {"=LAMBDA(x,x)()", "#VALUE!"},
                      {"=LAMBDA(x,x,x)", "#VALUE!"},
                      {"=LAMBDA(x,X,1)", "#VALUE!"},
                      {"=LAMBDA(x,x+1)(1/0)", "#DIV/0!"},
                      {"=LAMBDA(x,LAMBDA(y,x+y))(1)(2)", "3"},
                      {"=(5)", "5"},
                      {"=((LAMBDA(x,x)))(4)", "4"},
                      {"=LAMBDA(a,[b],b)(1)", "#CALC!"},
                      {"=SUM(LAMBDA(x,x))", "#CALC!"},
                      {"=LET(f,LAMBDA(n,IF(n<=1,1,n*f(n-1))),f(5))", "120"},
                      {"=LET(x,5,x(1))", "#VALUE!"},
                      {"=ISOMITTED(1)", "FALSE"},
                      {"=ISOMITTED(Z99)", "FALSE"},
                      {"=ISOMITTED(LAMBDA(x,x))", "FALSE"},
                      {"=ISOMITTED(1/0)", "#DIV/0!"},
                      {"=ISOMITTED(1,2)", "#VALUE!"},
                      {"={1,2;3,4}", "{1,2;3,4}"},
                  });
}

TEST(Evaluator, Aggregates) {
  Workbook w;
  run_cases(w.wb, {
                      {"=SUM(TRUE,1)", "2"},
                      {"=SUM(B3,1)", "1"},
                      {"=SUM({TRUE,1})", "2"},
                      {"=COUNT({TRUE,1})", "1"},
                      {"=COUNT(TRUE,1)", "2"},
                      {"=AVERAGE(1,)", "0.5"},
                      {"=AVERAGE(Z99)", "#DIV/0!"},
                      {"=MIN(-5,)", "-5"},
                      {"=MAX(-5,)", "0"},
                      {"=SUM(1,\"abc\")", "1"},
                      {"=SUM(1,\"3\")", "1"},
                      {"=SUM(1/0,#N/A)", "#DIV/0!"},
                      {"=SUM(#N/A,1/0)", "#N/A"},
                      {"=COUNT(1/0,2)", "1"},
                      {"=COUNTA(1/0,2)", "2"},
                      {"=SUM(1E308,1E308)", "#NUM!"},
                      {"=AVERAGE(1E308,1E308)", "#NUM!"},
                      {"=SUM(A1:A3)", "6"},
                      {"=SUM(A1:B3)", "16"},
                      {"=SUM(C1:C3)", "#DIV/0!"},
                      {"=COUNTA(A1:C3)", "9"},
                      {"=COUNTBLANK(C3:C4)", "2"},
                      {"=SUM((A1:A3))", "6"},
                      {"=SUM(((A1:A3)))", "6"},
                      {"=MIN(D1:D3)", "5"},
                      {"=MAX(A1:D3)", "#DIV/0!"},
                      {"=SUM()", "0"},
                      {"=AVERAGE()", "#DIV/0!"},
                  });
}

TEST(Evaluator, AggregateFastRoads) {
  Workbook w;
  w.wb.set_recalc_context(true);
  run_cases(w.wb, {{"=SUM(A1:A3)", "6"},
                   {"=SUM(A5:A9)", "0"},
                   {"=AVERAGE(A5:A9)", "#DIV/0!"},
                   {"=COUNTBLANK(C1:C3)", "1"},
                   {"=SUM(C1:C3)", "#DIV/0!"}});
  // Dense float image of column D (rows 0..2) and A, with a flagged row.
  Mirror& m = w.wb.mutable_mirror();
  m.set_column_summary(w.s1, 3, ColumnSummary{0, {5, 6, 7}, {}});
  m.set_column_summary(w.s1, 0, ColumnSummary{0, {1, 2, 3, 99}, {}});
  RowBitSet bits;
  bits.words = {0b1000};
  bits.bit_len = 4;
  m.set_column_row_bits(w.s1, 0, bits);
  run_cases(w.wb, {{"=SUM(D1:D3)", "18"},
                   {"=SUM(A1:A4)", "6"},
                   {"=COUNT(A1:A4)", "3"},
                   {"=COUNTA(A1:A4)", "4"},
                   {"=SUM(A1:D3)", "#DIV/0!"},
                   {"=AVERAGE(D1:D9)", "6"},
                   {"=MAX(A1:A4)", "3"},
                   {"=MIN(D2:D3)", "6"}});
  // Two columns both cached: the several-column road answers.
  run_cases(w.wb, {{"=SUM(A1:A3)+SUM(D1:D3)", "24"}});
}

// The per-thread cache of array results must not hand one cell's result to
// another when the call reads the caller's position or a local binding.
TEST(Evaluator, SubexpressionCacheKeepsPositionAndBindingsApart) {
  Workbook w;
  w.wb.add_table("T", Area{w.s1, 0, 0, 2, 0}, true, false, {"Num"});
  struct At {
    const char* cell;
    const char* formula;
    const char* expected;
  };
  for (const At& c : std::initializer_list<At>{
           {"E2", "=IF({1,1},@A1:A3)", "{2,2}"},
           {"E3", "=IF({1,1},@A1:A3)", "{3,3}"},
           {"E2", "=IF({1,1},SINGLE(A1:A3))", "{2,2}"},
           {"E3", "=IF({1,1},SINGLE(A1:A3))", "{3,3}"},
           {"E2", "=IF({1,1},T[@Num])", "{2,2}"},
           {"E3", "=IF({1,1},T[@Num])", "{3,3}"},
           {"E2", "=LET(a1,3,IF({1,1},a1))", "{3,3}"},
           {"E2", "=LET(a1,4,IF({1,1},a1))", "{4,4}"},
           {"E2", "=LET(f,LAMBDA(n,MAKEARRAY(n,1,LAMBDA(r,c,r))),f(2))", "{1;2}"},
           {"E2", "=LET(f,LAMBDA(n,MAKEARRAY(n,1,LAMBDA(r,c,r*10))),f(2))", "{10;20}"},
       }) {
    w.wb.at(w.s1, c.cell);
    EXPECT_EQ(show(w.wb.eval(c.formula)), c.expected) << c.cell << " " << c.formula;
  }
  // An array-valued call is computed once per thread; a scalar one each time.
  w.wb.range_reads = 0;
  EXPECT_EQ(show(w.wb.eval("=IF({TRUE,TRUE},SUM(A1:A3))")), "{6,6}");
  EXPECT_EQ(show(w.wb.eval("=IF({TRUE,TRUE},SUM(A1:A3))")), "{6,6}");
  EXPECT_EQ(w.wb.range_reads, 1u);
  EXPECT_EQ(show(w.wb.eval("=SUM(A1:A3)")), "6");
  EXPECT_EQ(show(w.wb.eval("=SUM(A1:A3)")), "6");
  EXPECT_EQ(w.wb.range_reads, 3u);
}

// Each cached road answers anew after an edit between two evaluations: the
// sub-expression cache follows the data epoch, the sorted lists their numbers.
TEST(Evaluator, CachedResultsFollowEdits) {
  struct Case {
    const char* formula;
    void (*edit)(Workbook&);
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"=ARRAYFORMULA(A1:A2*10)", [](Workbook& w) { w.wb.set("A1", 5); }, "{10;20}", "{50;20}"},
      {"=IF({1,1},SUM(D1:D3))", [](Workbook& w) { w.wb.set("D2", 16); }, "{18,18}", "{28,28}"},
      {"=IF({1,1},FORMULATEXT(E1))", [](Workbook& w) { w.wb.set_formula_record(w.s1, "E1", "=1+2"); },
       "{#N/A,#N/A}", "{\"=1+2\",\"=1+2\"}"},
      {"=IF({1,1},SHEETS())", [](Workbook& w) { w.wb.add_sheet("Sheet4"); }, "{4,4}", "{5,5}"},
      {"=IF({1,1},MEDIAN(A1:A3,D1:D3))", [](Workbook& w) { w.wb.set("A1", 9); }, "{4,4}", "{5.5,5.5}"},
      {"=SMALL(A1:A3*1,1)", [](Workbook& w) { w.wb.set("A1", 9); }, "1", "2"},
  };
  for (const Case& c : cases) {
    Workbook w;
    EXPECT_EQ(show(w.wb.eval(c.formula)), c.before) << c.formula;
    EXPECT_EQ(show(w.wb.eval(c.formula)), c.before) << c.formula;
    c.edit(w);
    EXPECT_EQ(show(w.wb.eval(c.formula)), c.after) << c.formula;
  }
  // Two workbooks evaluated in turn on one thread never see each other's.
  Workbook a;
  Workbook b;
  b.wb.set("A1", 7);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(show(a.wb.eval("=ARRAYFORMULA(A1:A2*10)")), "{10;20}");
    EXPECT_EQ(show(b.wb.eval("=ARRAYFORMULA(A1:A2*10)")), "{70;20}");
  }
}

TEST(Evaluator, SubexpressionCacheIsBounded) {
  MemoryWorkbook wb;
  SheetId sheet = wb.add_sheet("Sheet1");
  wb.at(sheet, "E1");
  subexpr_cache_clear();
  for (std::size_t i = 0; i < kSubexprCacheMaxEntries + 10; ++i)
    ASSERT_TRUE(wb.eval("=IF({1,1}," + std::to_string(i) + ")"));
  SubexprCacheSize size = subexpr_cache_size();
  EXPECT_GT(size.entries, 0u);
  EXPECT_LE(size.entries, kSubexprCacheMaxEntries);
  EXPECT_LE(size.bytes, kSubexprCacheMaxBytes);
  // An array larger than the whole bound is answered but not kept.
  wb.set("C1048576", 1);
  ASSERT_TRUE(wb.eval("=IF({1,1},1)"));
  auto big = wb.eval("=IF(TRUE,A1:C1048576)");
  ASSERT_TRUE(big && big->is_array());
  EXPECT_GT(big->as_array().size() * sizeof(CellValue), kSubexprCacheMaxBytes);
  EXPECT_EQ(subexpr_cache_size().entries, 1u);
}

TEST(Evaluator, Logical) {
  Workbook w;
  run_cases(w.wb, {
                      {"=IF(TRUE)", "TRUE"},
                      {"=IF(FALSE)", "FALSE"},
                      {"=IF(FALSE,1)", "FALSE"},
                      {"=IF(TRUE,,2)", "0"},
                      {"=IF(FALSE,1,)", "0"},
                      {"=IF(\"abc\",1,2)", "2"},
                      {"=IF(\"true\",1,2)", "1"},
                      {"=IF(1/0,1,2)", "#DIV/0!"},
                      {"=IF(C2,1,2)", "#DIV/0!"},
                      {"=IF({TRUE,FALSE,TRUE},{1,2},0)", "{1,0,<empty>}"},
                      {"=IF({TRUE,FALSE},1,#N/A)", "{1,#N/A}"},
                      {"=IF(TRUE,1,LET(x))", "1"},
                      {"=AND()", "#VALUE!"},
                      {"=OR()", "#VALUE!"},
                      {"=AND(\"a\",Z99)", "#VALUE!"},
                      {"=AND(TRUE,B2)", "TRUE"},
                      {"=OR(Z1:Z3)", "#VALUE!"},
                      {"=AND(FALSE,1/0)", "#DIV/0!"},
                      {"=OR(0,1)", "TRUE"},
                      {"=NOT(Z99)", "TRUE"},
                      {"=NOT(\"abc\")", "#VALUE!"},
                      {"=NOT({1,0})", "{FALSE,TRUE}"},
                      {"=IFERROR(1/0,7)", "7"},
                      {"=IFNA(1/0,7)", "#DIV/0!"},
                      {"=IFNA(#N/A,5)", "5"},
                      {"=IFERROR(A1:A2/{1;0},0)", "{1;0}"},
                      {"=IFNA({#N/A,#DIV/0!},0)", "{0,#DIV/0!}"},
                      // A caught element is replaced by the whole fallback,
                      // an array included.
                      {"=IFERROR({1;0}/{0;1},{7,8})", "{{7,8};0}"},
                      {"=ROWS(IFNA({#N/A;1},{7,8}))", "2"},
                      {"=IFERROR(1,1/0)", "1"},
                      {"=IFS(TRUE,1)", "1"},
                      {"=IFS(FALSE,1)", "#N/A"},
                      {"=IFS(1)", "#VALUE!"},
                      {"=IFS(TRUE,1,FALSE)", "#VALUE!"},
                      {"=IFS(0,1,2,3)", "3"},
                      {"=IFS(\"TrUe\",1)", "1"},
                      {"=IFS(\"yes\",1)", "#VALUE!"},
                      {"=IFS(TRUE,1,1/0,2)", "1"},
                      {"=IFS(1/0,1,TRUE,2)", "#DIV/0!"},
                      {"=IFS(TRUE,1,FALSE,LET(x))", "1"},
                      {"=IFS({TRUE;FALSE;TRUE},{1;2;3},TRUE,5)", "{1;5;3}"},
                      {"=IFS({TRUE,FALSE,FALSE,FALSE},1,{FALSE,TRUE},2)", "{1,2,#N/A,#N/A}"},
                      {"=IFS({FALSE,#DIV/0!},1,TRUE,2)", "{2,#DIV/0!}"},
                      {"=IFS({FALSE,FALSE},1,1/0,2)", "{#DIV/0!,#DIV/0!}"},
                      {"=IFS(TRUE,1,{TRUE,FALSE},2)", "{1,1}"},
                      {"=IFS(FALSE,1,{TRUE,FALSE},2)", "{2,#N/A}"},
                  });
}

}  // namespace
}  // namespace vek::engine::testing

namespace vek::engine::testing {
namespace {

TEST(Evaluator, RegistryRoad) {
  Workbook w;
  run_cases(w.wb, {
                      {"=ROUND()", "#VALUE!(ROUND requires at least 1 argument(s), got 0)"},
                      {"=_xlfn.IFS(TRUE,1)", "#NAME?(Unknown function '_XLFN.IFS')"},
                      {"=ROUND(1,2,3,4)", "#VALUE!(ROUND accepts at most 2 argument(s), got 4)"},
                      {"=ROUND(1,2,3,LET(x,1))", "#VALUE!(ROUND accepts at most 2 argument(s), got 4)"},
                  });
}

}  // namespace
}  // namespace vek::engine::testing
