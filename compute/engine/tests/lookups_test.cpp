// The reference forms, the lookups and the structured references over a
// small workbook, and the differences between the index path of a
// recalculation pass and the scan.
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "vek/engine/eval_contexts.hpp"
#include "vek/engine/range_store.hpp"

namespace vek::engine::testing {
namespace {

using types::CellErrorKind;

// Sheet1: A1:A5 = 1..5; B1:B5 = "a".."e"; C1:C5 = 10..50; D1:D3 = 1, 3, 5;
// E1:E4 = 5, 3, 3, 1; F1 = 0.3, G1 = "x". Sheet2: A1 = 100.
// Table Sales on H1:J4: header Region, Amount, Tax; rows (N, 10, 1),
// (S, 20, 2); totals row (Total, 30, 3).
struct Book {
  MemoryWorkbook wb;
  SheetId s1, s2;
  Book() {
    s1 = wb.add_sheet("Sheet1");
    s2 = wb.add_sheet("Sheet2");
    for (int i = 0; i < 5; ++i) {
      const std::string r = std::to_string(i + 1);
      wb.set("A" + r, i + 1);
      wb.set("B" + r, CellValue::from_text(std::string(1, static_cast<char>('a' + i))));
      wb.set("C" + r, (i + 1) * 10);
    }
    wb.set("D1", 1);
    wb.set("D2", 3);
    wb.set("D3", 5);
    wb.set("E1", 5);
    wb.set("E2", 3);
    wb.set("E3", 3);
    wb.set("E4", 1);
    wb.set("F1", 0.3);
    wb.set("G1", CellValue::from_text("x"));
    wb.set(s2, "A1", CellValue::number(100));
    const char* table[4][3] = {{"Region", "Amount", "Tax"}, {"N", "10", "1"}, {"S", "20", "2"}, {"Total", "30", "3"}};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 3; ++c) {
        const std::string a1 = std::string(1, static_cast<char>('H' + c)) + std::to_string(r + 1);
        if (r == 0 || c == 0) wb.set(a1, CellValue::from_text(table[r][c]));
        else wb.set(a1, std::stod(table[r][c]));
      }
    }
    wb.add_table("Sales", Area{s1, 0, 7, 3, 9}, true, true, {"Region", "Amount", "Tax"});
    wb.at(s1, "L3");
  }
  std::string eval(std::string_view formula) const { return show(wb.eval(formula)); }
  std::string area(std::string_view formula) const {
    auto parsed = wb.parse(formula);
    if (!parsed) return "parse error";
    EvalState state(wb);
    auto a = state.reference_area(parsed->ast.root());
    if (!a) return "!" + std::string(a.error().text());
    return std::to_string(a->start_row) + "," + std::to_string(a->start_col) + ":" + std::to_string(a->end_row) +
           "," + std::to_string(a->end_col);
  }
};

struct Case {
  const char* formula;
  const char* want;
};

