// Higher-order functions, order statistics, names and reference information.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "vek/engine/sheet_key.hpp"
#include "vek/engine/sorted_range_cache.hpp"

namespace vek::engine::testing {
namespace {

using types::CellErrorKind;

struct Case {
  const char* formula;
  const char* expected;
};

void run_cases(const MemoryWorkbook& wb, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(show(wb.eval(c.formula)), c.expected) << c.formula;
}

// A1:B2 = 1, 2; 3, 4. C1:C3 = 3, 1, 2. D1 = 1, D2 = #DIV/0!, D3 = #N/A.
struct Fixture {
  Fixture() {
    s1 = wb.add_sheet("Sheet1");
    s2 = wb.add_sheet("Sheet2");
    wb.set("A1", 1);
    wb.set("B1", 2);
    wb.set("A2", 3);
    wb.set("B2", 4);
    wb.set("C1", 3);
    wb.set("C2", 1);
    wb.set("C3", 2);
    wb.set("D1", 1);
    wb.set("D2", CellValue::error(CellErrorKind::Div0));
    wb.set("D3", CellValue::error(CellErrorKind::Na, "missing"));
    wb.set(s2, "A1", CellValue::number(50));
    wb.at(s1, "D9");
  }
  MemoryWorkbook wb;
  SheetId s1, s2;
};

TEST(HigherOrder, MapReduceScanByRowByColMakeArray) {
  Fixture f;
  run_cases(f.wb, {
                      {"=MAP(A1:B2,LAMBDA(x,x*2))", "{2,4;6,8}"},
                      {"=MAP(5,LAMBDA(x,x+1))", "{6}"},
                      {"=MAP(A1:A2,C1:C3,LAMBDA(a,b,a+b))", "#VALUE!"},
                      {"=MAP(C1:C3,1,LAMBDA(a,b,a+b))", "#VALUE!"},
                      {"=MAP(A1:A2)", "#VALUE!"},
                      {"=MAP(C1:C3,LAMBDA(a,b,a+b))", "{#VALUE!;#VALUE!;#VALUE!}"},
                      {"=MAP(A1:A2,7)", "{#VALUE!;#VALUE!}"},
                      {"=MAP(D3,LAMBDA(x,x))", "#N/A"},
                      {"=MAP({1,0},LAMBDA(x,1/x))", "{1,#DIV/0!}"},
                      {"=MAP(A1:A2,B1:B2,LAMBDA(a,b,a*b))", "{2;12}"},
                      {"=REDUCE(0,A1:B2,LAMBDA(a,v,a+v))", "10"},
                      {"=REDUCE(\"\",A1:B2,LAMBDA(a,v,a&v))", "\"1234\""},
                      {"=SCAN(0,A1:B2,LAMBDA(a,v,a+v))", "{1,3;6,10}"},
                      {"=REDUCE(A1:A3,LAMBDA(a,v,a+v))", "#VALUE!"},
                      {"=REDUCE(10,5,LAMBDA(a,v,a*v))", "50"},
                      {"=SCAN(10,5,LAMBDA(a,v,a*v))", "{50}"},
                      {"=REDUCE(1,{1,0,2},LAMBDA(a,v,a/v))", "#DIV/0!"},
                      {"=SCAN(1,{1,0,2},LAMBDA(a,v,a/v))", "{1,#DIV/0!,#DIV/0!}"},
                      {"=REDUCE(7,C1:C3,3)", "#VALUE!"},
                      {"=SCAN(7,C1:C3,3)", "{#VALUE!;#VALUE!;#VALUE!}"},
                      {"=REDUCE(D3,C1:C3,LAMBDA(a,v,a+v))", "#N/A"},
                      {"=REDUCE(,C1:C3,LAMBDA(a,v,a+v))", "6"},
                      {"=BYROW({1,2;3,4},LAMBDA(r,SUM(r)))", "{3;7}"},
                      {"=BYCOL({1,2;3,4},LAMBDA(c,SUM(c)))", "{4,6}"},
                      {"=BYROW(5,LAMBDA(r,r))", "{5}"},
                      {"=BYROW(A1:B2,LAMBDA(r,r))", "{{1,2};{3,4}}"},
                      {"=BYROW(1/0,LAMBDA(r,1))", "#DIV/0!"},
                      {"=BYROW({1;2},7)", "{#VALUE!;#VALUE!}"},
                      {"=BYROW({1;2},LAMBDA(a,b,a+b))", "{#VALUE!;#VALUE!}"},
                      {"=BYROW({1;2})", "#VALUE!"},
                      {"=BYROW({1;2},LAMBDA(r,r),3)", "#VALUE!"},
                      {"=BYROW(A1:B2,LAMBDA(r,SUM(r)/SUM(A1:B2)))", "{0.3;0.7}"},
                      {"=MAKEARRAY(2,3,LAMBDA(r,c,r*10+c))", "{11,12,13;21,22,23}"},
                      {"=MAKEARRAY(2.9,1.2,LAMBDA(r,c,r))", "{1;2}"},
                      {"=MAKEARRAY(\"3\",TRUE,LAMBDA(r,c,r))", "{1;2;3}"},
                      {"=MAKEARRAY(0,5,LAMBDA(r,c,1))", "#VALUE!"},
                      {"=MAKEARRAY(-1,5,LAMBDA(r,c,1))", "#VALUE!"},
                      {"=MAKEARRAY(0.5,5,LAMBDA(r,c,1))", "#VALUE!"},
                      {"=MAKEARRAY(1025,1024,LAMBDA(r,c,0))", "#VALUE!"},
                      {"=MAKEARRAY(1048577,1,LAMBDA(r,c,0))", "#VALUE!"},
                      {"=MAKEARRAY(1E+300,1E+300,LAMBDA(r,c,0))", "#VALUE!"},
                      {"=MAKEARRAY({2,3},2,LAMBDA(r,c,1))", "#VALUE!"},
                      {"=MAKEARRAY(1/0,2,LAMBDA(r,c,1))", "#DIV/0!"},
                      {"=MAKEARRAY(2,2,7)", "{#VALUE!,#VALUE!;#VALUE!,#VALUE!}"},
                      {"=MAKEARRAY(2,2,LAMBDA(x,x))", "{#VALUE!,#VALUE!;#VALUE!,#VALUE!}"},
                      {"=MAKEARRAY(1,2,LAMBDA(r,c,{1,2}))", "{{1,2},{1,2}}"},
                      {"=MAKEARRAY(1,1,LAMBDA(r,c,r+c))", "{2}"},
                      {"=BYROW({1;2},LAMBDA(r,SUM(BYCOL({1,2},LAMBDA(c,c*r)))))", "{3;6}"},
                      // A LET name shaped like a cell changes with every application.
                      {"=MAP({1,2,3},LAMBDA(x,LET(a1,x,a1*2)))", "{2,4,6}"},
                      {"=MAP({1,2,3},LAMBDA(x,LET(g,LAMBDA(n,n*x),g(5))))", "{5,10,15}"},
                  });
}

TEST(HigherOrder, InvariantMemo) {
  Fixture f;
  auto parsed = parser::parse_formula("=LAMBDA(a1,a1+B1+SUM(C1:C3)*2+LET(k,2,k))");
  ASSERT_TRUE(parsed);
  const ASTNode& root = parsed->ast.root();
  const auto& args = root.as<ASTNode::Function>().args;
  std::vector<LambdaParam> params{{"A1", false}};
  const ASTNode& body = args[1];
  auto set = collect_invariant_subexpressions(body, params);
  // B1, SUM(C1:C3)*2 and the literal 2 inside LET are members; a1 is not.
  std::vector<std::string> kinds;
  for (const ASTNode* n : set) kinds.push_back(std::string(parser::debug_text(n->kind())));
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{"BinaryOp", "CellReference", "Number"}));
  auto whole = parser::parse_formula("=42");
  EXPECT_EQ(collect_invariant_subexpressions(whole->ast.root(), params).size(), 1u);
  auto rnd = parser::parse_formula("=x+rand()");
  EXPECT_TRUE(collect_invariant_subexpressions(rnd->ast.root(), params).empty());
}

