#include <gtest/gtest.h>

#include "recalc_fixture.hpp"
#include "vek/engine/reference_extraction.hpp"

namespace vek::engine {
namespace {

using recalc_testing::Book;
using graph::Precedent;
using graph::RangeKey;
using graph::WatchKey;

TEST(FormulaRegistration, RefusedAndAcceptedFormulas) {
  struct Case {
    const char* name;
    const char* at;
    const char* text;
    std::optional<CellErrorKind> error;  // stored in the cell
    bool parsed;
  };
  const std::vector<Case> cases = {
      {"a formula reading its own cell", "A1", "=A1", CellErrorKind::Ref, false},
      {"a range holding its own cell", "A2", "=SUM(A1:A3)", CellErrorKind::Ref, false},
      {"a lookup table holding its own cell", "A2", "=INDEX(A1:A3,1)", std::nullopt, true},
      {"a formula that does not parse", "B1", "=SUM(", CellErrorKind::Name, false},
      {"through another formula", "C1", "=C2+1", CellErrorKind::Ref, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    book.value("A1", 1);
    book.value("A3", 3);
    book.formula("C2", "=C1*2");
    const CellId cell = book.formula(c.at, c.text);
    const FormulaState& fs = book.formulas();
    EXPECT_EQ(fs.parsed_formulas.contains(cell), c.parsed);
    if (c.error) {
      EXPECT_EQ(book.at(c.at), CellValue::error(*c.error));
    }
    EXPECT_EQ(fs.source_texts.at(cell), c.text);
    EXPECT_EQ(fs.canonical_texts.contains(cell), true);
    if (c.error == CellErrorKind::Ref) {
      // Registered without precedents: readers of the cell still find it.
      ASSERT_NE(fs.graph.precedents_of(cell), nullptr);
      EXPECT_TRUE(fs.graph.precedents_of(cell)->empty());
    }
    if (c.error == CellErrorKind::Name) {
      EXPECT_FALSE(fs.graph.registered_cells().contains(cell));
      EXPECT_EQ(fs.canonical_texts.at(cell), c.text);
    }
  }
}

TEST(FormulaRegistration, VolatileMarkAndRemoval) {
  Book book;
  const CellId a1 = book.formula("A1", "=NOW()");
  EXPECT_TRUE(book.formulas().graph.volatile_cells().contains(a1));
  book.formula("A1", "=1");
  EXPECT_FALSE(book.formulas().graph.volatile_cells().contains(a1));

  const CellId b1 = book.formula("B1", "=A1+1");
  remove_formula_cell(book.engine(), a1);
  const FormulaState& fs = book.formulas();
  EXPECT_FALSE(fs.parsed_formulas.contains(a1));
  EXPECT_FALSE(fs.source_texts.contains(a1));
  EXPECT_TRUE(fs.graph.registered_cells().contains(a1));
  EXPECT_TRUE(fs.graph.precedents_of(a1)->empty());
  EXPECT_TRUE(fs.graph.cell_dependents_of(a1)->contains(b1));
  EXPECT_EQ(book.mirror().find_cell_record(a1), nullptr);
}

TEST(FormulaRegistration, TableNameInsertion) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"=[@Price]*2", "=T1[@Price]*2"},
      {"=\"[@x]\"&[@y]", "=\"[@x]\"&T1[@y]"},
      {"=A[@x]", "=A[@x]"},
      {"=1+[@x]", "=1+T1[@x]"},
      {"=\"\"&[@x]", "=\"\"&T1[@x]"},
      {"=\"a\"\"[@b\"&[@c]", "=\"a\"\"[@b\"&T1[@c]"},
      {"[@x]", "[@x]"},
  };
  for (const Case& c : cases) EXPECT_EQ(insert_table_name(c.text, "T1"), c.expected) << c.text;

  Book book;
  types::TableDef t;
  t.name = "T1";
  t.sheet_id = book.sheet();
  t.start_row = 0;
  t.start_col = 0;
  t.end_row = 3;
  t.end_col = 1;
  t.columns = {types::TableColumn{.name = "Price"}, types::TableColumn{.name = "Total"}};
  book.mirror().register_table(t);
  const CellId cell = book.formula("B2", "=[@Price]*2");
  EXPECT_EQ(book.formulas().source_texts.at(cell), "=T1[@Price]*2");
  EXPECT_TRUE(book.formulas().parsed_formulas.contains(cell));
}

// Precedents as text: "S!r,c" for a cell by id of known position, "[r0,c0:r1,c1]"
// for a range (with "?" for a lookup range).
std::vector<std::string> describe(Book& book, const std::vector<Precedent>& list) {
  std::vector<std::string> out;
  for (const Precedent& p : list) {
    if (p.is_cell()) {
      auto at = graph::locate_cell(book.mirror(), p.cell);
      out.push_back(at ? "cell " + std::to_string(at->row) + "," + std::to_string(at->col) : "cell ?");
    } else {
      const RangeKey& k = p.range;
      out.push_back(std::string(p.lookup ? "?" : "") + "[" + std::to_string(k.start_row) + "," +
                    std::to_string(k.start_col) + ":" + std::to_string(k.end_row) + "," + std::to_string(k.end_col) +
                    "]");
    }
  }
  return out;
}