TEST(ReferenceArea, FormsAndMessages) {
  Book b;
  const Case cases[] = {
      {"=B3:A1", "0,0:2,1"},
      {"=(Sheet2!B2)", "1,1:1,1"},
      {"=Nope!B2", "!RangeOp: unknown sheet 'Nope'"},
      {"=A1:C3 B2:D4", "1,1:2,2"},
      {"=A1:B2 C3:D4", "!Intersection: referenced areas do not overlap"},
      {"=INDEX(A1:C3,0,0)", "0,0:2,2"},
      {"=INDEX(A1:C3,2)", "1,0:1,2"},
      {"=INDEX(A1:C3,0,2)", "0,1:2,1"},
      {"=INDEX(A1:C3,2,3)", "1,2:1,2"},
      {"=INDEX(A1:E1,3)", "0,2:0,2"},
      {"=INDEX(A1:E1,6)", "!INDEX: column out of bounds"},
      {"=INDEX(A1,2)", "!INDEX: column out of bounds"},
      {"=INDEX(A1:C3,4)", "!INDEX: row out of bounds"},
      {"=INDEX(A1:C3,0,4)", "!INDEX: column out of bounds"},
      {"=INDEX(A1:C3,4,1)", "!INDEX: position out of bounds"},
      {"=INDEX(B2:C3,-1,1)", "!INDEX: position out of bounds"},
      {"=INDEX(A1:C3,1.9,2.2)", "0,1:0,1"},
      {"=INDEX(A1:C3,\"2\",TRUE)", "1,0:1,0"},
      {"=INDEX(A1:C3,0.5)", "0,0:2,2"},
      {"=INDEX(A1:C3,#N/A)", "!INDEX: error in row_num"},
      {"=INDEX(A1:C3,{1,2})", "!INDEX: row_num not numeric"},
      {"=INDEX(A1:C3,1,1,1)", "!INDEX: expected 2-3 arguments"},
      {"=INDEX(INDEX(A1:D4,2,0),1,3)", "1,2:1,2"},
      {"=INDEX(A1:C3,,2)", "0,1:2,1"},
      {"=INDEX(A1:C3,2,)", "1,0:1,2"},
      {"=OFFSET(B2,,1)", "1,2:1,2"},
      {"=OFFSET(B2,-1,-1)", "0,0:0,0"},
      {"=OFFSET(B2,-2,0)", "!OFFSET: out of bounds"},
      {"=OFFSET(A1:B2,1,1)", "1,1:2,2"},
      {"=OFFSET(A5,0,0,-2)", "3,0:4,0"},
      {"=OFFSET(A1,0,0,2,-3)", "!OFFSET: out of bounds"},
      {"=OFFSET(A1,0,0,0)", "!OFFSET: height is zero"},
      {"=OFFSET(A1,0,0,0.5)", "!OFFSET: height is zero"},
      {"=OFFSET(A1,1,1,,2)", "1,1:1,2"},
      {"=OFFSET((A1),1,1)", "!OFFSET: first argument must be a reference"},
      {"=OFFSET(INDEX(A1:C3,1,1),1,1)", "!OFFSET: first argument must be a reference"},
      {"=OFFSET(A1,#N/A,0)", "!OFFSET: error in rows"},
      {"=OFFSET(A1,\"x\",0)", "!OFFSET: rows not numeric"},
      {"=OFFSET(A1,1)", "!OFFSET: expected 3-5 arguments"},
      // A name the parser keeps is shown as it keeps it (known names in their
      // canonical upper case).
      {"=foo(A1)", "!RangeOp: function 'foo' cannot produce a reference"},
      {"=sum(A1)", "!RangeOp: function 'SUM' cannot produce a reference"},
      {"=index(A1:C3,2,2)", "1,1:1,1"},
      {"=1+2", "!RangeOp: expression cannot produce a reference"},
  };
  for (const Case& c : cases) EXPECT_EQ(b.area(c.formula), c.want) << c.formula;
}