TEST(HigherOrder, InvariantPartsEvaluatedOncePerLoop) {
  Fixture f;
  f.wb.range_reads = 0;
  EXPECT_EQ(show(f.wb.eval("=BYROW(A1:B2,LAMBDA(r,SUM(r)/SUM(C1:C3)))")), "{0.5;1.16666666666667}");
  EXPECT_EQ(f.wb.range_reads, 2u);  // A1:B2 once, C1:C3 once for both rows
  f.wb.range_reads = 0;
  // The inner BYCOL sets the outer memo aside and gives it back.
  EXPECT_EQ(show(f.wb.eval("=BYROW(A1:B2,LAMBDA(r,SUM(BYCOL(r,LAMBDA(c,c+SUM(C1:C3))))+SUM(C1:C3)))")),
            "{21;25}");
  EXPECT_EQ(f.wb.range_reads, 4u);  // A1:B2, the inner C1:C3 once per row, the outer once
  f.wb.range_reads = 0;
  EXPECT_EQ(show(f.wb.eval("=MAP({1,2,3},LAMBDA(x,SUM(C1:C3)))")), "{6,6,6}");
  EXPECT_EQ(f.wb.range_reads, 1u);
}

TEST(OrderStatistics, PercentilesRanksMedianMode) {
  Fixture f;
  run_cases(f.wb, {
                      {"=PERCENTILE.INC({1,2,3,4},0.25)", "1.75"},
                      {"=PERCENTILE({1,2,3,4},0)", "1"},
                      {"=PERCENTILE({1,2,3,4},1)", "4"},
                      {"=PERCENTILE.EXC({1,2,3,4},0.2)", "1"},
                      {"=PERCENTILE.EXC({1,2,3,4},0.8)", "4"},
                      {"=PERCENTILE.EXC({1,2,3,4},0.1)", "#NUM!"},
                      {"=PERCENTILE.EXC({1,2,3,4},0)", "#NUM!"},
                      {"=PERCENTILE.EXC(7,0.5)", "7"},
                      {"=QUARTILE.INC({1,2,3,4},1)", "1.75"},
                      {"=QUARTILE({1,2,3,4},2.9)", "2.5"},
                      {"=QUARTILE.INC({1,2,3,4},4.5)", "#NUM!"},
                      {"=QUARTILE.EXC({1,2,3,4,5,6,7},1)", "2"},
                      {"=QUARTILE.EXC({1,2,3,4,5,6,7},TRUE)", "2"},
                      {"=QUARTILE.EXC({1,2,3,4,5,6,7},FALSE)", "#NUM!"},
                      {"=PERCENTILE(\"5\",0.5)", "#NUM!"},
                      {"=PERCENTILE(D1:D2,0.5)", "#DIV/0!"},
                      {"=PERCENTILE(D1:D2,2)", "#NUM!"},
                      {"=PERCENTILE({1,2},\" 0.5 \")", "1.5"},
                      {"=PERCENTILE({1,2},\"\")", "#VALUE!"},
                      {"=PERCENTILE({1,3},\"12:00\")", "2"},
                      {"=PERCENTILE({1,2})", "#VALUE!"},
                      {"=PERCENTILE(D3,1/0)", "#N/A"},
                      {"=RANK(3,{1,3,3,5})", "2"},
                      {"=RANK.AVG(3,{1,3,3,5})", "2.5"},
                      {"=RANK(3,{1,3,3,5},1)", "2"},
                      {"=RANK.AVG(3,{1,3,3,5},1)", "2.5"},
                      {"=RANK(5,{1,3,3,5})", "1"},
                      {"=RANK.AVG(1,{1,3,3,5})", "4"},
                      {"=RANK(3.00000000005,{1,3,5})", "2"},
                      {"=RANK(4,{1,3,5})", "#N/A"},
                      {"=RANK(2,{\"1\",2,3})", "2"},
                      {"=RANK(\"3\",{1,3,5})", "2"},
                      {"=RANK(TRUE,{0,1})", "1"},
                      {"=RANK(1,{1,3,5},0.5)", "3"},
                      {"=RANK(1,{1,3,5},-1)", "1"},
                      {"=RANK(1,{1,3,5},\"x\")", "#VALUE!"},
                      {"=RANK({1,2},{1,2})", "#VALUE!"},
                      {"=RANK(2,2)", "1"},
                      {"=RANK(1/0,A1:A2)", "#DIV/0!"},
                      {"=RANK(1,D1:D2)", "#DIV/0!"},
                      {"=RANK(1,D1:D2,\"x\")", "#VALUE!"},
                      {"=RANK(1)", "#VALUE!"},
                      {"=SMALL({3,1,2},1)", "1"},
                      {"=SMALL({3,1,2},3)", "3"},
                      {"=SMALL({3,1,2},4)", "#NUM!"},
                      {"=LARGE({3,1,2},1)", "3"},
                      {"=SMALL({2,2,5},2)", "2"},
                      {"=LARGE({2,2,5},3)", "2"},
                      {"=SMALL({3,1,2},2.9)", "2"},
                      {"=SMALL({3,1,2},\"2\")", "2"},
                      {"=SMALL({3,1,2},TRUE)", "1"},
                      {"=SMALL({3,1,2},0)", "#NUM!"},
                      {"=SMALL({3,1,2},\"two\")", "#VALUE!"},
                      {"=SMALL({\"0\",TRUE,5},1)", "5"},
                      {"=SMALL(D1:D3,1)", "#DIV/0!"},
                      {"=SMALL(D1:D3,0)", "#NUM!"},
                      {"=LARGE(7,1)", "7"},
                      {"=SMALL({1,2},{1,2})", "#VALUE!"},
                      // A range or array where one number is wanted is not
                      // taken element by element by these functions.
                      {"=LARGE(A1:B2,C1:C2)", "#VALUE!"},
                      {"=PERCENTILE({1,2},{0,1})", "#VALUE!"},
                      {"=QUARTILE.INC({1,2},C1:C2)", "#VALUE!"},
                      {"=RANK.AVG(C1:C2,{1,2,3})", "#VALUE!"},
                      {"=MEDIAN(1,2,3,4)", "2.5"},
                      {"=MEDIAN({5,1,3})", "3"},
                      {"=MEDIAN(\"3\",TRUE,5)", "5"},
                      {"=MEDIAN(\"a\")", "#NUM!"},
                      {"=MEDIAN()", "#VALUE!"},
                      {"=MEDIAN(1E+308,1.5E+308)", "#NUM!"},
                      {"=MEDIAN(D1:D2,5)", "#DIV/0!"},
                      {"=MODE(D1:D2,5)", "#DIV/0!"},
                      {"=MODE(1,2,2,3,3)", "2"},
                      {"=MODE(3,3,2,2)", "3"},
                      {"=MODE(1,2,3)", "#N/A"},
                      {"=MODE()", "#N/A"},
                      {"=MODE(\"1\",\"1\")", "#N/A"},
                      {"=MODE(1,1.0000000001)", "#N/A"},
                      {"=MODE.SNGL({1,2;2,1})", "1"},
                      {"=PERCENTRANK({1,2,3,4,5},2)", "0.25"},
                      {"=PERCENTRANK.EXC({1,2,3,4,5},2)", "0.333"},
                      {"=PERCENTRANK({1,2,3,4,5},2.5)", "0.375"},
                      {"=PERCENTRANK.EXC({1,2,3,4,5},2.5)", "0.416"},
                      {"=PERCENTRANK({1,2,3,4},3)", "0.666"},
                      {"=PERCENTRANK({1,2,3,4},3,1)", "0.6"},
                      {"=PERCENTRANK({1,2,3,4},3,2.9)", "0.66"},
                      {"=PERCENTRANK({1,2,2,3},2)", "0.333"},
                      {"=PERCENTRANK({1,2,3},1)", "0"},
                      {"=PERCENTRANK({1,2,3},3)", "1"},
                      {"=PERCENTRANK.EXC({1,2,3},1)", "0.25"},
                      {"=PERCENTRANK({5},5)", "0"},
                      {"=PERCENTRANK.EXC({5},5)", "0.5"},
                      {"=PERCENTRANK({5},6)", "#N/A"},
                      {"=PERCENTRANK({1,2,3},0.5)", "#N/A"},
                      {"=PERCENTRANK({\"a\"},1)", "#NUM!"},
                      {"=PERCENTRANK({1,2,3},2,0)", "#NUM!"},
                      {"=PERCENTRANK({1,2,3},2,TRUE)", "0.5"},
                      {"=PERCENTRANK({1,2,3},2,400)", "#NUM!"},
                      {"=PERCENTRANK(#N/A,\"x\")", "#N/A"},
                      {"=PERCENTRANK({1,2},\"x\")", "#VALUE!"},
                      {"=PERCENTRANK({1,2},{1,2})", "#VALUE!"},
                      {"=PERCENTRANK({1,2})", "#VALUE!"},
                  });
}

