#include "vek/engine/cell_writes.hpp"

#include <gtest/gtest.h>

#include "../scheduler/recalc_fixture.hpp"
#include "vek/engine/recalc_after_edit.hpp"

namespace vek::engine {
namespace {

using recalc_testing::a1;
using recalc_testing::Book;

CellValue num(double x) { return CellValue::number(x); }

CellValueWrite value_write(Book& book, std::string_view at, CellValue v, std::size_t sheet = 0) {
  const GridPosition p = a1(at);
  return CellValueWrite{book.sheet(sheet), book.id(at, sheet), std::move(v), p.row, p.col, std::nullopt};
}
CellValueWrite formula_write(Book& book, std::string_view at, std::string text) {
  CellValueWrite w = value_write(book, at, CellValue());
  w.formula = std::move(text);
  return w;
}

std::string refusal_text(const Book& book, std::uint32_t row, std::uint32_t col, std::uint32_t ar, std::uint32_t ac) {
  return "You cannot change part of an array formula at (" + book.sheet().to_hex() + ", row " + std::to_string(row) +
         ", col " + std::to_string(col) + "); anchor at row " + std::to_string(ar) + ", col " + std::to_string(ac);
}

void add_data_table_region(Book& book, SheetId sheet, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                           std::uint32_t c1) {
  document::DataTableRegionDef region;
  region.sheet = sheet.to_hex();
  region.start_row = r0;
  region.start_col = c0;
  region.end_row = r1;
  region.end_col = c1;
  book.mirror().register_data_table_region(region);
}

// A 2 x 2 array formula at A1, as a loaded workbook declares it.
CellId array_formula_2x2(Book& book) {
  const CellId anchor{0, 0xA1};
  EXPECT_TRUE(book.mirror()
                  .load_sheet_snapshot(mirror_testing::snapshot(
                      book.sheet(), "Sheet1",
                      {mirror_testing::cell(anchor, 0, 0, CellValue::new_array({num(1), num(2), num(3), num(4)}, 2),
                                            "={1,2;3,4}", "A1:B2")}))
                  .has_value());
  return anchor;
}

// A 3 x 2 spill at A1.
CellId spill_3x2(Book& book) {
  const CellId anchor = book.formula("A1", "={1,2;3,4;5,6}");
  run_full_recalc(book.engine());
  EXPECT_EQ(book.at("B3"), num(6));
  return anchor;
}

TEST(CellValueWrites, NumberAtASpillAnchorReleasesTheSpill) {
  Book book;
  const CellId anchor = spill_3x2(book);
  const std::vector<CellValueWrite> writes{value_write(book, "A1", num(7))};
  auto result = write_cell_values(book.engine(), writes, false, false);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(book.at("A1"), num(7));
  for (const char* at : {"B1", "A2", "B2", "A3", "B3"}) EXPECT_EQ(book.at(at), CellValue()) << at;
  ASSERT_EQ(result->projectionChanges.size(), 1u);
  const ProjectionChange& change = result->projectionChanges[0];
  EXPECT_EQ(change.sourceCellId, anchor.to_hex());
  EXPECT_FALSE(change.isCse);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
  for (const ProjectionCell& c : change.projectionCells) {
    EXPECT_EQ(c.cellId, anchor.to_hex());
    EXPECT_TRUE(c.value.is_null());
    cells.emplace_back(c.row, c.col);
  }
  EXPECT_EQ(cells, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  // The anchor is a seed: its new value is reported.
  ASSERT_FALSE(result->changedCells.empty());
  EXPECT_EQ(result->changedCells[0].cellId, anchor.to_hex());
  EXPECT_FALSE(book.formulas().parsed_formulas.contains(anchor));
}

TEST(CellValueWrites, InsideASpill) {
  struct Case {
    const char* name;
    bool unchecked;
  };
  for (const Case& c : {Case{"guarded", false}, Case{"unchecked", true}}) {
    SCOPED_TRACE(c.name);
    Book book;
    spill_3x2(book);
    const std::vector<CellValueWrite> writes{value_write(book, "A2", num(9))};
    auto result = write_cell_values(book.engine(), writes, false, c.unchecked);
    if (!c.unchecked) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().to_string(), refusal_text(book, 1, 0, 0, 0));
      EXPECT_EQ(book.at("A2"), num(3));
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(book.at("A2"), num(9));
    // The anchor was recalculated and finds its area blocked.
    EXPECT_EQ(book.at("A1"), CellValue::error(CellErrorKind::Spill));
  }
}

TEST(CellValueWrites, ArrayFormulaAnchorIsGuarded) {
  Book book;
  array_formula_2x2(book);
  const std::vector<CellValueWrite> writes{value_write(book, "A1", num(5))};
  auto result = write_cell_values(book.engine(), writes, false, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), refusal_text(book, 0, 0, 0, 0));
}

TEST(CellValueWrites, DataTableBodies) {
  struct Case {
    const char* name;
    std::size_t region_sheet;
    bool refused;
  };
  for (const Case& c : {Case{"this sheet", 0, true}, Case{"another sheet", 1, false}}) {
    SCOPED_TRACE(c.name);
    Book book(2);
    add_data_table_region(book, book.sheet(c.region_sheet), 1, 1, 2, 3);
    const std::vector<CellValueWrite> writes{value_write(book, "A10", num(1)), value_write(book, "A11", num(2)),
                                             value_write(book, "C3", num(3))};
    auto result = write_cell_values(book.engine(), writes, false, false);
    if (c.refused) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().to_string(), refusal_text(book, 2, 2, 1, 1));
      EXPECT_EQ(book.at("A10"), CellValue());
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(book.at("C3"), num(3));
    }
  }
}

