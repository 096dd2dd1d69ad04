#include <gtest/gtest.h>

#include "recalc_fixture.hpp"
#include "vek/engine/batch_rebuild.hpp"
#include "vek/engine/reference_extraction.hpp"

namespace vek::engine {
namespace {

using recalc_testing::Book;

std::string text_of(const parser::Ast& tree) {
  // Positions of the references, row by row, as "r,c" or "#REF!".
  std::string out;
  std::function<void(const parser::ASTNode&)> walk = [&](const parser::ASTNode& n) {
    auto end = [&](const parser::CellRef& r) {
      if (const auto* p = r.as_positional()) out += std::to_string(p->row) + "," + std::to_string(p->col) + " ";
    };
    if (const auto* c = n.get_if<parser::ASTNode::CellReference>()) end(c->reference);
    if (const auto* r = n.get_if<parser::ASTNode::Range>()) {
      end(r->start);
      end(r->end);
    }
    if (const auto* e = n.get_if<parser::ASTNode::Error>(); e != nullptr && e->kind == CellErrorKind::Ref) out += "#REF! ";
    if (const auto* b = n.get_if<parser::ASTNode::BinaryOp>()) {
      walk(*b->left);
      walk(*b->right);
    }
    if (const auto* f = n.get_if<parser::ASTNode::Function>())
      for (const auto& a : f->args) walk(a);
    if (const auto* s = n.get_if<parser::ASTNode::SheetRef>()) walk(*s->inner);
  };
  walk(tree.root());
  return out;
}

TEST(BatchRebuild, ShiftRules) {
  Book book(2);
  const SheetId s = book.sheet(0);
  const GraphReferenceResolver resolver(book.mirror(), s);
  auto parse = [&](std::string_view f) { return std::move(parser::parse_formula(f, &resolver)->ast); };
  struct Case {
    const char* formula;
    StructureChange change;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"=A5+A4+A3", StructureChange{StructureChange::InsertRows{4, 2, {}}}, "6,0 3,0 2,0 "},
      {"=A5+A6+A7", StructureChange{StructureChange::DeleteRows{4, 2, {}}}, "#REF! #REF! 4,0 "},
      {"=SUM(A1:A10)", StructureChange{StructureChange::DeleteRows{2, 2, {}}}, "0,0 7,0 "},
      {"=SUM(A1:A10)", StructureChange{StructureChange::DeleteRows{0, 1, {}}}, "#REF! "},
      {"=C1+B1", StructureChange{StructureChange::InsertCols{2, 1, {}}}, "0,3 0,1 "},
      {"=Sheet2!A9", StructureChange{StructureChange::InsertRows{0, 1, {}}}, "8,0 "},
      {"=A9", StructureChange{StructureChange::RemapPositions{}}, "8,0 "},
  };
  for (const Case& c : cases) {
    const parser::Ast tree = parse(c.formula);
    EXPECT_EQ(text_of(shift_references(tree, c.change, s)), c.expected) << c.formula;
  }
}

TEST(BatchRebuild, InsertedAndDeletedRows) {
  Book book;
  const CellId b1 = book.formula("B1", "=A5*2");
  book.value("A5", 3);
  book.formula("B2", "=SUM(A1:A9)");
  run_full_recalc(book.engine());
  EXPECT_EQ(book.at("B1"), CellValue::number(6));

  StructureChange insert{StructureChange::InsertRows{4, 2, {RowId{9, 1}, RowId{9, 2}}}};
  ASSERT_TRUE(book.mirror().apply_structure_change(book.sheet(), insert).has_value());
  RecalcResult r = BatchMutations::apply(book.engine(), insert, book.sheet());
  EXPECT_EQ(book.at("B1"), CellValue::number(6));
  EXPECT_EQ(book.formulas().source_texts.at(b1), "=A7*2");
  EXPECT_EQ(book.formulas().canonical_texts.at(b1), "=A7*2");
  EXPECT_EQ(book.at("B2"), CellValue::number(3));

  StructureChange remove{StructureChange::DeleteRows{6, 1, {}}};
  ASSERT_TRUE(book.mirror().apply_structure_change(book.sheet(), remove).has_value());
  r = BatchMutations::apply(book.engine(), remove, book.sheet());
  EXPECT_EQ(book.at("B1"), CellValue::error(CellErrorKind::Ref));
  EXPECT_EQ(book.at("B2"), CellValue::number(0));
  EXPECT_FALSE(book.formulas().graph.precedents().empty());

  // Without a change: texts refreshed, graph rebuilt, everything evaluated.
  r = BatchMutations::apply(book.engine(), std::nullopt, book.sheet());
  EXPECT_GE(r.metrics.cellsEvaluated, 2u);
}

}  // namespace
}  // namespace vek::engine