// A context that serves order statistics from a shared sorted range cache.
class CachedWorkbook : public EvalContext {
 public:
  explicit CachedWorkbook(MemoryWorkbook& wb) : wb_(wb) {}
  CellValue cell_value(const CellRef& r) const override { return wb_.cell_value(r); }
  std::expected<CellValue, CellErrorKind> range_values(const CellRef& a, const CellRef& b,
                                                       RangeType t) const override {
    return wb_.range_values(a, b, t);
  }
  std::vector<SheetId> sheet_span(SheetId a, SheetId b) const override { return wb_.sheet_span(a, b); }
  SheetId current_sheet() const override { return wb_.current_sheet(); }
  CellId current_cell() const override { return wb_.current_cell(); }
  const Mirror& mirror() const override { return wb_.mirror(); }
  std::vector<std::vector<CellValue>> table_area_values(const Area& a) const override {
    return wb_.table_area_values(a);
  }
  SortedNumbers sorted_numbers_of_arg(const ASTNode& node, std::span<const CellValue> values) const override {
    return cache.lookup(*this, node, values);
  }
  mutable SortedRangeCache cache;

 private:
  MemoryWorkbook& wb_;
};

TEST(OrderStatistics, SortedRangeCacheFollowsColumnWrites) {
  Fixture f;
  CachedWorkbook ctx(f.wb);
  auto eval = [&](std::string_view text) {
    auto parsed = f.wb.parse(text);
    return show(sync_block_on(parsed->ast.root(), ctx));
  };
  EXPECT_EQ(eval("=MEDIAN(C1:C3)"), "2");
  EXPECT_EQ(eval("=SMALL(C3:C1,1)"), "1");  // bottom-up shares the entry
  EXPECT_EQ(ctx.cache.hits(), 1u);
  EXPECT_EQ(ctx.cache.misses(), 1u);
  f.wb.set("B5", 9);  // another column: still valid
  EXPECT_EQ(eval("=LARGE(C1:C3,1)"), "3");
  EXPECT_EQ(ctx.cache.hits(), 2u);
  f.wb.set("C2", 10);  // the column changed: rebuilt
  EXPECT_EQ(eval("=LARGE(C1:C3,1)"), "10");
  EXPECT_EQ(ctx.cache.rebuilds(), 2u);
  EXPECT_EQ(eval("=SMALL(D1:D3,1)"), "#DIV/0!");  // errors are never stored
  EXPECT_EQ(eval("=SMALL(D1:D3,1)"), "#DIV/0!");
  EXPECT_EQ(ctx.cache.size(), 1u);
  EXPECT_EQ(eval("=SMALL(A1:B2,1)"), "1");  // two columns: not cached
  EXPECT_EQ(eval("=SMALL(((C1:C3)),1)"), "2");
  EXPECT_EQ(ctx.cache.size(), 1u);
}