TEST(ReferenceExtraction, Precedents) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
    bool is_volatile = false;
  };
  const std::vector<Case> cases = {
      {"=A1", {"cell 0,0"}},
      {"=D1", {"[0,3:0,3]"}},  // no cell there: the position as a one-cell range
      {"=SUM(A1:B2)", {"[0,0:1,1]", "cell 0,0", "cell 1,1"}},
      {"=SUM(A:A)", {"[0,0:1048575,0]", "cell 0,0", "[1048575,0:1048575,0]"}},
      {"=INDEX(A1:B5,2,1)", {"?[0,0:4,1]"}},
      {"=VLOOKUP(A1,A1:B5,2)", {"cell 0,0", "?[0,0:4,1]"}},
      {"=ROW(B7)+COLUMNS(A1:C3)", {}},
      {"=CELL(\"address\",B7)", {}},
      {"=CELL(\"contents\",B7)", {"[6,1:6,1]"}},
      {"=FORMULATEXT(B7)", {}},
      {"=NOW()", {}, true},
      {"=nosuchname+1", {}},
      {"=A1 B1:B2", {}},  // an empty intersection reads nothing
      {"=A1:B2 B1:B3", {"[0,1:1,1]", "cell 1,1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Book book;
    book.value("A1", 1);
    book.value("B2", 2);
    GraphReferenceResolver resolver(book.mirror(), book.sheet());
    auto parsed = parser::parse_formula(c.text, &resolver);
    ASSERT_TRUE(parsed.has_value());
    ExtractionResult r = extract_references(parsed->ast.root(), book.sheet(), book.mirror(), book.engine().sheet_ids(), 0);
    EXPECT_EQ(describe(book, r.precedents), c.expected);
    EXPECT_EQ(r.is_volatile, c.is_volatile);
  }
}

// Table references read the cells of the columns they name: T1 over A1:C4
// (headers Price, Qty, Total; data rows 2 to 4), the formula in row 3.
TEST(ReferenceExtraction, StructuredReferences) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"=SUM(T1[Price])", {"[1,0:3,0]", "cell 1,0", "cell 2,0", "cell 3,0"}},
      {"=SUM(t1[[Price]:[Qty]])", {"[1,0:3,1]", "cell 1,0", "cell 1,1", "cell 2,0", "cell 2,1", "cell 3,0", "cell 3,1"}},
      {"=SUM(T1[[#Headers],[Qty]])", {"[0,1:0,1]", "cell 0,1"}},
      {"=T1[@Qty]*2", {"[2,1:2,1]", "cell 2,1"}},
      {"=INDEX(T1[Total],1)", {"?[1,2:3,2]"}},  // a lookup table is not expanded
      {"=SUM(T2[Price])", {}},                  // no such table
      {"=SUM(T1[Nope])", {}},                   // no such column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Book book;
    book.table("T1", "A1", "C4", {"Price", "Qty", "Total"});
    for (const char* at : {"A2", "A3", "A4", "B2", "B3", "B4", "C2", "C3", "C4"}) book.value(at, 1);
    GraphReferenceResolver resolver(book.mirror(), book.sheet());
    auto parsed = parser::parse_formula(c.text, &resolver);
    ASSERT_TRUE(parsed.has_value());
    ExtractionResult r = extract_references(parsed->ast.root(), book.sheet(), book.mirror(), book.engine().sheet_ids(), 2);
    EXPECT_EQ(describe(book, r.precedents), c.expected);
  }
}

TEST(ReferenceExtraction, WatchKeysThreeDAndAreas) {
  Book book(3);
  book.value("B7", 5);
  const CellId b7 = book.id("B7");
  GraphReferenceResolver resolver(book.mirror(), book.sheet());
  auto parse = [&](std::string_view text) { return parser::parse_formula(text, &resolver).value(); };

  auto ft = parse("=FORMULATEXT(B7)");
  ExtractionResult r = extract_references(ft.ast.root(), book.sheet(), book.mirror(), book.engine().sheet_ids(), 0);
  const std::vector<WatchKey> keys = {WatchKey{WatchKey::Position{book.sheet(), 6, 1}}, WatchKey{WatchKey::Cell{b7}}};
  EXPECT_EQ(r.watch_keys, keys);
  EXPECT_TRUE(r.precedents.empty());

  auto three_d = parse("=SUM(Sheet1:Sheet3!C1)");
  r = extract_references(three_d.ast.root(), book.sheet(), book.mirror(), book.engine().sheet_ids(), 0);
  ASSERT_EQ(r.precedents.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.precedents[i].range.sheet, book.sheet(i));
  // With the end sheet missing from the order only the first sheet is read.
  const std::vector<SheetId> partial = {book.sheet(0), book.sheet(1)};
  r = extract_references(three_d.ast.root(), book.sheet(), book.mirror(), partial, 0);
  ASSERT_EQ(r.precedents.size(), 1u);
  EXPECT_EQ(r.precedents[0].range.sheet, book.sheet(0));

  // Areas: clipped to the used extent; an empty sheet gives (0, 0).
  auto whole = parse("=SUM(A:A)+SUM(Sheet2!B2:C9)");
  std::vector<RangeKey> areas = area_walk(whole.ast.root(), book.sheet(), book.mirror());
  std::sort(areas.begin(), areas.end(), [](const RangeKey& a, const RangeKey& b) { return a.sheet < b.sheet; });
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0], (RangeKey{book.sheet(0), 0, 0, 6, 0}));
  EXPECT_EQ(areas[1], (RangeKey{book.sheet(1), 0, 0, 0, 0}));
}

TEST(ReferenceExtraction, ArrayResult) {
  struct Case {
    const char* text;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"=A1:B5", true},     {"=(A1:B5)", true},          {"=Sheet1!A1:B5", true}, {"=A1", false},
      {"=A1:B2*2", true},   {"={1,2}", true},            {"={1}", false},         {"=SUM(A1:B2)", false},
      {"=SEQUENCE(3)", true}, {"=@A1:B2", false},        {"=1+2", false},
  };
  Book book;
  GraphReferenceResolver resolver(book.mirror(), book.sheet());
  for (const Case& c : cases) {
    auto parsed = parser::parse_formula(c.text, &resolver);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(formula_array_flag(parsed->ast.root()), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace vek::engine
