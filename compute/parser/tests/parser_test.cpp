#include <gtest/gtest.h>

#include <string>

#include "tree_shape.hpp"
#include "vek/parser/parse.hpp"

namespace vek::parser {
namespace {

using testing::parse_shape;
using testing::shape;
using K = FormulaParseErrorKind;

struct ShapeCase {
  const char* text;
  const char* shape;
};

// Operators, precedence and the expression-level forms.
TEST(ParseFormula, ExpressionShapes) {
  const ShapeCase cases[] = {
      {"=1+2*3", "(+ 1 (* 2 3))"},
      {"=(1+2)*3", "(* (paren (+ 1 2)) 3)"},
      {"=2^3^2", "(^ 2 (^ 3 2))"},
      {"=-2^2", "(neg (^ 2 2))"},
      {"=-2*3", "(* (neg 2) 3)"},
      {"=-A1%", "(neg (% A1))"},
      {"=1-2-3", "(- (- 1 2) 3)"},
      {"=1&2=3", "(= (& 1 2) 3)"},
      {"=1<>2", "(<> 1 2)"},
      {"=1<=2", "(<= 1 2)"},
      {"=1>=2", "(>= 1 2)"},
      {"=1<2", "(< 1 2)"},
      {"=1>2", "(> 1 2)"},
      {"=8/2/2", "(/ (/ 8 2) 2)"},
      {"=1%%", "(% (% 1))"},
      {"=+1", "(pos 1)"},
      {"=--1", "(neg (neg 1))"},
      {"=@A1:B2", "(@ range(A1:B2))"},
      {"  = 1 +\t2 \n", "(+ 1 2)"},
      {"1+1", "(+ 1 1)"},
      {"=\"a\"\"b\"", "\"a\"b\""},
      {"=\"\"", "\"\""},
      {"=#N/A", "Na"},
      {"=#div/0!", "Div0"},
      {"=(1)", "(paren 1)"},
      {"=((1))", "(paren (paren 1))"},
      {"=A1:B2 C3", "(isect range(A1:B2) C3)"},
      {"=A1 B1 C1", "(isect (isect A1 B1) C1)"},
      {"=(B2:C3) C2:C9", "(isect (paren range(B2:C3)) range(C2:C9))"},
      {"=A1:C3 (B1:B5,C2:C2)", "(isect range(A1:C3) (union range(B1:B5) range(C2:C2)))"},
      {"=A1:C3 (B2:D4 C3:E5)", "(isect range(A1:C3) (paren (isect range(B2:D4) range(C3:E5))))"},
      {"=((A1)) (B1)", "(isect (paren (paren A1)) (paren B1))"},
      {"=(A1)(B1)", "(invoke (paren A1) [B1])"},
      {"=(A1) (2)", "(invoke (paren A1) [2])"},
      {"=A1#", "ANCHORARRAY(A1)"},
      {"=Sheet1!A1#", "ANCHORARRAY((sheet 'Sheet1' A1))"},
      {"=A1#+1", "(+ ANCHORARRAY(A1) 1)"},
      {"=LAMBDA(x,x+1)(5)", "(invoke LAMBDA(id:x,(+ id:x 1)) [5])"},
      {"=lambda(x,x)(1)(2)", "(invoke (invoke LAMBDA(id:x,id:x) [1]) [2])"},
      {"=(A1)(2)", "(invoke (paren A1) [2])"},
      {"=LAMBDA([x],x)", "LAMBDA([x],id:x)"},
      {"=LET(x,1,x)", "LET(id:x,1,id:x)"},
      {"=A1:B1", "range(A1:B1)"},
      {"=A1 : B1", "(: A1 B1)"},
      {"=A1:INDEX(B:B,1)", "(: A1 INDEX(cols(B1:B1048576),1))"},
      {"=(A1):B2", "(: (paren A1) B2)"},
      {"=A1:B1:C1", "(: range(A1:B1) C1)"},
      {"=IF(A1,,2)", "IF(A1,_,2)"},
      {"=F()", "F()"},
      {"=F(,)", "F(_,_)"},
      {"=F(1,)", "F(1,_)"},
      {"=F(,1)", "F(_,1)"},
      {"=F( 1 , 2 )", "F(1,2)"},
      {"=FOO (1)", "FOO(1)"},
      {"=SUM((A1,B1))", "SUM((union A1 B1))"},
      {"=(A1:B2,D4,1+1)", "(union range(A1:B2) D4 (+ 1 1))"},
      {"={1,2;3}", "{1,2;3}"},
      {"={1,-2}", "{1,(neg 2)}"},
      {"={ \"a\" , TRUE ; #N/A , .5 }", "{\"a\",TRUE;Na,0.5}"},
      {"=SUM(A1:B10)*2", "(* SUM(range(A1:B10)) 2)"},
      {"=IF(A1>0,\"pos\",IF(A1<0,\"neg\",\"zero\"))",
       "IF((> A1 0),\"pos\",IF((< A1 0),\"neg\",\"zero\"))"},
      {"=1e3+.5", "(+ 1000 0.5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_shape(c.text), c.shape) << c.text;
}

// Cells, ranges, whole rows and columns, #REF! forms, names and calls.
TEST(ParseFormula, ReferenceShapes) {
  const ShapeCase cases[] = {
      {"=A1", "A1"},
      {"=a1", "A1"},
      {"=$A1", "$A1"},
      {"=A$1", "A$1"},
      {"=$A$1", "$A$1"},
      {"=XFD1048576", "XFD1048576"},
      {"=XFE1", "id:XFE1"},
      {"=A1048577", "id:A1048577"},
      {"=A0", "id:A0"},
      {"=A01", "A1"},
      {"=LOG10", "LOG10"},
      {"=LOG10(100)", "LOG10(100)"},
      {"=A1B", "id:A1B"},
      {"=R2D2X", "id:R2D2X"},
      {"=A:C", "cols(A1:C1048576)"},
      {"=$A:$C", "cols($A1:$C1048576)"},
      {"=A1:C", "cols(A1:C1048576)"},
      {"=$A1:C", "cols($A1:C1048576)"},
      {"=C:A", "cols(C1:A1048576)"},
      {"=A:XFE", "error: Parse error at position 2: unexpected trailing input"},
      {"=1:3", "rows(A1:XFD3)"},
      {"=$1:$3", "rows(A$1:XFD$3)"},
      {"=1", "1"},
      {"=A1:B2", "range(A1:B2)"},
      {"=B2:A1", "range(B2:A1)"},
      {"=$A$1:B$2", "range($A$1:B$2)"},
      {"=A1:#REF!", "Ref"},
      {"=#REF!A1", "Ref"},
      {"=#REF!#REF!", "Ref"},
      {"=#REF!:B2", "Ref"},
      {"=A1:#REF!:#REF!", "Ref"},
      {"=#ref!+1", "(+ Ref 1)"},
      {"=TRUE", "TRUE"},
      {"=true", "TRUE"},
      {"=False", "FALSE"},
      {"=TRUE()", "TRUE()"},
      {"=TRUEX", "id:TRUEX"},
      {"=my_name", "id:my_name"},
      {"=Tax.Rate*2", "(* id:Tax.Rate 2)"},
      {"=_x", "id:_x"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_shape(c.text), c.shape) << c.text;
}

// Letters are ASCII letters: a name holding any other letter does not scan,
// while a quoted sheet name may hold any character.
TEST(ParseFormula, LettersAreAscii) {
  const ShapeCase cases[] = {
      {"=LET(\xC3\xA9,1,\xC3\xA9+1)", "error: Parse error at position 5: expected a function argument"},
      {"=\xC3\xA9t\xC3\xA9+1", "error: Parse error at position 1: unexpected token"},
      {"='Donn\xC3\xA9" "es'!A1", "(sheet 'Donn\xC3\xA9" "es' A1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_shape(c.text), c.shape) << c.text;
}

TEST(ParseFormula, FunctionNames) {
  struct Case {
    const char* text;
    const char* name;
    bool is_static;
  };
  const Case cases[] = {
      {"=sum(1)", "SUM", true},
      {"=Sum(1)", "SUM", true},
      {"=myFunc(1)", "myFunc", false},
      {"=_xlfn.CONCAT(1)", "_xlfn.CONCAT", false},
      {"=error.type(1)", "ERROR.TYPE", true},
      {"=to_pure_number(1)", "TO_PURE_NUMBER", true},
      {"=A1#", "ANCHORARRAY", false},
  };
  for (const auto& c : cases) {
    auto r = parse_formula(c.text);
    ASSERT_TRUE(r) << c.text;
    const auto& f = r->ast.root().as<ASTNode::Function>();
    EXPECT_EQ(f.name.text(), c.name) << c.text;
    EXPECT_EQ(f.name.is_static(), c.is_static) << c.text;
  }
  EXPECT_EQ(lookup_function_name("xlookup"), "XLOOKUP");
  EXPECT_EQ(lookup_function_name("ANCHORARRAY"), std::nullopt);
  EXPECT_EQ(lookup_function_name("RANDBETWEEN"), std::nullopt);
  EXPECT_EQ(lookup_function_name(""), std::nullopt);
  EXPECT_EQ(lookup_function_name("TO_PURE_NUMBERS"), std::nullopt);
}

// A call is bound to its row of the function table when the tree is built,
// and a copy of the tree keeps the binding.
TEST(ParseFormula, FunctionNamesCarryTheirRow) {
  struct Case {
    const char* text;
    const char* row;  // nullptr: bound to none
    catalog::NameMatch match;
  };
  const Case cases[] = {
      {"=sum(1)", "SUM", catalog::NameMatch::Exact},
      {"=RandBetween(1,2)", "RANDBETWEEN", catalog::NameMatch::Exact},  // not a static name, still bound
      {"=_xlfn.concat(1)", "CONCAT", catalog::NameMatch::Registry},
      {"=A1#", "ANCHORARRAY", catalog::NameMatch::Exact},
      {"=myFunc(1)", nullptr, catalog::NameMatch::None},
      {"=_xlfn.IFS(TRUE,1)", nullptr, catalog::NameMatch::None},
  };
  for (const auto& c : cases) {
    auto r = parse_formula(c.text);
    ASSERT_TRUE(r) << c.text;
    AstArena arena;
    ASTNode copy = deep_copy(r->ast.root(), arena);
    const ASTNode* trees[] = {&r->ast.root(), &copy};
    for (const ASTNode* n : trees) {
      const FunctionName& name = n->as<ASTNode::Function>().name;
      EXPECT_EQ(name.match(), c.match) << c.text;
      if (c.row == nullptr) {
        EXPECT_EQ(name.row(), nullptr) << c.text;
      } else {
        ASSERT_NE(name.row(), nullptr) << c.text;
        EXPECT_EQ(name.row()->name, c.row) << c.text;
      }
    }
  }
}

struct ErrorCase {
  std::string text;
  FormulaParseErrorKind kind;
  std::uint32_t position;
  std::string message;  // the failure's full display text
};

void check_errors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    auto r = parse_formula(c.text);
    std::string label = c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text;
    ASSERT_FALSE(r) << label;
    EXPECT_EQ(r.error().error.kind, c.kind) << label;
    EXPECT_EQ(r.error().position, c.position) << label;
    EXPECT_EQ(r.error().length, c.text.size()) << label;
    EXPECT_EQ(r.error().text(), c.message) << label;
  }
}

TEST(ParseFormula, Errors) {
  check_errors({
      {"", K::Empty, 0, "Parse error at position 0: formula is empty"},
      {"   ", K::Empty, 0, "Parse error at position 0: formula is empty"},
      {"=", K::Empty, 1, "Parse error at position 1: formula is empty"},
      {"=   ", K::Empty, 1, "Parse error at position 1: formula is empty"},
      {"=1 2", K::TrailingInput, 3, "Parse error at position 3: unexpected trailing input"},
      {"=A1 SUM(B1)", K::TrailingInput, 4, "Parse error at position 4: unexpected trailing input"},
      {"=(A1)#", K::TrailingInput, 5, "Parse error at position 5: unexpected trailing input"},
      {"=SUM(1)(2)", K::TrailingInput, 7, "Parse error at position 7: unexpected trailing input"},
      {"=A1.B", K::TrailingInput, 3, "Parse error at position 3: unexpected trailing input"},
      // A non-breaking space between tokens is no white space.
      {"=1\xC2\xA0+2", K::TrailingInput, 2, "Parse error at position 2: unexpected trailing input"},
      {"=0:3", K::TrailingInput, 2, "Parse error at position 2: unexpected trailing input"},
      {"=Sales[]", K::TrailingInput, 6, "Parse error at position 6: unexpected trailing input"},
      {"=)", K::UnexpectedToken, 1, "Parse error at position 1: unexpected token"},
      {"==1", K::UnexpectedToken, 1, "Parse error at position 1: unexpected token"},
      {"={1,A1}", K::UnexpectedToken, 4, "Parse error at position 4: unexpected token"},
      {"={}", K::UnexpectedToken, 2, "Parse error at position 2: unexpected token"},
      {"={1,}", K::UnexpectedToken, 4, "Parse error at position 4: unexpected token"},
      {"={;1}", K::UnexpectedToken, 2, "Parse error at position 2: unexpected token"},
      {"=A1:", K::UnexpectedToken, 4, "Parse error at position 4: unexpected token"},
      {"=\\x", K::UnexpectedToken, 1, "Parse error at position 1: unexpected token"},
      {"=1+", K::ExpectedOperand, 3, "Parse error at position 3: expected an operand after operator"},
      {"=1+)", K::ExpectedOperand, 3, "Parse error at position 3: expected an operand after operator"},
      {"=-", K::ExpectedOperand, 2, "Parse error at position 2: expected an operand after operator"},
      {"=(", K::ExpectedExpression, 2, "Parse error at position 2: expected an expression"},
      {"=()", K::ExpectedExpression, 2, "Parse error at position 2: expected an expression"},
      {"=(1", K::UnclosedParen, 3,
       "Parse error at position 3: expected ')' to close '(' at position 0"},
      {"=SUM(1", K::UnclosedParen, 6,
       "Parse error at position 6: expected ')' to close '(' at position 3"},
      {"=SUM((1,2))", K::UnclosedParen, 7,
       "Parse error at position 7: expected ')' to close '(' at position 4"},
      {"=(A1,B1", K::UnclosedParen, 7,
       "Parse error at position 7: expected ')' to close '(' at position 0"},
      {"=LAMBDA(x,x)(1", K::UnclosedParen, 14,
       "Parse error at position 14: expected ')' to close '(' at position 11"},
      {"={1,2", K::UnclosedBrace, 5,
       "Parse error at position 5: expected '}' to close '{' at position 0"},
      {"=SUM(", K::ExpectedArgument, 5, "Parse error at position 5: expected a function argument"},
      {"=SUM(+)", K::ExpectedArgument, 6,
       "Parse error at position 6: expected a function argument"},
      {"=\"abc", K::MalformedString, 1, "Parse error at position 1: malformed string literal"},
      {"=1&\"abc", K::MalformedString, 3, "Parse error at position 3: malformed string literal"},
      // Trailing white space removed before parsing still counts in the position.
      {"=1+  ", K::ExpectedOperand, 5, "Parse error at position 5: expected an operand after operator"},
  });
}

// Which error wins when several are recorded.
TEST(ParseFormula, ErrorPrecedence) {
  // ExpectedOperand is recorded only when nothing is pending, and a replacing
  // error (UnclosedParen of the call) overwrites it.
  check_errors({
      {"=SUM(1+", K::ExpectedArgument, 7,
       "Parse error at position 7: expected a function argument"},
      {"=SUM(1,(2)", K::UnclosedParen, 10,
       "Parse error at position 10: expected ')' to close '(' at position 3"},
      {"=(\"a)", K::MalformedString, 2, "Parse error at position 2: malformed string literal"},
  });
}

std::string nested_parens(int depth) {
  return "=" + std::string(depth, '(') + "1" + std::string(depth, ')');
}

TEST(ParseFormula, NestingLimit) {
  EXPECT_TRUE(parse_formula(nested_parens(127)));
  auto r = parse_formula(nested_parens(128));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.kind, K::NestingTooDeep);
  EXPECT_EQ(r.error().position, 129u);
  EXPECT_EQ(r.error().text(), "Parse error at position 129: maximum nesting depth exceeded");

  // Nested calls hit the same limit.
  std::string calls = "=";
  for (int i = 0; i < 200; ++i) calls += "SUM(";
  calls += "1" + std::string(200, ')');
  r = parse_formula(calls);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.kind, K::NestingTooDeep);

  // A too-deep operand of a prefix operator reports ExpectedOperand.
  r = parse_formula("=" + std::string(127, '(') + "-1" + std::string(127, ')'));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.kind, K::ExpectedOperand);

  // Long chains are not nesting: a left-associative chain and a chain of
  // postfix operators parse however long they are.
  std::string chain = "=1";
  for (int i = 0; i < 20000; ++i) chain += "+1";
  auto ok = parse_formula(chain);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->ast.clone(), ok->ast);
  EXPECT_TRUE(parse_formula("=1" + std::string(20000, '%')));
}

TEST(ParseFormula, ArgumentLimit) {
  auto call_with = [](int n) {
    std::string s = "=SUM(";
    for (int i = 0; i < n; ++i) s += i == 0 ? "1" : ",1";
    return s + ")";
  };
  auto r = parse_formula(call_with(4096));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ast.root().as<ASTNode::Function>().args.size(), 4096u);
  r = parse_formula(call_with(4097));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.kind, K::TooManyArguments);
  EXPECT_EQ(r.error().position, 5u + 2 * 4096 - 1);
  EXPECT_EQ(r.error().error.text(), "too many arguments (limit is 4096)");
  // Omitted arguments count too.
  EXPECT_FALSE(parse_formula("=F(" + std::string(4096, ',') + ")"));
  EXPECT_TRUE(parse_formula("=F(" + std::string(4095, ',') + ")"));
}