TEST(Names, DefinedNamesAndQualifiedNames) {
  Fixture f;
  f.wb.define_name(NameScope::workbook(), "Rate", "0.5");
  f.wb.define_name(NameScope::sheet(f.s2), "rate", "2");
  f.wb.define_name(NameScope::workbook(), "Plus1", "=A1+1");
  f.wb.define_name(NameScope::sheet(f.s2), "N", "A1+1");
  f.wb.define_name(NameScope::workbook(), "Loop", "=Loop");
  f.wb.define_name(NameScope::sheet(f.s2), "Self", "Sheet2!Self+1");
  f.wb.define_name(NameScope::workbook(), "Double", "=LAMBDA(x,x*2)");
  f.wb.define_name(NameScope::workbook(), "Broken", "=1+");
  f.wb.define_name(NameScope::workbook(), "Gone", "#REF!");
  f.wb.define_name(NameScope::workbook(), "Txt", "\"a\"\"b\"");
  f.wb.define_name(NameScope::workbook(), "Cells", "Sheet1!$A$1:$B$2");
  run_cases(f.wb, {
                      {"=RATE*2", "1"},
                      {"=Sheet2!Rate", "2"},
                      {"=Sheet2!Plus1", "2"},
                      {"=Sheet1!Rate", "0.5"},
                      {"=Sheet2!N", "2"},
                      {"=Nope", "#NAME?(Undefined name 'Nope')"},
                      {"=Sheet2!Nope", "#NAME?"},
                      {"=Loop", "#REF!(Circular reference in name 'Loop')"},
                      {"=Loop+1", "#REF!"},
                      {"=Sheet2!Self", "#REF!"},
                      {"=LET(Rate,2,Sheet2!Rate)", "2"},
                      {"=Double(4)", "#NAME?(Unknown function 'DOUBLE')"},
                      {"=Broken", "#NAME?(Undefined name 'Broken')"},
                      {"=Gone", "#REF!"},
                      {"=Txt", "\"a\"b\""},
                      {"=SUM(Cells)", "10"},
                      {"=ISOMITTED(Gone)", "#REF!"},
                  });
}