TEST(CellValueWrites, FormulaWrites) {
  struct Case {
    const char* name;
    const char* before;  // the formula the cell has, when any
    const char* written;
    const char* registered;
    CellValue value;  // the value before recalculation
  };
  const std::vector<Case> cases = {
      {"an unchanged formula keeps its value", "=1+2", "=1+2", "=1+2", num(3)},
      {"a changed formula empties the cell", "=1+2", "=1+5", "=1+5", CellValue()},
      {"an error is always reset", "=1/0", "=1/0", "=1/0", CellValue()},
      {"'=' is put in front", nullptr, "1+2", "=1+2", CellValue()},
      {"an empty text registers '='", nullptr, "", "=", CellValue::error(CellErrorKind::Name)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    if (c.before != nullptr) book.formula("A5", c.before);
    run_full_recalc(book.engine());
    // The sheet's calculation is off, so nothing replaces what the write left.
    book.formulas().calculation_off.insert(book.sheet());
    const std::vector<CellValueWrite> writes{formula_write(book, "A5", c.written)};
    auto result = write_cell_values(book.engine(), writes, false, false);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(book.at("A5"), c.value);
    EXPECT_EQ(book.engine().formula_text_for_cell(book.id("A5")), std::optional<std::string_view>(c.registered));
  }
}

TEST(CellValueWrites, ValuesAndRecalculation) {
  Book book;
  const CellId b1 = book.formula("B1", "=A1*2");
  book.formula("C1", "=7");
  run_full_recalc(book.engine());
  // An empty batch changes nothing.
  auto empty = write_cell_values(book.engine(), {}, false, false);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->changedCells.empty());
  const std::vector<CellValueWrite> writes{value_write(book, "A1", num(4)), value_write(book, "C1", num(1))};
  auto result = write_cell_values(book.engine(), writes, false, false);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(book.at("B1"), num(8));
  EXPECT_FALSE(book.formulas().parsed_formulas.contains(book.id("C1")));
  std::vector<std::string> reported;
  for (const CellChange& c : result->changedCells) reported.push_back(c.cellId);
  EXPECT_EQ(reported, (std::vector<std::string>{book.id("A1").to_hex(), book.id("C1").to_hex(), b1.to_hex()}));
}