TEST(Lookups, ValueForms) {
  Book b;
  const Case cases[] = {
      // INDEX
      {"=INDEX(A1:C1,2)", "\"a\""},
      {"=INDEX(A1:A5,3)", "3"},
      {"=INDEX(A1:C2,2)", "{2,\"b\",20}"},
      {"=INDEX(A1:C3,0,2)", "{\"a\";\"b\";\"c\"}"},
      {"=INDEX(A1:C5,6,1)", "#REF!"},
      {"=INDEX(A1:C5,1,4)", "#REF!"},
      {"=INDEX(A1:C5,-1)", "#VALUE!"},
      {"=INDEX(A1:C5,4294967297,1)", "#REF!"},
      {"=INDEX(A1:C5,\"2\",1)", "2"},
      {"=INDEX(A1:C5,TRUE,1)", "1"},
      {"=INDEX(A1)", "#VALUE!"},
      {"=INDEX(5,1)", "5"},
      {"=INDEX(5,2)", "#REF!"},
      {"=INDEX({1,2;3,4},2,1)", "3"},
      {"=INDEX({1,2;3,4},2)", "{3,4}"},
      {"=INDEX({1,2;3,4},0,3)", "{#REF!;#REF!}"},
      {"=INDEX(A1:A5,{1;3})", "{1;3}"},
      {"=INDEX(A1:C3,{1;2},{3;1})", "{10;2}"},
      {"=INDEX(B2:D4,{1;2})", "{#REF!;#REF!}"},
      {"=INDEX({1,2;3,4},{1,2},{2,1})", "{2,3}"},
      {"=INDEX(A1:C5,{1,2},\"x\")", "#VALUE!"},
      {"=INDEX(5,{1,2})", "#REF!"},
      // MATCH
      {"=MATCH(3,{1,3,5})", "2"},
      {"=MATCH(4,{1,3,5},1)", "2"},
      {"=MATCH(0,{1,3,5},1)", "#N/A"},
      {"=MATCH(3,{1,3,3,5},1)", "3"},
      {"=MATCH(3,{5,3,3,1},-1)", "2"},
      {"=MATCH(4,{5,3,3,1},-1)", "1"},
      {"=MATCH(\"b\",{\"A\",\"B\",\"C\"},0)", "2"},
      {"=MATCH(\"b*\",{\"apple\",\"Banana\"},0)", "2"},
      {"=MATCH(\"?\",{12,\"x\"},0)", "2"},
      {"=MATCH(\"a~*\",{\"a*\"},0)", "#N/A"},
      {"=MATCH(\"a~*\",{\"a~*\"},0)", "1"},
      {"=MATCH(1,{\"1\"},0)", "#N/A"},
      {"=MATCH(TRUE,{1,TRUE},0)", "2"},
      {"=MATCH(3,{1,2,3},2)", "#VALUE!"},
      {"=MATCH(3,{1,2,3},0.9)", "3"},
      {"=MATCH(3,{1,2,3},\"x\")", "#VALUE!"},
      {"=MATCH(3,{1,2,3},)", "3"},
      {"=MATCH({1,3},{1,2,3},0)", "{1,3}"},
      {"=MATCH(5,5,0)", "1"},
      {"=MATCH(4,A1:A5,0)", "4"},
      {"=MATCH(\"D\",B1:B5,0)", "4"},
      {"=MATCH(0.1+0.2,F1,0)", "1"},            // 15-digit comparison
      {"=MATCH(1E15+1,{1E15},0)", "#N/A"},       // no rounding from 1e15 up
      // VLOOKUP and HLOOKUP
      {"=VLOOKUP(2,{1,\"a\";2,\"b\";3,\"c\"},2,FALSE)", "\"b\""},
      {"=VLOOKUP(2.5,{1,\"a\";2,\"b\";3,\"c\"},2)", "\"b\""},
      {"=VLOOKUP(0.5,{1,\"a\";2,\"b\";3,\"c\"},2)", "#N/A"},
      {"=VLOOKUP(2,{1,\"a\";2,\"b\"},0)", "#VALUE!"},
      {"=VLOOKUP(2,{1,\"a\";2,\"b\"},1.9,FALSE)", "2"},
      {"=VLOOKUP(2,{1,\"a\";2,\"b\"},\"yes\")", "#VALUE!"},
      {"=VLOOKUP(2,{1,\"a\"})", "#VALUE!"},
      {"=VLOOKUP(9,A1:C5,4,FALSE)", "#REF!"},
      {"=VLOOKUP(9,{1,\"a\"},3,FALSE)", "#N/A"},
      {"=VLOOKUP(1,{1,\"a\"},3,FALSE)", "#REF!"},
      {"=VLOOKUP({1;3},{1,\"a\";2,\"b\";3,\"c\"},2,FALSE)", "{\"a\";\"c\"}"},
      {"=VLOOKUP(1,5,1)", "#VALUE!"},
      {"=VLOOKUP(3,A1:C5,3,FALSE)", "30"},
      {"=VLOOKUP(\"c\",B1:C5,2,FALSE)", "30"},
      {"=VLOOKUP(\"1*\",{12,\"x\"},2,FALSE)", "\"x\""},
      {"=HLOOKUP(\"b\",{\"a\",\"b\",\"c\";1,2,3},2,FALSE)", "2"},
      {"=HLOOKUP(\"b\",{\"a\",\"b\",\"c\";1,2,3},3,FALSE)", "#REF!"},
      // XLOOKUP and XMATCH over ranges
      {"=XLOOKUP(3,A1:A5,C1:C5)", "30"},
      {"=XLOOKUP(\"zz\",B1:B5,C1:C5,\"none\")", "\"none\""},
      {"=XMATCH(4,A1:A5)", "4"},
      {"=XMATCH(3.5,A1:A5,1)", "4"},
      // OFFSET
      {"=OFFSET(A1,1,1)", "\"b\""},
      {"=OFFSET(A1:B2,1,1)", "{\"b\",20;\"c\",30}"},
      {"=OFFSET(B2,-2,0)", "#REF!"},
      {"=OFFSET(A5,0,0,-2)", "{4;5}"},
      {"=OFFSET(A1,0,0,0)", "#REF!"},
      {"=OFFSET(A1,1.9,-0.9)", "2"},
      {"=OFFSET(A1,\"2\",TRUE)", "\"c\""},
      {"=OFFSET(A1,#N/A,0)", "#N/A"},
      {"=OFFSET(A1,{1,2},0)", "#VALUE!"},
      {"=OFFSET(A1:C3,0,0,1,1)", "1"},
      {"=OFFSET((A1),1,1)", "#REF!"},
      {"=OFFSET(A1,4294967296,0)", "#REF!"},
      {"=OFFSET(A1,1)", "#VALUE!"},
      // INDIRECT
      {"=INDIRECT(\"B3\")", "\"c\""},
      {"=INDIRECT(\"  B3  \")", "\"c\""},
      {"=INDIRECT(\"Sheet2!A1\")", "100"},
      {"=INDIRECT(\"'Sheet2'!A1\")", "100"},
      {"=INDIRECT(\"Nope!A1\")", "#REF!(Sheet 'Nope' not found in INDIRECT)"},
      {"=INDIRECT(\"A1:B2\")", "{1,\"a\";2,\"b\"}"},
      {"=INDIRECT(\"B2:B2\")", "\"b\""},
      {"=INDIRECT(\"A1:B\")", "#REF!(Invalid reference 'B' in INDIRECT)"},
      {"=INDIRECT(\"A:A\")", "#REF!(Invalid reference 'A' in INDIRECT)"},
      {"=INDIRECT(\"A1: B2\")", "{1,\"a\";2,\"b\"}"},
      {"=INDIRECT(\"A1:B2 C3\")", "#REF!(Invalid reference 'B2 C3' in INDIRECT)"},
      {"=INDIRECT(\"   \")", "#REF!(Empty reference in INDIRECT)"},
      {"=INDIRECT(\"B3\",FALSE)", "#REF!"},
      {"=INDIRECT(\"B3\",)", "\"c\""},
      {"=INDIRECT(\"B3\",\"maybe\")", "#VALUE!"},
      {"=INDIRECT(#N/A)", "#N/A"},
      {"=INDIRECT(5)", "#REF!(Invalid reference '5' in INDIRECT)"},
      // Structured references
      {"=SUM(Sales[Amount])", "30"},
      {"=Sales[[#Headers],[Amount]:[Tax]]", "{\"Amount\",\"Tax\"}"},
      {"=Sales[[#Totals],[Tax]]", "{3}"},
      {"=Sales[Nope]", "#REF!"},
  };
  for (const Case& c : cases) EXPECT_EQ(b.eval(c.formula), c.want) << c.formula;
}