TEST(Names, ResolutionHelpers) {
  Fixture f;
  const Mirror& m = f.wb.mirror();
  EXPECT_EQ(m.sheet_id_by_name("sheet1"), f.s1);
  SheetId amp = f.wb.add_sheet("R&D");
  EXPECT_EQ(m.sheet_id_by_name("R&amp;D"), amp);
  EXPECT_EQ(unescape_xml_entities("a&lt;b&#65;&#x42;&bogus;&"), "a<bAB&bogus;&");
  struct Literal {
    const char* text;
    const char* expected;
  };
  for (const Literal& l : std::initializer_list<Literal>{{"42", "42"},
                                                         {"true", "TRUE"},
                                                         {"#N/A", "#N/A"},
                                                         {"", "#REF!"},
                                                         {"#ref!", "#REF!"},
                                                         {"Sheet1!#REF!", "#REF!"},
                                                         {"=Sheet1!A1:B2", "text:=Sheet1!A1:B2"},
                                                         {"=SUM(A1:A3)", "text:=SUM(A1:A3)"},
                                                         {"=42", "text:=42"},
                                                         {"=", "text:="},
                                                         {"'My Sheet'!#REF!", "#REF!"},
                                                         {"\"a\"b\"c\"", "\"a\"b\"c\""},
                                                         {"1e-400", "0"}}) {
    NameTarget t = parse_name_literal(l.text);
    std::string got;
    if (auto* v = std::get_if<NameTarget::Value>(&t.value)) got = show(v->value);
    else if (auto* e = std::get_if<NameTarget::Error>(&t.value)) got = show(CellValue::error(e->kind));
    else if (auto* ft = std::get_if<NameTarget::FormulaText>(&t.value)) got = "text:" + ft->text;
    EXPECT_EQ(got, l.expected) << l.text;
  }
}

