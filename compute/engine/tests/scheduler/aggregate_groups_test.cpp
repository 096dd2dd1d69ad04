#include <gtest/gtest.h>

#include <random>

#include "../../src/scheduler/aggregate_groups.hpp"
#include "recalc_fixture.hpp"
#include "vek/engine/reference_extraction.hpp"
#include "vek/functions/criteria_caches.hpp"
#include "vek/graph/affected_cells.hpp"

namespace vek::engine {
namespace {

using recalc_testing::Book;

TEST(AggregateGroups, Recognition) {
  struct Case {
    const char* formula;
    bool pattern;
  };
  const std::vector<Case> cases = {
      {"=SUMIFS(C:C,A:A,\"x\",B:B,E2)", true}, {"=SUMIF(A2:A100,\">5\")", true}, {"=sumifs(C:C,A:A,1)", true},
      {"=COUNTIF(A:B,1)", false},              {"=COUNTIF(A1,1)", false},          {"=COUNTIF(1:1,1)", false},
      {"=COUNTIFS(A:A)", false},               {"=SUMIFS(C:C,A:A)", false},        {"=COUNTIF(A:A,1,2)", false},
      {"=COUNTIF(A:A,B2+1)", false},           {"=COUNTIF(A:A,\">=\"&B2)", true},  {"=COUNTIF(A:A,\">=\"&$B$2)", false},
      {"=SUMIFS(C:C,A:A,E1)*2", true},         {"=2*SUMIFS(C:C,A:A,E1)", false},   {"=SUMIFS(C:C,A:A,E1)+$D$1", true},
      {"=SUMIFS(C:C,A:A,E1)+D1", false},
  };
  Book book;
  const GraphReferenceResolver resolver(book.mirror(), book.sheet());
  for (const Case& c : cases) {
    auto parsed = parser::parse_formula(c.formula, &resolver);
    ASSERT_TRUE(parsed.has_value()) << c.formula;
    EXPECT_EQ(match_aggregate_pattern(parsed->ast.root(), book.mirror()).has_value(), c.pattern) << c.formula;
  }
}

// A column of like SUMIFS-style formulas computed by the shortcut gives what
// one-by-one evaluation gives.
TEST(AggregateGroups, ShortcutEqualsOneByOne) {
  const std::vector<std::string> formulas = {
      "SUMIFS($B:$B,$A:$A,E{r})",        "COUNTIFS($A:$A,E{r},$B:$B,\">3\")", "AVERAGEIFS($B:$B,$A:$A,E{r})",
      "MAXIFS($B$1:$B$40,$A$1:$A$40,E{r})", "MINIFS($B:$B,$A:$A,E{r})",       "SUMIF($A:$A,E{r},$B:$B)/$F$1",
      "COUNTIF($A:$A,E{r})",               "SUMIFS($B:$B,$A:$A,$E$3)*2"};
  std::mt19937 rng(12);
  for (const std::string& f : formulas) {
    SCOPED_TRACE(f);
    Book grouped, single;
    const auto seed = rng();
    for (Book* b : {&grouped, &single}) {
      std::mt19937 local(seed);
      for (int r = 1; r <= 40; ++r) {
        const char* keys[] = {"a", "B", "c", "A"};
        b->value("A" + std::to_string(r), CellValue::from_text(keys[local() % 4]));
        if (local() % 5 != 0) b->value("B" + std::to_string(r), static_cast<double>(local() % 10));
      }
      for (int r = 1; r <= 12; ++r) b->value("E" + std::to_string(r), CellValue::from_text(r % 3 == 0 ? "x" : "a"));
      b->value("F1", 4);
    }
    for (int r = 1; r <= 12; ++r) {
      std::string text = f;
      if (const auto at = text.find("{r}"); at != std::string::npos) text.replace(at, 3, std::to_string(r));
      grouped.formula("C" + std::to_string(r), "=" + text);
      single.formula("C" + std::to_string(r), "=0+" + text);
    }
    const RecalcResult g = run_full_recalc(grouped.engine());
    const RecalcResult s = run_full_recalc(single.engine());
    EXPECT_EQ(g.metrics.aggPrepassCells, 12u);
    EXPECT_EQ(s.metrics.aggPrepassCells, 0u);
    for (int r = 1; r <= 12; ++r) {
      const CellValue a = grouped.at("C" + std::to_string(r));
      const CellValue b = single.at("C" + std::to_string(r));
      if (a.is_number() && b.is_number()) {
        EXPECT_NEAR(a.as_number(), b.as_number(), 1e-9) << r;
      } else {
        EXPECT_EQ(a, b) << r;
      }
    }
  }
}

// Detection over (cell, record) entries, many enough to be searched in
// chunks and listing each cell many times, finds what detection over the set
// finds.
TEST(AggregateGroups, DetectionOverEntriesEqualsOverTheSet) {
  Book book;
  for (int r = 1; r <= 12; ++r) {
    book.value("A" + std::to_string(r), CellValue::from_text("k"));
    book.formula("C" + std::to_string(r), "=SUMIFS($B:$B,$A:$A,E" + std::to_string(r) + ")");
  }
  book.formula("D1", "=A1+1");
  const FormulaMap& formulas = book.formulas().parsed_formulas;
  CellSet set;
  std::vector<FormulaEntry> entries;
  for (int copy = 0; copy < 1'500; ++copy)
    for (const auto& [cell, record] : formulas) entries.emplace_back(cell, &record);
  for (const auto& [cell, record] : formulas) set.insert(cell);
  const std::vector<PatternGroup> from_set = detect_pattern_groups(book.engine(), set);
  const std::vector<PatternGroup> from_entries = detect_pattern_groups(book.engine(), entries);
  ASSERT_EQ(from_set.size(), 1u);
  ASSERT_EQ(from_entries.size(), 1u);
  EXPECT_EQ(from_entries[0].cells, from_set[0].cells);
  EXPECT_EQ(from_entries[0].cells.size(), 12u);
  EXPECT_EQ(from_entries[0].cells.front(), book.id("C1"));
}

std::string in_row(std::string text, int row) {
  for (std::size_t at; (at = text.find("{r}")) != std::string::npos;) text.replace(at, 3, std::to_string(row));
  return text;
}

// Bounds taken from the formula's own row (">="&D2) go through the sorted
// index and give what one-by-one evaluation gives; shapes the index does not
// serve decline and are evaluated one by one.
TEST(AggregateGroups, RowBoundsEqualOneByOne) {
  struct Case {
    const char* formula;
    bool indexed;
  };
  const std::vector<Case> cases = {
      {"SUMIFS($B:$B,$A:$A,\">\"&D{r})", true},
      {"SUMIFS($B:$B,$A:$A,\">=\"&D{r})", true},
      {"COUNTIFS($A:$A,\">=\"&D{r},$A:$A,\"<\"&E{r})", true},
      {"SUMIFS($B:$B,$A:$A,\">=\"&D{r},$A:$A,\"<=\"&E{r},$C:$C,\"x\")", true},
      {"AVERAGEIFS($B:$B,$A:$A,\"<=\"&E{r})", true},
      {"MAXIFS($B:$B,$A:$A,\"<\"&E{r},$C:$C,\"<>y\")", true},
      {"MINIFS($B:$B,$A:$A,\">\"&D{r},$C:$C,$F$1)", true},
      {"COUNTIF($A$1:$A$30,\">\"&D{r})*2", true},
      {"SUMIFS($B$2:$B$31,$A$1:$A$30,\">\"&D{r},$C$2:$C$31,\"x\")", false},  // ranges on other rows
      {"SUMIFS($B:$B,$A:$A,\"=\"&D{r})", false},
      {"SUMIFS($B:$B,$A:$A,\"=>\"&D{r})", false},
      {"SUMIFS($B:$B,$A:$A,\">=\"&D{r},$A:$A,\">\"&E{r})", false},  // two lower bounds
      {"SUMIFS($B:$B,$A:$A,\">=\"&D{r},$C:$C,\"<\"&E{r})", false},  // bounds on two columns
      {"SUMIFS($B:$B,$A:$A,\">=\"&D{r},$C:$C,G{r})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Book grouped, single;
    for (Book* b : {&grouped, &single}) {
      std::mt19937 local(7);
      for (int r = 1; r <= 32; ++r) {
        const std::string row = std::to_string(r);
        // Numbers with repeats and a blank.
        if (r % 13 != 0) {
          b->value("A" + row, static_cast<double>(local() % 8));
        }
        if (r % 7 == 0) {
          b->value("B" + row, CellValue::from_text("t"));
        } else {
          b->value("B" + row, static_cast<double>(local() % 20) - 10);
        }
        b->value("C" + row, CellValue::from_text(local() % 2 ? "x" : "Y"));
        b->value("G" + row, CellValue::from_text("x"));
      }
      for (int r = 1; r <= 10; ++r) {
        if (r == 4) continue;  // a blank bound
        b->value("D" + std::to_string(r), static_cast<double>(local() % 6));
        b->value("E" + std::to_string(r), static_cast<double>(local() % 8));
      }
      b->value("F1", CellValue::from_text("X"));
    }
    for (int r = 1; r <= 10; ++r) {
      grouped.formula("H" + std::to_string(r), "=" + in_row(c.formula, r));
      single.formula("H" + std::to_string(r), "=0+" + in_row(c.formula, r));
    }
    EXPECT_EQ(run_full_recalc(grouped.engine()).metrics.aggPrepassCells, c.indexed ? 10u : 0u);
    run_full_recalc(single.engine());
    for (int r = 1; r <= 10; ++r) {
      const CellValue a = grouped.at("H" + std::to_string(r));
      const CellValue b = single.at("H" + std::to_string(r));
      if (a.is_number() && b.is_number()) {
        EXPECT_NEAR(a.as_number(), b.as_number(), 1e-9) << r;
      } else {
        EXPECT_EQ(a.kind(), b.kind()) << r;
        if (a.is_error() && b.is_error()) {
          EXPECT_EQ(a.error_kind(), b.error_kind()) << r;
        }
      }
    }
  }
}

// A blank bound cell answers 0 (#DIV/0! for an average); a text bound is
// read as a criterion text by the functions, so the group declines.
TEST(AggregateGroups, RowBoundWithoutNumber) {
  Book book;
  for (int r = 1; r <= 8; ++r) {
    book.value("A" + std::to_string(r), r);
    book.value("B" + std::to_string(r), 1);
  }
  for (int r = 1; r <= 8; ++r) {
    book.formula("H" + std::to_string(r), in_row("=SUMIFS($B:$B,$A:$A,\">=\"&D{r})", r));
    book.formula("I" + std::to_string(r), in_row("=AVERAGEIFS($B:$B,$A:$A,\">=\"&D{r})+1", r));
  }
  book.value("D3", 6);
  EXPECT_EQ(run_full_recalc(book.engine()).metrics.aggPrepassCells, 16u);
  EXPECT_EQ(book.at("H1"), CellValue::number(0));
  EXPECT_EQ(book.at("H3"), CellValue::number(3));
  EXPECT_EQ(book.at("I1").error_kind(), CellErrorKind::Div0);
  EXPECT_EQ(book.at("I3"), CellValue::number(2));
  book.value("D2", CellValue::from_text("two"));
  EXPECT_EQ(run_full_recalc(book.engine()).metrics.aggPrepassCells, 0u);
  EXPECT_EQ(book.at("H3"), CellValue::number(3));
}

TEST(AggregateGroups, SevenFormulasAndPendingInputs) {
  Book book;
  for (int r = 1; r <= 10; ++r) {
    book.value("A" + std::to_string(r), CellValue::from_text("k"));
    book.value("E" + std::to_string(r), CellValue::from_text("k"));
  }
  // B holds formulas: the group waits for them (the closure evaluates them).
  for (int r = 1; r <= 10; ++r) book.formula("B" + std::to_string(r), "=" + std::to_string(r));
  for (int r = 1; r <= 7; ++r) book.formula("C" + std::to_string(r), "=SUMIFS($B:$B,$A:$A,E" + std::to_string(r) + ")");
  EXPECT_EQ(run_full_recalc(book.engine()).metrics.aggPrepassCells, 0u);
  EXPECT_EQ(book.at("C1"), CellValue::number(55));
  book.formula("C8", "=SUMIFS($B:$B,$A:$A,E8)");
  const RecalcResult r = run_full_recalc(book.engine());
  EXPECT_EQ(r.metrics.aggPrepassCells, 8u);
  EXPECT_EQ(book.at("C8"), CellValue::number(55));
  // The incremental road: an edit of a B cell reaches the group through its
  // ranges, and the closure brings B up to date first.
  book.formula("B2", "=100");
  auto [order, flag] = graph::affected_cells_in_order(book.formulas().graph, std::vector<CellId>{book.id("B2")},
                                                      book.mirror());
  const RecalcResult inc = run_incremental_recalc(book.engine(), order);
  EXPECT_EQ(book.at("C3"), CellValue::number(153));
  EXPECT_EQ(inc.metrics.aggPrepassCells, 8u);
}

TEST(AggregateGroups, SumifsCallsCollected) {
  struct Case {
    const char* formula;
    std::size_t calls;
  };
  const std::vector<Case> cases = {
      {"=IF(A1>0,SUMIFS(B:B,C:C,A1),0)", 1},       {"=ABS(SUMIFS(B:B,C:C,A1))", 0},
      {"=SUMIFS(B:B,C:C,1)+SUMIFS(D:D,C:C,1)", 2}, {"=SUMIFS(B:B,C:C,1)+(SUMIFS(B:B,C:C,2))", 1},
      {"=COUNTIFS(A:A,1)", 0},                     {"=SUMIF(A:A,\"x\")", 1},
      {"=IFERROR(SUMIF(A:A,1,B:B),0)", 1},         {"=IFNA(0,SUMIF(A:A,1,B:B))", 0},
      {"=SUMIFS(B:C,A:A,1)", 0},
  };
  Book book;
  const GraphReferenceResolver resolver(book.mirror(), book.sheet());
  for (const Case& c : cases) {
    auto parsed = parser::parse_formula(c.formula, &resolver);
    ASSERT_TRUE(parsed.has_value()) << c.formula;
    absl::flat_hash_set<AggregatePattern> seen;
    std::vector<AggregatePattern> calls;
    collect_sumifs_calls(parsed->ast.root(), book.mirror(), seen, calls);
    EXPECT_EQ(calls.size(), c.calls) << c.formula;
  }
}

// SUMIFS formulas outside any group are served from the group maps the
// pre-pass built, and stay right after an edit of a criteria cell.
TEST(AggregateGroups, PrebuiltSumifsServe) {
  Book book;
  for (int r = 1; r <= 20; ++r) {
    book.value("A" + std::to_string(r), CellValue::from_text(r % 3 == 0 ? "x" : "y"));
    book.value("B" + std::to_string(r), r);
  }
  book.value("E1", CellValue::from_text("x"));
  book.value("E2", CellValue::from_text("Y"));
  book.formula("D1", "=0+SUMIFS($B:$B,$A:$A,E1)");
  book.formula("D2", "=0+SUMIFS($B:$B,$A:$A,E2)");
  run_full_recalc(book.engine());
  EXPECT_EQ(book.at("D1"), CellValue::number(63));
  EXPECT_EQ(book.at("D2"), CellValue::number(147));
  for (const char* edited : {"E1", "A3"}) {
    SCOPED_TRACE(edited);
    if (std::string_view(edited) == "A3") {
      book.value("A3", CellValue::from_text("y"));
    } else {
      book.value("E1", CellValue::from_text("x"));
    }
    const std::uint64_t before = functions::sumifs_prebuilt_hits();
    auto [order, flag] = graph::affected_cells_in_order(book.formulas().graph, std::vector<CellId>{book.id(edited)},
                                                        book.mirror());
    run_incremental_recalc(book.engine(), order);
    EXPECT_GT(functions::sumifs_prebuilt_hits(), before);
  }
  EXPECT_EQ(book.at("D1"), CellValue::number(60));
  EXPECT_EQ(book.at("D2"), CellValue::number(150));
}

}  // namespace
}  // namespace vek::engine