TEST(Lookups, ThisRowAndImplicitIntersection) {
  Book b;
  b.wb.at(b.s1, "K2");
  EXPECT_EQ(b.eval("=Sales[@Amount]"), "10");
  b.wb.at(b.s1, "K12");
  EXPECT_EQ(b.eval("=@A1:A10"), "#VALUE!(@: caller row 12 not in range rows 1..=10)");
  b.wb.at(b.s1, "H1");
  EXPECT_EQ(b.eval("=@B1:F1"), "#VALUE!(@: caller column H not in range cols B..=F)");
  b.wb.at(b.s1, "D1");
  EXPECT_EQ(b.eval("=@B1:F1"), "1");
  b.wb.at(b.s1, "F3");
  EXPECT_EQ(b.eval("=@B2:D4"), "#VALUE!(@: caller column F not in range cols B..=D)");
  b.wb.at(b.s1, "A1");
  EXPECT_EQ(b.eval("=@B2:D4"), "#VALUE!(@: caller row 1 not in range rows 2..=4)");
  b.wb.at(b.s1, "K5");
  const Case cases[] = {
      {"=@A1:A10", "5"},
      {"=@(A1:A10)", "5"},
      {"=@Sheet2!A1:A10", "<empty>"},  // only the caller's row counts, not its sheet
      {"=@C3", "30"},
      {"=@{1,2;3,4}", "1"},
      {"=@5", "5"},
      {"=@INDEX(A1:A10,0)", "1"},          // a call takes the value path
      {"=@(A1:INDEX(A1:A10,3))", "1"},     // so does the range operator
      {"=@Missing!A1:A3", "#REF!(Sheet 'Missing' not found)"},
      {"=SINGLE(A1:A10)", "5"},
      {"=SINGLE(A1,A2)", "#VALUE!"},
  };
  for (const Case& c : cases) EXPECT_EQ(b.eval(c.formula), c.want) << c.formula;
}