// Identity references of a defined name: the first one decides; an id that
// no longer resolves falls back to the formula text, except in a rectangle.
TEST(Names, TargetsOfIdentityReferences) {
  Fixture f;
  Mirror& m = f.wb.mutable_mirror();
  const RowId r4(7, 1), r6(7, 2), r6_other(7, 3);
  const ColId c1(8, 1), c3(8, 2);
  std::vector<RowId> rows1, rows2;
  for (std::uint64_t r = 0; r < 7; ++r) {
    rows1.emplace_back(5, r);
    rows2.emplace_back(6, r);
  }
  rows1[4] = r4;
  rows1[6] = r6;
  rows2[6] = r6_other;
  const std::vector<ColId> cols1 = {ColId(9, 0), c1, ColId(9, 2), c3};
  m.set_axis_ids(f.s1, rows1, cols1);
  m.set_axis_ids(f.s2, rows2, {});
  const CellId gone(99, 99);
  auto target = [&](types::IdentityRef ref, std::optional<std::string> text) -> std::string {
    DefinedNameEntry e;
    e.identity_refs.push_back(std::move(ref));
    e.formula_text = std::move(text);
    NameTarget t = resolve_name_target(f.wb, e);
    if (auto* r = std::get_if<NameTarget::Range>(&t.value))
      return fmt::format("{}:{},{}:{},{}", r->sheet == f.s1 ? "s1" : "s2", r->start_row, r->start_col, r->end_row,
                         r->end_col);
    if (auto* ft = std::get_if<NameTarget::FormulaText>(&t.value)) return "text:" + ft->text;
    if (auto* e = std::get_if<NameTarget::Error>(&t.value)) return show(CellValue::error(e->kind));
    return "?";
  };
  // Sheet1's used extent is 4 columns (A:D) and 9 rows (to D9); Sheet2's 1 x 1.
  EXPECT_EQ(target(types::IdentityCellRef{gone}, "Sheet1!$B$2"), "text:Sheet1!$B$2");
  EXPECT_EQ(target(types::IdentityCellRef{gone}, std::nullopt), "#REF!");
  EXPECT_EQ(target(types::IdentityRectRangeRef{f.s1, r4, c1, r6, c3}, "A1"), "s1:4,1:6,3");
  EXPECT_EQ(target(types::IdentityRectRangeRef{f.s1, r4, c1, r6_other, c3}, "A1"), "#REF!");
  EXPECT_EQ(target(types::IdentityFullRowRef{r4}, std::nullopt), "s1:4,0:4,3");
  EXPECT_EQ(target(types::IdentityFullColRef{c3}, std::nullopt), "s1:0,3:8,3");
  EXPECT_EQ(target(types::IdentityFullRowRef{r6_other}, std::nullopt), "s2:6,0:6,0");
  EXPECT_EQ(target(types::ExternalCellRef{}, "A1"), "#REF!");
  EXPECT_EQ(reference_key_text(CellRef::positional(f.s1, 9, 27)), "AB10");
  EXPECT_EQ(reference_key_text(CellRef::resolved(CellId(0, 1))), "__resolved_00000000-0000-0000-0000-000000000001");
}

