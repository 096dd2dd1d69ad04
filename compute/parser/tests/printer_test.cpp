#include "vek/parser/printer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tree_shape.hpp"
#include "vek/parser/parse.hpp"

namespace vek::parser {
namespace {

struct RoundTrip {
  const char* text;
  const char* printed;
};

// Parse, print, parse again: the same tree. Covers every node kind that
// parsing produces without a resolver, every reference kind and the operator
// precedence levels.
TEST(FormulaPrinter, RoundTrip) {
  const RoundTrip cases[] = {
      // literals
      {"=1", "1"},
      {"=0.1", "0.1"},
      {"=1e3", "1000"},
      {"=1E-7", "0.0000001"},
      {"=123456789012345678", "123456789012345680"},
      {"=\"a\"\"b\"", "\"a\"\"b\""},
      {"=\"\"", "\"\""},
      {"=true", "TRUE"},
      {"=FALSE", "FALSE"},
      {"=#n/a", "#N/A"},
      {"=#GETTING_DATA", "#GETTING_DATA"},
      // operators and precedence
      {"=1+2*3", "1+2*3"},
      {"=(1+2)*3", "(1+2)*3"},
      {"=2^3^2", "2^3^2"},
      {"=(2^3)^2", "(2^3)^2"},
      {"=-2^2", "-2^2"},
      {"=-A1%", "-A1%"},
      {"=1-2-3", "1-2-3"},
      {"=1-(2-3)", "1-(2-3)"},
      {"=1 & 2 = 3", "1&2=3"},
      {"=A1<>B1", "A1<>B1"},
      {"=A1<=1", "A1<=1"},
      {"=A1>=1", "A1>=1"},
      {"=A1<1", "A1<1"},
      {"=A1>1", "A1>1"},
      {"=8/2*3", "8/2*3"},
      {"=+1", "+1"},
      {"=@A1:B2", "@A1:B2"},
      {"=A1:B2 C3", "A1:B2 C3"},
      {"=SUM((B2:C3) C2:C9)", "SUM((B2:C3) C2:C9)"},
      {"=A1:C3 (B1:B5,C2:C2)", "A1:C3 (B1:B5,C2:C2)"},
      {"=(A1) (B1)", "(A1) (B1)"},
      {"=(A1)(B1)", "(A1)(B1)"},
      {"=A1#", "ANCHORARRAY(A1)"},
      {"=A1:INDEX(B:B,1)", "A1:INDEX(B:B,1)"},
      {"=(A1):B2", "(A1):B2"},
      // calls, names, arrays, unions
      {"=sum(1)", "SUM(1)"},
      {"=_xlfn.CONCAT(\"a\",\"b\")", "_xlfn.CONCAT(\"a\",\"b\")"},
      {"=IF(A1,,2)", "IF(A1,,2)"},
      {"=NOW()", "NOW()"},
      {"=SUM(A1,)", "SUM(A1,)"},
      {"=LAMBDA(x,x+1)(5)", "LAMBDA(x,x+1)(5)"},
      {"=LAMBDA([x],x)", "LAMBDA([x],x)"},
      {"=(A1)(2)(3)", "(A1)(2)(3)"},
      {"=LET(rate,0.1,rate*A1)", "LET(rate,0.1,rate*A1)"},
      {"=SUM((A1,B1))", "SUM((A1,B1))"},
      {"=(A1:B2,D4)", "(A1:B2,D4)"},
      {"={1,2;3}", "{1,2;3}"},
      {"={1,-2;\"a\",TRUE}", "{1,-2;\"a\",TRUE}"},
      // references
      {"=$A$1", "$A$1"},
      {"=A$1:$B2", "A$1:$B2"},
      {"=A:C", "A:C"},
      {"=$A:$C", "$A:$C"},
      {"=A1:C", "A:C"},
      {"=1:3", "1:3"},
      {"=$1:$3", "$1:$3"},
      {"=#REF!A1", "#REF!"},
      {"=Sheet1!A1", "Sheet1!A1"},
      {"='Sheet1'!A1", "Sheet1!A1"},
      {"='My Sheet'!A1:B2", "'My Sheet'!A1:B2"},
      {"='It''s'!A1", "'It''s'!A1"},
      {"='A1'!B2", "'A1'!B2"},
      {"=Sheet1!#REF!", "Sheet1!#REF!"},
      {"=Sheet1!Rate", "Sheet1!Rate"},
      {"=Sheet1!A1#", "ANCHORARRAY(Sheet1!A1)"},
      {"=Sheet1:Sheet3!A1", "Sheet1:Sheet3!A1"},
      {"='Jan:Feb 2'!A1", "'Jan:Feb 2'!A1"},
      {"=[1]Sheet1!A1", "'[1]Sheet1'!A1"},
      {"=[1]Rate", "[1]Rate"},
      {"='[Book.xlsx]Data'!A1", "'[Book.xlsx]Data'!A1"},
      {"='[Book.xlsx]Jan:Mar'!A1", "'[Book.xlsx]Jan:Mar'!A1"},
      {"=[1]'Jan:Mar'!B2", "'[1]Jan:Mar'!B2"},
      {"=Sales[Amount]", "Sales[Amount]"},
      {"=Sales[#Totals]", "Sales[[#Totals]]"},
      {"=Sales[@Amount]", "Sales[[#This Row],[Amount]]"},
      {"=Sales[[#Headers],[Jan]:[Mar]]", "Sales[[#Headers],[Jan]:[Mar]]"},
      {"=Sales[[#All]]", "Sales[[#All]]"},
      {"=Sales[#Data]", "Sales[[#Data]]"},
      // a realistic mix
      {"=IF(SUM(A1:A10)>0,VLOOKUP($B2,'Price List'!$A:$D,4,FALSE),\"n/a\")",
       "IF(SUM(A1:A10)>0,VLOOKUP($B2,'Price List'!$A:$D,4,FALSE),\"n/a\")"},
  };
  for (const auto& c : cases) {
    auto first = parse_formula(c.text);
    ASSERT_TRUE(first) << c.text;
    std::string printed = formula_text(first->ast.root());
    EXPECT_EQ(printed, c.printed) << c.text;
    auto second = parse_formula(printed);
    ASSERT_TRUE(second) << c.text << " printed as " << printed;
    EXPECT_EQ(second->ast, first->ast) << c.text << " printed as " << printed;
  }
  // Large numbers print all their digits and read back exactly.
  auto big = parse_formula("=1e300");
  std::string printed = formula_text(big->ast.root());
  EXPECT_EQ(printed, "1" + std::string(300, '0'));
  EXPECT_EQ(parse_formula(printed)->ast, big->ast);
}

// Trees built directly: the printer adds nothing of its own.
class PrintTree : public ::testing::Test {
 protected:
  AstArena arena;
  const ASTNode* node(ASTNode n) { return arena.node(n); }
  ASTNode num(double v) { return ASTNode{ASTNode::Number{v}}; }
  ASTNode cell(std::uint32_t row, std::uint32_t col) {
    return ASTNode{CellRefNode{CellRef::positional(SheetId{}, row, col), false, false}};
  }
  std::string print(const ASTNode& n) { return formula_text(n); }
};

TEST_F(PrintTree, Numbers) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {123.0, "123"},
      {-42.0, "-42"},
      {2.5, "2.5"},
      {-5.0, "-5"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {-1.5e-3, "-0.0015"},
      {1.5e16, "15000000000000000"},
      {std::numeric_limits<double>::infinity(), "1E+308"},
      {-std::numeric_limits<double>::infinity(), "-1E+308"},
      {std::nan(""), "#NUM!"},
  };
  for (const auto& c : cases) EXPECT_EQ(print(num(c.value)), c.text) << c.value;
}

TEST_F(PrintTree, Examples) {
  auto text = [&](std::string_view s) { return ASTNode{ASTNode::Text{arena.text(s)}}; };
  EXPECT_EQ(print(text("")), "\"\"");
  EXPECT_EQ(print(text("\"")), "\"\"\"\"");
  EXPECT_EQ(print(text("a\"b")), "\"a\"\"b\"");

  ASTNode sum{ASTNode::BinaryOp{BinaryOperator::Add, node(num(1)), node(num(2))}};
  EXPECT_EQ(print(ASTNode{ASTNode::BinaryOp{BinaryOperator::Mul, node(sum), node(num(3))}}),
            "1+2*3");
  ASTNode paren{ASTNode::Paren{node(sum)}};
  EXPECT_EQ(print(ASTNode{ASTNode::BinaryOp{BinaryOperator::Mul, node(paren), node(num(3))}}),
            "(1+2)*3");
  EXPECT_EQ(print(ASTNode{ASTNode::UnaryOp{UnaryOperator::Minus, node(num(5))}}), "-5");

  ASTNode a1b2{RangeRef{CellRef::positional({}, 0, 0), CellRef::positional({}, 1, 1), {}, {},
                        RangeType::CellRange}};
  ASTNode b1c3{RangeRef{CellRef::positional({}, 0, 1), CellRef::positional({}, 2, 2), {}, {},
                        RangeType::CellRange}};
  EXPECT_EQ(print(ASTNode{ASTNode::BinaryOp{BinaryOperator::Intersect, node(a1b2), node(b1c3)}}),
            "A1:B2 B1:C3");
  EXPECT_EQ(print(ASTNode{RangeRef{CellRef::positional({}, 0, 0), CellRef::positional({}, 0, 0),
                                   {}, {}, RangeType::CellRange}}),
            "A1:A1");
  EXPECT_EQ(print(ASTNode{CellRefNode{CellRef::positional({}, 9, 2), true, true}}), "$C$10");

  auto unresolved = [&](std::string_view name) {
    return ASTNode{ASTNode::UnresolvedSheetRef{arena.text(name), node(cell(0, 0))}};
  };
  EXPECT_EQ(print(unresolved("My Sheet")), "'My Sheet'!A1");
  EXPECT_EQ(print(unresolved("O'Brien")), "'O''Brien'!A1");
  EXPECT_EQ(print(unresolved("Data")), "Data!A1");
  EXPECT_EQ(print(ASTNode{ASTNode::UnresolvedThreeDRef{"Jan", "Feb 2", node(cell(0, 0))}}),
            "'Jan:Feb 2'!A1");
  EXPECT_EQ(print(ASTNode{ASTNode::UnresolvedThreeDRef{"Jan", "Mar", node(cell(0, 0))}}),
            "Jan:Mar!A1");
  EXPECT_EQ(print(ASTNode{ASTNode::ExternalSheetRef{{"[Book.xlsx]"}, "Data", node(cell(0, 0))}}),
            "'[Book.xlsx]Data'!A1");
  EXPECT_EQ(print(ASTNode{ASTNode::ExternalNameRef{{"[1]"}, "Rates"}}), "[1]Rates");

  ASTNode sum_args[] = {cell(0, 0), ASTNode{ASTNode::Omitted{}}};
  EXPECT_EQ(print(ASTNode{ASTNode::Function{FunctionName::from_static("SUM"),
                                            arena.nodes(sum_args)}}),
            "SUM(A1,)");
  EXPECT_EQ(print(ASTNode{ASTNode::Function{FunctionName::from_static("NOW"), {}}}), "NOW()");

  ASTNode row1[] = {num(1), num(2)};
  ASTNode row2[] = {num(3), num(4)};
  NodeList rows[] = {arena.nodes(row1), arena.nodes(row2)};
  EXPECT_EQ(print(ASTNode{ASTNode::Array{arena.rows(rows)}}), "{1,2;3,4}");
  EXPECT_EQ(print(ASTNode{ASTNode::Array{}}), "{}");

  ASTNode members[] = {cell(0, 0), cell(1, 1)};
  EXPECT_EQ(print(ASTNode{ASTNode::Union{arena.nodes(members)}}), "(A1,B2)");
  EXPECT_EQ(print(ASTNode{ASTNode::Union{arena.nodes(std::span(members, 1))}}), "(A1)");

  StructuredRefSpecifier totals[] = {{StructuredRefSpecifier::Special{StructuredRefItem::Totals}}};
  EXPECT_EQ(print(ASTNode{StructuredRef{"Sales", arena.specifiers(totals)}}), "Sales[[#Totals]]");
  EXPECT_EQ(print(ASTNode{StructuredRef{"Table1", {}}}), "Table1[]");
  StructuredRefSpecifier this_row[] = {
      {StructuredRefSpecifier::Special{StructuredRefItem::ThisRow}}};
  EXPECT_EQ(print(ASTNode{StructuredRef{"T", arena.specifiers(this_row)}}), "T[[#This Row]]");

  EXPECT_EQ(print(ASTNode{ASTNode::Error{CellErrorKind::Circ}}), "#REF!");
  EXPECT_EQ(print(ASTNode{ASTNode::OptionalLambdaParam{"x"}}), "[x]");
}

TEST_F(PrintTree, ResolvedReferences) {
  CellRef resolved = CellRef::resolved(CellId(0, 5));
  EXPECT_EQ(print(ASTNode{CellRefNode{resolved, true, true}}), "<resolved>");
  EXPECT_EQ(print(ASTNode{RangeRef{resolved, CellRef::positional({}, 1, 1), {}, {},
                                   RangeType::CellRange}}),
            "<resolved>:B2");
  EXPECT_EQ(print(ASTNode{RangeRef{resolved, CellRef::positional({}, kMaxRowIndex, 2), {}, {},
                                   RangeType::ColumnRange}}),
            "<col-range>");
  EXPECT_EQ(print(ASTNode{RangeRef{CellRef::positional({}, 0, 0), resolved, {}, {},
                                   RangeType::RowRange}}),
            "<row-range>");
  EXPECT_EQ(print(ASTNode{ASTNode::SheetRef{SheetId(0, 1), node(cell(0, 0))}}),
            "Sheet(00000000-0000-0000-0000-000000000001)!A1");
  EXPECT_EQ(print(ASTNode{ASTNode::ThreeDRef{SheetId(0x0123456789abcdefULL, 2), SheetId(0, 3),
                                             node(cell(0, 0))}}),
            "Sheet(01234567-89ab-cdef-0000-000000000002):"
            "Sheet(00000000-0000-0000-0000-000000000003)!A1");
  // Rows and columns print as held, with no bound applied.
  EXPECT_EQ(print(cell(4294967295u, 4294967295u)), "MWLQKWV4294967296");
  EXPECT_EQ(col_letters(0), "A");
  EXPECT_EQ(col_letters(701), "ZZ");
  EXPECT_EQ(col_letters(702), "AAA");
}

TEST_F(PrintTree, DeepTreesPrint) {
  std::string text = "=1";
  for (int i = 0; i < 50000; ++i) text += "-1";
  auto r = parse_formula(text);
  ASSERT_TRUE(r);
  EXPECT_EQ(formula_text(r->ast.root()), text.substr(1));
}

}  // namespace
}  // namespace vek::parser