TEST(ParseFormula, Span) {
  auto r = parse_formula("  =  SUM(A1)  ");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->span_start, 0u);
  EXPECT_EQ(r->span_end, 7u);  // "SUM(A1)"
}

TEST(ParseFormula, ErrorTexts) {
  struct Case {
    FormulaParseError error;
    const char* text;
  };
  const Case cases[] = {
      {{K::UnclosedArray}, "expected '}' to close array literal"},
      {{K::UnclosedParenthesis}, "expected ')' to close parenthesis"},
      {{K::InvalidCellReference}, "invalid cell reference"},
      {{K::RowOutOfRange, 1048577}, "row 1048577 exceeds maximum (1048576)"},
      {{K::ColumnOutOfRange, 16385}, "column 16385 exceeds maximum (16384)"},
      {{K::UnknownSheet, 0, "Data"}, "unknown sheet name 'Data'"},
      {{K::MalformedStructuredRef, 0, "empty input"}, "malformed structured reference: empty input"},
      {{K::MalformedNumber}, "malformed numeric literal"},
      {{K::MalformedArray}, "malformed array literal"},
      {{K::InvalidReference}, "invalid reference"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(ParseFormula, ResolverBindsCorners) {
  testing::FakeResolver resolver;
  resolver.cells[{0, 1, 1}] = CellId(0, 42);  // B2 on the zero sheet
  EXPECT_EQ(parse_shape("=B2", &resolver), "<cell 42>");
  EXPECT_EQ(parse_shape("=B2:C3", &resolver), "range(<cell 42>:C3)");
  EXPECT_EQ(parse_shape("=B2"), "B2");

  resolver.current = SheetId(0, 7);
  EXPECT_EQ(parse_shape("=A1+1:2+A:A", &resolver),
            "(+ (+ A1@7 rows(A1@7:XFD2@7)) cols(A1@7:A1048576@7))");
}

TEST(ParseFormula, TreeCopyAndDebugText) {
  auto r = parse_formula("=IF(A1,,\"x\")+{1;2}");
  ASSERT_TRUE(r);
  Ast copy = r->ast.clone();
  EXPECT_EQ(copy, r->ast);
  EXPECT_EQ(debug_text(copy), debug_text(r->ast));
  auto other = parse_formula("=IF(A1,,\"y\")+{1;2}");
  EXPECT_NE(other->ast, r->ast);

  auto cell = parse_formula("=$B3");
  EXPECT_EQ(debug_text(cell->ast),
            "CellReference(CellRefNode { reference: Positional { sheet: "
            "SheetId(00000000-0000-0000-0000-000000000000), row: 2, col: 1 }, abs_row: false, "
            "abs_col: true })");
  auto call = parse_formula("=sum(1,)");
  EXPECT_EQ(debug_text(call->ast),
            "Function { name: FunctionName(static \"SUM\"), args: [Number(1), Omitted] }");
}

}  // namespace
}  // namespace vek::parser