TEST(ReferenceInfo, RowColumnRowsColumnsSheetsCell) {
  Fixture f;
  f.wb.set_formula_record(f.s1, "E1", "=1+2");
  run_cases(f.wb, {
                      {"=ROW(C5)", "5"},
                      {"=COLUMN(C5)", "3"},
                      {"=ROW(B2:B4)", "{2;3;4}"},
                      {"=COLUMN(B2:D2)", "{2,3,4}"},
                      {"=ROW(B4:B2)", "{2;3;4}"},
                      {"=ROW()", "9"},
                      {"=COLUMN()", "4"},
                      {"=ROW((C5))", "#VALUE!"},
                      {"=ROW(#REF!)", "#REF!"},
                      {"=ROW(A1,B7)", "1"},
                      {"=ROWS(A1:A10)", "10"},
                      {"=ROWS(A10:A1)", "10"},
                      {"=ROWS(C5)", "1"},
                      {"=ROWS({1,2;3,4;5,6})", "3"},
                      {"=COLUMNS({1,2,3})", "3"},
                      {"=ROWS(5)", "1"},
                      {"=ROWS(1/0)", "1"},
                      {"=SHEETS()", "2"},
                      {"=SHEETS(A1)", "1"},
                      {"=SHEETS(1/0)", "#DIV/0!"},
                      {"=CELL(\"ROW\",B7)", "7"},
                      {"=CELL(\"address\",C12)", "\"$C$12\""},
                      {"=CELL(\"address\",AB3)", "\"$AB$3\""},
                      {"=CELL(\"row\")", "#N/A"},
                      {"=CELL(\"row\",5)", "#VALUE!"},
                      {"=CELL(7)", "#VALUE!(CELL: first argument must be a text info_type)"},
                      {"=CELL(1/0)", "#DIV/0!"},
                      {"=CELL(\"type\",A1)", "\"v\""},
                      {"=CELL(\"type\",Z99)", "\"b\""},
                      {"=CELL(\"contents\",B2)", "4"},
                      {"=CELL(\"width\",A1)", "#N/A(CELL: unsupported info_type \"width\")"},
                      {"=SINGLE(A1:A10)", "<empty>"},
                      {"=SINGLE(B1:E1)", "1"},
                      {"=SINGLE(A1:B1)", "#VALUE!(@: caller column D not in range cols A..=B)"},
                      {"=ISFORMULA(E1)", "TRUE"},
                      {"=ISFORMULA(A1)", "FALSE"},
                      {"=ISFORMULA(Z40)", "FALSE"},
                      {"=ISFORMULA(A1:A2)", "#VALUE!"},
                      {"=ISFORMULA()", "#VALUE!"},
                      {"=ISFORMULA(Sheet2!E1)", "FALSE"},
                      {"=FORMULATEXT(E1)", "\"=1+2\""},
                      {"=FORMULATEXT(A1)", "#N/A"},
                      {"=FORMULATEXT(E1:F5)", "\"=1+2\""},
                      {"=FORMULATEXT(5)", "#VALUE!"},
                      {"=FORMULATEXT([Book2]Sheet1!A1)", "#N/A"},
                      {"=FORMULATEXT(NoSuch!A1)", "#REF!"},
                  });
  // References parsed without a sheet lie on the sheet of the cell being
  // evaluated, a range's corners as much as a single cell.
  for (const char* text : {"=FORMULATEXT(E1)", "=FORMULATEXT(E1:F5)"}) {
    auto parsed = parser::parse_formula(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(show(sync_block_on(parsed->ast.root(), f.wb)), "\"=1+2\"") << text;
  }
}

TEST(References, StructuredReferences) {
  Fixture f;
  // Table T on A1:B3 with headers (A1:B1 hold 1, 2 as header texts here).
  f.wb.add_table("Sales", Area{f.s1, 0, 0, 1, 1}, true, false, {"Qty", "Price"});
  run_cases(f.wb, {
                      {"=Sales[Price]", "{4}"},
                      {"=SUM(Sales[[#All],[Qty]])", "4"},
                      {"=Sales[#Headers]", "{1,2}"},
                      {"=Nope[Qty]", "#REF!"},
                      {"=Sales[Nope]", "#REF!"},
                  });
}

}  // namespace
}  // namespace vek::engine::testing

