#include "vek/parser/parsed_expr.hpp"

#include <gtest/gtest.h>

#include "tree_shape.hpp"

namespace vek::parser {
namespace {

// The variant's index and the text form of each classification.
struct Case {
  const char* text;
  std::size_t variant;  // 0 Empty .. 6 Formula
  const char* written;
};

constexpr std::size_t kEmpty = 0, kInvalidRef = 1, kCell = 2, kRange = 3, kSqref = 4,
                      kLiteral = 5, kFormula = 6;

TEST(ParsedExpr, Classification) {
  const Case cases[] = {
      {"", kEmpty, ""},
      {"   ", kEmpty, ""},
      {"#ref!", kInvalidRef, "#REF!"},
      {"=#REF!", kInvalidRef, "#REF!"},
      {"Data!#REF!", kInvalidRef, "Data!#REF!"},
      {"'My Sheet'!#REF!", kInvalidRef, "'My Sheet'!#REF!"},
      // The name is kept unquoted, so the text form quotes it once again
      // (not "'It''''s'!#REF!", a different sheet that grows each round).
      {"'It''s'!#REF!", kInvalidRef, "'It''s'!#REF!"},
      {"It's!#REF!", kInvalidRef, "'It''s'!#REF!"},
      {"''!#REF!", kInvalidRef, "''!#REF!"},
      {"$B$2", kCell, "$B$2"},
      {"=B2", kCell, "B2"},
      {"Data!B2", kCell, "B2"},
      {"'My Sheet'!$C3", kCell, "$C3"},
      {"A1:B5", kRange, "A1:B5"},
      {"=A1:B5", kRange, "A1:B5"},
      {"A:A", kRange, "A:A"},
      {"Data!A1:B5", kFormula, "Data!A1:B5"},
      {"A1 C3:D4", kSqref, "A1 C3:D4"},
      {"A1 x", kFormula, "A1 x"},
      {"10", kLiteral, "10"},
      {" 10 ", kLiteral, "10"},
      {"-2.5", kLiteral, "-2.5"},
      {"1e3", kLiteral, "1000"},
      {".5", kLiteral, "0.5"},
      {"5.", kLiteral, "5"},
      {"+7", kLiteral, "7"},
      {"-0", kLiteral, "0"},
      {"1e15", kLiteral, "1000000000000000"},
      {"0.1", kLiteral, "0.1"},
      {"12.0", kLiteral, "12"},
      {"=10", kFormula, "=10"},
      {"1,000", kFormula, "1,000"},
      {"5%", kFormula, "5%"},
      {"$5", kFormula, "$5"},
      {"1e400", kFormula, "1e400"},
      {"inf", kFormula, "inf"},
      {"TRUE", kLiteral, "TRUE"},
      {"false", kLiteral, "FALSE"},
      {"true1", kFormula, "true1"},
      {"\"Yes,No\"", kLiteral, "\"Yes,No\""},
      {"\"a\"\"b\"", kLiteral, "\"a\"\"b\""},
      {"\"a\"b\"", kFormula, "\"a\"b\""},
      {"#N/A", kLiteral, "#N/A"},
      {"#div/0!", kLiteral, "#DIV/0!"},
      {"SUM(", kFormula, "SUM("},
      {"=SUM(A1:A3)", kFormula, "=SUM(A1:A3)"},
  };
  for (const auto& c : cases) {
    ParsedExpr e = parse_expr_literal(c.text);
    EXPECT_EQ(e.value.index(), c.variant) << c.text;
    EXPECT_EQ(parsed_expr_text(e), c.written) << c.text;
  }
}

TEST(ParsedExpr, Payloads) {
  auto invalid = parse_expr_literal("'My Sheet'!#REF!");
  EXPECT_EQ(std::get<ParsedExpr::InvalidRef>(invalid.value).sheet, "My Sheet");
  auto apostrophe = parse_expr_literal("='It''s'!#REF!");
  EXPECT_EQ(std::get<ParsedExpr::InvalidRef>(apostrophe.value).sheet, "It's");

  auto list = parse_expr_literal("\"Yes,No\"");
  EXPECT_EQ(std::get<ParsedExpr::Literal>(list.value).value.text(), "Yes,No");

  auto neg_zero = parse_expr_literal("-0");
  EXPECT_FALSE(std::signbit(std::get<ParsedExpr::Literal>(neg_zero.value).value.as_number()));

  auto broken = parse_expr_literal("SUM(");
  const auto& f = std::get<ParsedExpr::Formula>(broken.value);
  EXPECT_EQ(testing::shape(f.ast->root()), "Na");
  EXPECT_EQ(f.text, "SUM(");

  auto formula = parsed_expr_from_formula(" =A1+1 ");
  const auto& g = std::get<ParsedExpr::Formula>(formula.value);
  EXPECT_EQ(testing::shape(g.ast->root()), "(+ A1 1)");
  EXPECT_EQ(parsed_expr_text(formula), " =A1+1 ");

  auto sqref = parse_expr_literal("A1 C3:D4");
  EXPECT_EQ(std::get<ParsedExpr::Sqref>(sqref.value).ranges.size(), 2u);

  // A copied operand shares its tree.
  ParsedExpr copy = formula;
  EXPECT_EQ(std::get<ParsedExpr::Formula>(copy.value).ast, g.ast);
}

}  // namespace
}  // namespace vek::parser