// The index of a recalculation pass against the scan: exact number keys
// against the 15-digit comparison; the header-row index against the binary
// search.
TEST(Lookups, IndexPathAgainstScan) {
  Book b;
  b.wb.set("J7", 1);
  b.wb.set("K7", 5);
  b.wb.set("L7", 2);
  b.wb.set("J8", CellValue::from_text("a"));
  b.wb.set("K8", CellValue::from_text("b"));
  b.wb.set("L8", CellValue::from_text("c"));
  const PassContexts contexts(b.wb);
  const MirrorContext& pass = contexts.pass();
  const MirrorContext& plain = contexts.plain();
  absl::flat_hash_map<CellId, CellValue> none;
  FormulaMap formulas;
  OverrideState state;
  OverrideContext over(b.wb.mirror(), b.wb.current_cell(), b.s1, none, formulas, state);
  const auto eval = [&](const EvalContext& ctx, std::string_view f) { return contexts.eval(ctx, f); };
  struct Row {
    const char* formula;
    const char* in_pass;
    const char* in_plain;
    const char* in_override;
  } rows[] = {
      {"=VLOOKUP(0.1+0.2,F1:G1,2,FALSE)", "#N/A", "\"x\"", "\"x\""},
      {"=MATCH(0.1+0.2,F1:F1,0)", "#N/A", "1", "1"},
      {"=HLOOKUP(3,J7:L8,2)", "\"c\"", "\"c\"", "\"a\""},
      {"=VLOOKUP(4,A1:C5,3,FALSE)", "40", "40", "40"},
      {"=VLOOKUP(\"C\",B1:C5,2,FALSE)", "30", "30", "30"},
      {"=MATCH(9,A1:A5,0)", "#N/A", "#N/A", "#N/A"},
      {"=XLOOKUP(0.1+0.2,F1:F1,G1:G1)", "#N/A", "\"x\"", "\"x\""},
      {"=XLOOKUP(\"a*\",B1:B5,C1:C5)", "10", "#N/A", "#N/A"},
      {"=XLOOKUP(4,A1:A5,C1:C5)", "40", "40", "40"},
      {"=XLOOKUP(9,A1:A5,C1:C5,\"none\")", "\"none\"", "\"none\"", "\"none\""},
      {"=XMATCH(\"D\",B1:B5)", "4", "4", "4"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(eval(pass, r.formula), r.in_pass) << r.formula;
    EXPECT_EQ(eval(plain, r.formula), r.in_plain) << r.formula;
    EXPECT_EQ(eval(over, r.formula), r.in_override) << r.formula;
  }
}

// XLOOKUP and XMATCH in their forms and modes, through the index of a
// recalculation pass and through the scan.
TEST(Lookups, XlookupAndXmatch) {
  Book b;
  // M1:M5 = 4, 7, 9, 7, 2 and nothing else in column M; N1:N2 = "b", "abc"
  // with O1:O2 = 1, 2.
  const double m[] = {4, 7, 9, 7, 2};
  for (int i = 0; i < 5; ++i) b.wb.set("M" + std::to_string(i + 1), m[i]);
  b.wb.set("N1", CellValue::from_text("b"));
  b.wb.set("N2", CellValue::from_text("abc"));
  b.wb.set("O1", 1);
  b.wb.set("O2", 2);
  const PassContexts contexts(b.wb);
  struct Row {
    const char* formula;
    const char* in_pass;
    const char* in_plain;  // also the what-if answer: no index there
  } rows[] = {
      {"=XLOOKUP(3,{1;3;3},{10;20;30})", "20", "20"},
      {"=XLOOKUP(3,{1;3;3},{10;20;30},,,-1)", "30", "30"},
      {"=XLOOKUP(2.5,{1;3;2},{10;20;30},,-1)", "30", "30"},
      {"=XLOOKUP(2.5,{1;3;2},{10;20;30},,1)", "20", "20"},
      {"=XLOOKUP(2.5,{1;3;2},{10;20;30},,1.9)", "20", "20"},
      {"=XLOOKUP(2.5,{1,\"x\",TRUE,3},{1,2,3,4},,1)", "4", "4"},  // other kinds passed over
      {"=XLOOKUP(5,{1;2},{10;20},0)", "0", "0"},
      {"=XLOOKUP(5,{1;2},{10;20})", "#N/A", "#N/A"},
      {"=XLOOKUP(5,{1;2},{10;20},)", "#N/A", "#N/A"},
      {"=XLOOKUP(5,{5},7)", "7", "7"},
      {"=XLOOKUP(5,{1;5},7)", "<empty>", "<empty>"},
      {"=XLOOKUP(3,{1;2;3},{10;20})", "<empty>", "<empty>"},
      {"=XLOOKUP(1,{1;2},{10,11;20,21})", "{10,11}", "{10,11}"},
      {"=XLOOKUP({1;2;9},{1;2},{10;20},0)", "{10;20;0}", "{10;20;0}"},
      {"=XLOOKUP({1;2},{1;2},{10,11;20,21})", "{10,11;20,21}", "{10,11;20,21}"},
      {"=XLOOKUP({1;2},{1,2},{10,20})", "{10;20}", "{10;20}"},
      {"=XLOOKUP({1,2},{1;2},{10;20})", "{10,20}", "{10,20}"},
      {"=XLOOKUP({1;9},{1;2},{#N/A;5},\"z\")", "{\"z\";\"z\"}", "{\"z\";\"z\"}"},
      {"=XLOOKUP({1,2;3,4},{1},{1})", "#VALUE!", "#VALUE!"},
      {"=XLOOKUP(1,A1:A3,B1:B3,,3)", "#VALUE!", "#VALUE!"},
      {"=XLOOKUP(1,A1:A3,B1:B3,,0,0)", "#VALUE!", "#VALUE!"},
      {"=XLOOKUP(#DIV/0!,A1:A3,B1:B3)", "#DIV/0!", "#DIV/0!"},
      {"=XLOOKUP(1,A1:A3,B1:B3,,#N/A)", "#N/A", "#N/A"},
      {"=XLOOKUP(\"a*\",{\"b\";\"abc\"},{1;2},,2)", "2", "2"},
      {"=XLOOKUP(\"a*\",{\"b\";\"abc\"},{1;2})", "#N/A", "#N/A"},
      {"=XLOOKUP(\"a*\",N1:N2,O1:O2)", "2", "#N/A"},
      // 15 significant digits and ASCII case folding on the scan; exact
      // numbers on the index.
      {"=XLOOKUP(0.1+0.2,{0.3},{\"y\"})", "\"y\"", "\"y\""},
      {"=XLOOKUP(1E15+1,{1E15},{\"y\"})", "#N/A", "#N/A"},
      {"=XLOOKUP(\"C\",B1:B5,C1:C5)", "30", "30"},
      // An empty lookup value not found: empty over a whole column, #N/A
      // over a part of one.
      {"=XLOOKUP(Z9,A:A,C:C)", "<empty>", "<empty>"},
      {"=XLOOKUP(Z9,(A:A),C:C)", "<empty>", "<empty>"},
      {"=XLOOKUP(Z9,A1:A3,C1:C3)", "#N/A", "#N/A"},
      {"=XLOOKUP(Z9,A1:A3,C1:C3,\"none\")", "\"none\"", "\"none\""},
      // The array form: the index answers every element, or the scan all.
      {"=XLOOKUP({2;4;9},A1:A5,C1:C5,\"none\")", "{20;40;\"none\"}", "{20;40;\"none\"}"},
      {"=XLOOKUP({\"a*\";\"c\"},B1:B5,C1:C5)", "{10;30}", "{#N/A;30}"},
      {"=XLOOKUP({\"a*\";\"zz\"},B1:B5,C1:C5,\"none\")", "{10;\"none\"}", "{\"none\";\"none\"}"},
      {"=XLOOKUP({2;4},A1:A5,C1:C5,,,2)", "{20;40}", "{20;40}"},
      // XMATCH
      {"=XMATCH(1)", "#VALUE!", "#VALUE!"},
      {"=XMATCH(1,A1:A3,0,1,0)", "#VALUE!", "#VALUE!"},
      {"=XMATCH(1,A1:A3,3)", "#VALUE!", "#VALUE!"},
      {"=XMATCH(1,A1:A3,0,0)", "#VALUE!", "#VALUE!"},
      {"=XMATCH(2.5,{1,3,2,3},1.9)", "2", "2"},
      {"=XMATCH(7,M1:M5)", "2", "2"},
      {"=XMATCH(8,M2:M5,-1)", "3", "1"},
      {"=XMATCH(8,M1:M3,-1)", "2", "2"},
      {"=XMATCH(99,M1:M5)", "#N/A", "#N/A(XMATCH: lookup value not found)"},
      {"=XMATCH(1,#REF!)", "#N/A(XMATCH: lookup value not found)", "#N/A(XMATCH: lookup value not found)"},
  };
  absl::flat_hash_map<CellId, CellValue> none;
  FormulaMap formulas;
  OverrideState state;
  OverrideContext over(b.wb.mirror(), b.wb.current_cell(), b.s1, none, formulas, state);
  for (const Row& r : rows) {
    EXPECT_EQ(contexts.eval(contexts.pass(), r.formula), r.in_pass) << r.formula;
    EXPECT_EQ(contexts.eval(contexts.plain(), r.formula), r.in_plain) << r.formula;
    EXPECT_EQ(contexts.eval(over, r.formula), r.in_plain) << r.formula;
  }
}

// The comparison operators decide as the lookups match: a checkbox is of
// the booleans' kind and equal to every boolean, whatever its value, and
// orders after the empty value.
TEST(Lookups, OperatorsCompareAsTheLookups) {
  Book b;
  b.wb.set("P1", CellValue::control(types::CellControl{}));
  b.wb.set("P2", CellValue::control(types::CellControl{.checked = true, .value = true}));
  const Case cases[] = {
      {"=P1=TRUE", "TRUE"},       {"=P2=FALSE", "TRUE"},       {"=P1=P2", "TRUE"},
      {"=P1>Z9", "TRUE"},         {"=P1=Z9", "FALSE"},         {"=P1>\"x\"", "TRUE"},
      {"=P2>99", "TRUE"},         {"=MATCH(TRUE,P1:P2,0)", "1"}, {"=MATCH(FALSE,P2,0)", "1"},
      {"=FALSE=Z9", "TRUE"},      {"=0.1+0.2=0.3", "TRUE"},    {"=1E15+1=1E15", "FALSE"},
      {"=\"ABC\"=\"abc\"", "TRUE"}, {"=\"\u00c9\"=\"\u00e9\"", "FALSE"},
  };
  for (const Case& c : cases) EXPECT_EQ(b.eval(c.formula), c.want) << c.formula;
}

}  // namespace
}  // namespace vek::engine::testing