namespace vek::engine::testing {
namespace {

// The math and engineering families reached from formulas: lifting over
// ranges and array literals, omitted arguments, array results.
TEST(MathAndEngineering, ThroughFormulas) {
  Fixture f;
  run_cases(f.wb, {
                      {"=ROUND(1.005,2)", "1.01"},
                      {"=ROUND(A1:B2/3,2)", "{0.33,0.67;1,1.33}"},
                      {"=MOD({-7,7},{3;-3})", "{2,1;-1,-2}"},
                      {"=LOG(100)", "2"},
                      {"=LOG(8,)", "0.903089986991943"},  // the omitted base is 10
                      {"=SQRT(-4)", "#NUM!(SQRT: number must be >= 0, got -4)"},
                      {"=POWER(-8,1/3)=(-8)^(1/3)", "TRUE"},
                      {"=PRODUCT(A1:B2)", "24"},
                      {"=SUMSQ(A1:B2,5)", "55"},
                      {"=MMULT(A1:B2,A1:B2)", "{7,10;15,22}"},
                      {"=MDETERM(A1:B2)", "-2"},
                      {"=MUNIT(2)", "{1,0;0,1}"},
                      {"=ROWS(RANDARRAY(3,2))", "3"},
                      {"=GCD(A1:B2,6)", "1"},
                      {"=FACT(C1:C3)", "{6;1;2}"},
                      {"=DEC2BIN(A1:A2,4)", "{\"0001\";\"0011\"}"},
                      {"=IMSUM(\"1+i\",\"2-3i\")", "\"3-2i\""},
                      {"=CONVERT(A1:A2,\"km\",\"m\")", "{1000;3000}"},
                      {"=BESSELJ(0,0)", "1"},
                  });
}

}  // namespace
}  // namespace vek::engine::testing
