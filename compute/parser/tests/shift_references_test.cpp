// Formulas written for one cell moved to another: relative rows and columns
// shift, absolute ones stay, moves past the grid's start are pinned.
#include <gtest/gtest.h>

#include <string>

#include "vek/parser/ast.hpp"
#include "vek/parser/parse.hpp"
#include "vek/parser/printer.hpp"

namespace vek::parser {
namespace {

std::string shifted_text(std::string_view formula, std::int64_t rows, std::int64_t cols) {
  auto parsed = parse_formula(formula);
  EXPECT_TRUE(parsed.has_value()) << formula;
  AstArena arena;
  const ASTNode moved = shift_formula_references({SheetId{}, rows, cols}, parsed->ast.root(), arena);
  return formula_text(moved);
}

TEST(ShiftFormulaReferences, Table) {
  const struct {
    const char* formula;
    std::int64_t rows;
    std::int64_t cols;
    const char* expected;
  } cases[] = {
      {"A1>5", 2, 0, "A3>5"},
      {"$A$1>5", 2, 1, "$A$1>5"},
      {"A$1+$A1", 3, 2, "C$1+$A4"},
      {"A1", -3, -2, "A1"},
      {"SUM(A1:B2)*2", 1, 1, "SUM(B2:C3)*2"},
      {"SUM(A:A)", 5, 1, "SUM(B:B)"},
      {"SUM(1:1)", 1, 5, "SUM(2:2)"},
      {"IF(A1,\"x\",B1)", 1, 0, "IF(A2,\"x\",B2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(shifted_text(c.formula, c.rows, c.cols), c.expected) << c.formula;
}

TEST(ShiftFormulaReferences, SheetlessReferencesTakeTheSheet) {
  auto parsed = parse_formula("A1+1");
  ASSERT_TRUE(parsed.has_value());
  AstArena arena;
  const SheetId sheet{0, 0x42};
  const ASTNode moved = shift_formula_references({sheet, 1, 1}, parsed->ast.root(), arena);
  const auto& sum = moved.as<ASTNode::BinaryOp>();
  const auto* p = sum.left->as<ASTNode::CellReference>().reference.as_positional();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->sheet, sheet);
  EXPECT_EQ(p->row, 1u);
  EXPECT_EQ(p->col, 1u);
}

}  // namespace
}  // namespace vek::parser