// ---- the edit path ----

EntryInput value_in(double x) { return entry_input::Value{num(x)}; }
EntryInput clear_in() { return entry_input::Clear{}; }

TEST(CellWriteBatch, PartialArrayWrites) {
  struct Edit {
    const char* at;
    EntryInput input;
  };
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::optional<std::array<std::uint32_t, 4>> refused;  // row, col, anchor row, anchor col
  };
  const std::vector<Case> cases = {
      {"a value into a 2 x 2 array", {{"B2", value_in(1)}}, std::array<std::uint32_t, 4>{1, 1, 0, 0}},
      {"a value at the array's anchor", {{"A1", value_in(1)}}, std::array<std::uint32_t, 4>{0, 0, 0, 0}},
      {"the anchor cleared first, then the rest",
       {{"A1", clear_in()}, {"B1", clear_in()}, {"A2", clear_in()}, {"B2", entry_input::Value{CellValue()}}},
       std::nullopt},
      {"the rest cleared without the anchor",
       {{"B1", clear_in()}, {"A2", clear_in()}, {"B2", clear_in()}},
       std::array<std::uint32_t, 4>{0, 1, 0, 0}},
      {"the rest cleared before the anchor",
       {{"B1", clear_in()}, {"A1", clear_in()}},
       std::array<std::uint32_t, 4>{0, 1, 0, 0}},
      {"a value below a spill's anchor", {{"D2", value_in(1)}}, std::array<std::uint32_t, 4>{1, 3, 0, 3}},
      {"a clear below a spill's anchor", {{"D3", clear_in()}}, std::array<std::uint32_t, 4>{2, 3, 0, 3}},
      {"the spill's source cleared first", {{"D1", clear_in()}, {"D2", clear_in()}, {"D3", clear_in()}}, std::nullopt},
      {"a data-table body", {{"G3", value_in(1)}}, std::array<std::uint32_t, 4>{2, 6, 1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    const SheetId sheet = book.sheet();
    const CellId anchor = array_formula_2x2(book);
    set_cell_formula(book.engine(), anchor, sheet, "={1,2;3,4}", false);
    const CellId spill = book.formula("D1", "={1;2;3}");
    add_data_table_region(book, sheet, 1, 5, 2, 6);
    run_full_recalc(book.engine());
    ASSERT_EQ(book.at("D3"), num(3));
    ASSERT_EQ(book.at("B2"), num(4));

    std::vector<CellEditRecord> edits;
    for (const Edit& e : c.edits) {
      const GridPosition p = a1(e.at);
      edits.push_back(CellEditRecord{sheet, book.id(e.at), p.row, p.col, e.input});
    }
    auto result = write_cells_batch(book.engine(), edits);
    if (c.refused) {
      ASSERT_FALSE(result.has_value());
      const auto& r = *c.refused;
      EXPECT_EQ(result.error().to_string(), refusal_text(book, r[0], r[1], r[2], r[3]));
      // Nothing changed: values, projections, anchors and formulas.
      EXPECT_EQ(book.at("B2"), num(4));
      EXPECT_EQ(book.at("D3"), num(3));
      EXPECT_TRUE(book.mirror().is_array_formula_anchor(anchor));
      EXPECT_TRUE(book.mirror().projection_of(spill).has_value());
      EXPECT_TRUE(book.formulas().parsed_formulas.contains(anchor));
      EXPECT_TRUE(book.formulas().parsed_formulas.contains(spill));
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      for (const Edit& e : c.edits) EXPECT_EQ(book.at(e.at), CellValue()) << e.at;
    }
  }
}

TEST(CellWriteBatch, TypedInputs) {
  struct Case {
    const char* name;
    EntryInput input;
    CellValue stored;
    bool formula;
  };
  const std::vector<Case> cases = {
      {"a number with spaces around it", entry_input::Parse{"  42  "}, num(42), false},
      {"an apostrophe keeps digits as text", entry_input::Parse{"'007"}, CellValue::from_text("007"), false},
      {"spaces only store the empty value", entry_input::Parse{"   "}, CellValue(), false},
      {"a literal is never a formula", entry_input::Literal{"=A1"}, CellValue::from_text("=A1"), false},
      {"negative zero is zero", entry_input::Parse{"-0"}, num(0), false},
      {"a formula", entry_input::Parse{" =1+2 "}, num(3), true},
      {"a ready value", entry_input::Value{CellValue::boolean(true)}, CellValue::boolean(true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    book.formula("A1", "=5");
    run_full_recalc(book.engine());
    const std::vector<CellEditRecord> edits{CellEditRecord{book.sheet(), book.id("A1"), 0, 0, c.input}};
    auto result = write_cells_batch(book.engine(), edits);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(book.at("A1"), c.stored);
    EXPECT_EQ(book.formulas().parsed_formulas.contains(book.id("A1")), c.formula);
    if (c.stored.is_number()) {
      EXPECT_FALSE(std::signbit(book.at("A1").as_number()));
    }
  }
}

TEST(CellWriteBatch, ClearingASpillBlockerRecalculatesTheSpill) {
  Book book;
  book.formula("H1", "={1;2}");
  book.value("H2", 5);
  run_full_recalc(book.engine());
  ASSERT_EQ(book.at("H1"), CellValue::error(CellErrorKind::Spill));
  const std::vector<CellEditRecord> edits{CellEditRecord{book.sheet(), book.id("H2"), 1, 7, clear_in()}};
  ASSERT_TRUE(write_cells_batch(book.engine(), edits).has_value());
  EXPECT_EQ(book.at("H1"), num(1));
  EXPECT_EQ(book.at("H2"), num(2));
}

TEST(CellWriteBatch, ProjectionChanges) {
  const SheetId sheet{0, 1};
  const CellId source{0, 2};
  EXPECT_EQ(projection_spill_cells(source, sheet, ProjectionRect{source, 0, 0, 1, 1}), std::nullopt);
  const auto three = projection_spill_cells(source, sheet, ProjectionRect{source, 4, 2, 3, 1});
  ASSERT_TRUE(three.has_value());
  ASSERT_EQ(three->projectionCells.size(), 2u);
  EXPECT_EQ(three->projectionCells[1].row, 6u);

  // A cell the result already reports is left out; a change left empty is dropped.
  RecalcResult result;
  CellChange reported;
  reported.cellId = "x";
  reported.sheetId = sheet.to_hex();
  reported.position = GridPosition{5, 2};
  result.changedCells.push_back(reported);
  ProjectionChange single = *projection_spill_cells(source, sheet, ProjectionRect{source, 4, 2, 2, 1});
  merge_change_lists(result, {single, *three});
  ASSERT_EQ(result.projectionChanges.size(), 1u);
  ASSERT_EQ(result.projectionChanges[0].projectionCells.size(), 1u);
  EXPECT_EQ(result.projectionChanges[0].projectionCells[0].row, 6u);
}

// ---- recalculation after an edit ----

TEST(RecalcAfterEdit, Modes) {
  struct Case {
    const char* name;
    document::CalcMode mode;
    std::vector<CellId> (*seeds)(Book&);
    std::vector<const char*> reported;  // cell names in order
    double c1;                          // C1 after the edit
    bool dirty;
  };
  const std::vector<Case> cases = {
      {"auto: the constant, then its dependents", document::CalcMode::Auto,
       [](Book& b) { return std::vector<CellId>{b.id("A1")}; }, {"A1", "B1", "C1"}, 11, false},
      {"manual: only the direct dependent", document::CalcMode::Manual,
       [](Book& b) { return std::vector<CellId>{b.id("A1")}; }, {"A1", "B1"}, 3, true},
      {"manual without seeds", document::CalcMode::Manual, [](Book&) { return std::vector<CellId>{}; }, {}, 3, true},
      {"a seed given twice", document::CalcMode::Auto,
       [](Book& b) { return std::vector<CellId>{b.id("A1"), b.id("A1")}; }, {"A1", "A1", "B1", "C1"}, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    book.value("A1", 1);
    book.formula("B1", "=A1*2");
    book.formula("C1", "=B1+1");
    run_full_recalc(book.engine());
    book.engine().set_calc_mode(c.mode);
    book.value("A1", 5);
    auto result = recalc_after_edit(book.engine(), c.seeds(book));
    ASSERT_TRUE(result.has_value()) << result.error();
    std::vector<std::string> reported, expected;
    for (const CellChange& ch : result->changedCells) reported.push_back(ch.cellId);
    for (const char* at : c.reported) expected.push_back(book.id(at).to_hex());
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(book.number("C1"), c.c1);
    EXPECT_EQ(book.engine().recalc_dirty(), c.dirty);
    if (c.mode == document::CalcMode::Manual && !c.reported.empty()) {
      EXPECT_TRUE(book.engine().pending_recalc_cells().contains(book.id("A1")));
      EXPECT_TRUE(book.engine().pending_recalc_cells().contains(book.id("B1")));
      EXPECT_FALSE(book.engine().pending_recalc_cells().contains(book.id("C1")));
    }
  }
}

TEST(RecalcAfterEdit, ManualModeFindsReadersOfCoveringRanges) {
  Book book;
  book.value("A5", 1);
  book.formula("B1", "=SUM(A1:A10)");
  run_full_recalc(book.engine());
  book.engine().set_calc_mode(document::CalcMode::Manual);
  book.value("A5", 4);
  ASSERT_TRUE(recalc_after_edit(book.engine(), std::vector<CellId>{book.id("A5")}).has_value());
  EXPECT_EQ(book.at("B1"), num(4));
  EXPECT_TRUE(book.engine().pending_recalc_cells().contains(book.id("B1")));
}

TEST(RecalcAfterEdit, ClearedConstantIsNotReported) {
  Book book;
  book.value("A1", 1);
  const CellId b1 = book.formula("B1", "=A1+1");
  run_full_recalc(book.engine());
  book.value("A1", CellValue());
  auto result = recalc_after_edit(book.engine(), std::vector<CellId>{book.id("A1")});
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->changedCells.size(), 1u);
  EXPECT_EQ(result->changedCells[0].cellId, b1.to_hex());
}

TEST(LazyGraphBuild, PendingFormulasAndDeferredHydration) {
  Book book;
  StorageEngine& engine = book.engine();
  // Nothing pending: nothing to build.
  EXPECT_TRUE(ensure_dependency_graph(engine).has_value());
  engine.pending_formulas() = std::vector<PendingFormula>{{book.id("B1"), book.sheet(), "=A1+1"}};
  ASSERT_TRUE(ensure_dependency_graph(engine).has_value());
  EXPECT_TRUE(engine.formulas().parsed_formulas.contains(book.id("B1")));
  EXPECT_FALSE(engine.pending_formulas().has_value());
  EXPECT_EQ(engine.formula_text_for_cell(book.id("B1")), std::optional<std::string_view>("=A1+1"));
  // A second call finds nothing pending and keeps the graph.
  ASSERT_TRUE(ensure_dependency_graph(engine).has_value());
  EXPECT_TRUE(engine.formulas().parsed_formulas.contains(book.id("B1")));

  engine.set_deferred_hydration(true);
  auto refused = ensure_dependency_graph(engine);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(),
            "Invalid input: dependency graph construction requires deferred XLSX hydration to complete before "
            "reading a viewport-only workbook snapshot");
  const std::vector<CellEditRecord> edits{CellEditRecord{book.sheet(), book.id("A1"), 0, 0, value_in(1)}};
  EXPECT_FALSE(write_cells_batch(engine, edits).has_value());
  EXPECT_EQ(book.at("A1"), CellValue());
}

}  // namespace
}  // namespace vek::engine
