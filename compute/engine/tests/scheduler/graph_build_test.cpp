#include <gtest/gtest.h>

#include "recalc_fixture.hpp"
#include "vek/engine/graph_build.hpp"

namespace vek::engine {
namespace {

using recalc_testing::a1;
using recalc_testing::Book;

PendingFormula pending(Book& book, std::string_view at, std::string text) {
  return PendingFormula{book.id(at), book.sheet(), std::move(text)};
}

TEST(GraphBuild, PendingFormulas) {
  Book book;
  book.value("A1", 1);
  std::vector<PendingFormula> list;
  list.push_back(pending(book, "B1", "=A1+C9"));
  list.push_back(pending(book, "B2", "=C9*2"));
  list.push_back(pending(book, "B3", "=SUM("));
  list.push_back(pending(book, "B4", "=1"));
  list.push_back(pending(book, "B5", "=A1:A3"));
  list.push_back(pending(book, "B6", "=MATCH(1,A1:A9,0)"));
  list.push_back(pending(book, "B4", "=A1"));  // the later entry wins
  rebuild_dependency_graph(book.engine(), std::move(list));
  const FormulaState& fs = book.formulas();
  const graph::DependencyGraph& g = fs.graph;

  // C9 had no cell: one new id shared by both formulas, bound in their
  // identity forms.
  const std::optional<CellId> c9 = book.mirror().cell_id_or_virtual_at(book.sheet(), 8, 2);
  ASSERT_TRUE(c9.has_value());
  for (const char* at : {"B1", "B2"}) {
    const types::IdentityFormula* f = book.mirror().find_cell_record(book.id(at));
    ASSERT_NE(f, nullptr) << at;
    bool found = false;
    for (const types::IdentityRef& r : f->refs)
      if (const auto* c = std::get_if<types::IdentityCellRef>(&r)) found = found || c->id == *c9;
    EXPECT_TRUE(found) << at;
  }
  EXPECT_EQ(book.at("B3"), CellValue::error(CellErrorKind::Name));
  EXPECT_EQ(fs.source_texts.at(book.id("B3")), "=SUM(");
  EXPECT_FALSE(g.registered_cells().contains(book.id("B3")));
  EXPECT_EQ(fs.source_texts.at(book.id("B4")), "=A1");
  EXPECT_EQ(g.precedents_of(book.id("B4"))->size(), 1u);
  EXPECT_TRUE(fs.parsed_formulas.at(book.id("B5")).array_result);
  EXPECT_FALSE(fs.parsed_formulas.at(book.id("B1")).array_result);
  EXPECT_TRUE(g.lookup_ranges().contains(book.id("B6")));
  EXPECT_FALSE(g.lookup_ranges().contains(book.id("B5")));
  ASSERT_NE(g.sheet_range_tree(book.sheet()), nullptr);
  EXPECT_EQ(g.total_edges(), [&] {
    std::uint64_t n = 0;
    for (const auto& [c, l] : g.precedents()) n += l.size();
    return n;
  }());

  run_full_recalc(book.engine());
  EXPECT_EQ(book.at("B1"), CellValue::number(1));
  EXPECT_EQ(book.at("B4"), CellValue::number(1));
}

TEST(GraphBuild, DefinedNamesAndEmptyList) {
  Book book;
  book.value("A1", 4);
  const CellId a1id = book.id("A1");
  DefinedNameEntry entry;
  entry.formula_text = "Sheet1!A1*2";
  entry.identity_refs.push_back(types::IdentityCellRef{a1id});
  book.mirror().register_defined_name(NameScope::workbook(), "Rate", entry, NameNodeId{0, 77});
  rebuild_dependency_graph(book.engine(), {});
  const graph::DependencyGraph& g = book.formulas().graph;
  const CellId node{0, 77};
  ASSERT_NE(g.precedents_of(node), nullptr);
  EXPECT_TRUE(g.cell_dependents_of(a1id)->contains(node));
  EXPECT_TRUE(book.formulas().parsed_formulas.contains(node));
  EXPECT_EQ(book.formulas().canonical_texts.at(node), "=Sheet1!A1*2");

  // A formula reading the name depends on its node and on its cells.
  book.formula("B1", "=Rate+1");
  EXPECT_TRUE(g.cell_dependents_of(node)->contains(book.id("B1")));
  EXPECT_TRUE(g.cell_dependents_of(a1id)->contains(book.id("B1")));
}

// The bulk build and formula-by-formula registration record the same edges.
TEST(GraphBuild, MatchesRegistration) {
  const std::vector<std::pair<const char*, const char*>> formulas = {
      {"B1", "=A1+A2"}, {"B2", "=SUM(A1:A5)*B1"}, {"B3", "=VLOOKUP(B1,A1:C9,2)"}, {"B4", "=SUM(A:A)"},
      {"B5", "=NOW()+B4"}, {"B6", "=FORMULATEXT(B1)"}, {"B7", "=Sheet2!A1+INDEX(A1:A3,2)"}};
  Book bulk(2), single(2);
  // Every referenced position holds a cell: registration allocates ids for
  // empty ones before it extracts, the bulk build after.
  for (Book* b : {&bulk, &single}) {
    for (int r = 1; r <= 9; ++r)
      for (const char* col : {"A", "B", "C"}) b->value(col + std::to_string(r), 1);
    b->value("A1", CellValue::number(1), 1);
  }
  std::vector<PendingFormula> list;
  for (const auto& [at, text] : formulas) {
    list.push_back(pending(bulk, at, text));
    single.formula(at, text);
  }
  rebuild_dependency_graph(bulk.engine(), std::move(list));
  const graph::DependencyGraph& gb = bulk.formulas().graph;
  const graph::DependencyGraph& gs = single.formulas().graph;
  for (const auto& [at, text] : formulas) {
    SCOPED_TRACE(text);
    ASSERT_NE(gs.precedents_of(single.id(at)), nullptr);
    ASSERT_NE(gb.precedents_of(bulk.id(at)), nullptr);
    EXPECT_EQ(gb.precedents_of(bulk.id(at))->size(), gs.precedents_of(single.id(at))->size());
    EXPECT_EQ(bulk.formulas().canonical_texts.at(bulk.id(at)), single.formulas().canonical_texts.at(single.id(at)));
  }
  EXPECT_EQ(gb.volatile_cells().size(), gs.volatile_cells().size());
  EXPECT_EQ(gb.range_dependents().size(), gs.range_dependents().size());
  EXPECT_EQ(gb.lookup_ranges().size(), gs.lookup_ranges().size());
  EXPECT_EQ(gb.total_edges(), gs.total_edges());
}

}  // namespace
}  // namespace vek::engine
