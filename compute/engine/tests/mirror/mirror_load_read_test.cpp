// Loading sheet snapshots into the mirror and reading cells back: extents,
// array formulas, refused ids, and the reads by position, by id and as views.
#include <gtest/gtest.h>

#include "mirror_fixtures.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;

const SheetId kSheet{0, 0x51};

TEST(MirrorLoad, ExtentsColumnsAndArrayFormulas) {
  struct Case {
    const char* what;
    std::vector<CellData> cells;
    std::uint32_t rows, cols;
    Mirror::Extents want;
    std::vector<std::pair<std::uint32_t, std::size_t>> columns;  // column, length
  };
  std::vector<CellData> empties;
  for (std::uint32_t r = 0; r < 50; ++r) empties.push_back(cell(CellId{0, 100 + r}, r, 0));
  empties.push_back(cell(CellId{0, 999}, 4, 0, num(7)));
  const Case cases[] = {
      {"no cells: declared size", {}, 100, 10, {0, 0, 100, 10, 100, 10}, {}},
      {"empty literals count as entries only", empties, 0, 0, {5, 1, 5, 1, 50, 1}, {{0, 5}}},
      {"a formula without a value has content",
       {cell(CellId{0, 1}, 3, 2, CellValue(), "=A1")}, 2, 2, {4, 3, 4, 3, 4, 3}, {{2, 4}}},
  };
  for (const Case& c : cases) {
    Mirror m;
    ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "S", c.cells, c.rows, c.cols))) << c.what;
    EXPECT_EQ(m.extents(kSheet), c.want) << c.what;
    EXPECT_EQ(m.sheet_is_empty(kSheet), c.columns.empty()) << c.what;
    for (const auto& [col, length] : c.columns) {
      auto values = m.column_values(kSheet, col);
      ASSERT_TRUE(values) << c.what;
      EXPECT_EQ(values->size(), length) << c.what;
    }
    EXPECT_EQ(m.check_invariants(), std::nullopt) << c.what;
  }
}

TEST(MirrorLoad, ArrayRanges) {
  const CellId block{0, 1}, single{0, 2}, plain{0, 3}, bad{0, 4};
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "S",
                                             {cell(block, 0, 0, num(1), "=SEQ()", "A1:C2"),
                                              cell(single, 5, 0, num(2), "=X()", "A6:A6"),
                                              cell(plain, 6, 0, num(3), "=X()", "A7"),
                                              cell(bad, 7, 0, num(4), "=X()", "A8:nonsense")})));
  EXPECT_EQ(m.projection_of(block), (ProjectionRect{block, 0, 0, 2, 3}));
  EXPECT_EQ(m.cell_at(kSheet, 1, 2), (ArrayAnchor{block, {0, 0}}));
  EXPECT_TRUE(m.is_single_cell_array_formula(single));
  EXPECT_TRUE(m.is_array_formula_anchor(single));
  EXPECT_EQ(m.projection_of(single), std::nullopt);
  for (CellId id : {plain, bad}) {
    EXPECT_FALSE(m.is_array_formula_anchor(id));
    EXPECT_EQ(m.projection_of(id), std::nullopt);
  }
}

TEST(MirrorLoad, RefusedIdsChangeNothing) {
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "Before", {cell(CellId{0, 1}, 0, 0, num(1))})));
  auto bad_cell = snapshot(SheetId{0, 0x52}, "New", {cell(CellId{0, 2}, 0, 0, num(2)), cell(CellId{0, 3}, 1, 0)});
  bad_cell.cells[1].cell_id = "abc";
  auto r = m.load_sheet_snapshot(bad_cell);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "UUID parse error: invalid length: expected length 32 for simple format, found 3");
  auto bad_sheet = snapshot(kSheet, "Again");
  bad_sheet.id = "not an id";
  EXPECT_FALSE(m.load_sheet_snapshot(bad_sheet));

  EXPECT_EQ(m.sheet_count(), 1u);
  EXPECT_FALSE(m.has_sheet(SheetId{0, 0x52}));
  EXPECT_EQ(m.sheet_of_cell(CellId{0, 2}), std::nullopt) << "no trace of the refused sheet's cells";
  EXPECT_EQ(m.sheet_name(kSheet), "Before");
}

TEST(MirrorLoad, ManySheetsStopAtTheFirstFailure) {
  const SheetId a{0, 1}, b{0, 2}, c{0, 3};
  std::vector<document::SheetSnapshot> sheets;
  sheets.push_back(snapshot(a, "A", {cell(CellId{1, 1}, 0, 0, num(1)), cell(CellId{1, 2}, 0, 1, text("x"), std::nullopt, "B1:B2")}));
  sheets.push_back(snapshot(b, "B", {cell(CellId{2, 1}, 0, 0, num(2))}));
  sheets.back().cells[0].cell_id = "bad";
  sheets.push_back(snapshot(c, "C", {cell(CellId{3, 1}, 0, 0, num(3))}));
  Mirror m;
  auto r = m.load_sheet_snapshots(std::move(sheets));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("UUID parse error: "));
  EXPECT_TRUE(m.has_sheet(a));
  EXPECT_FALSE(m.has_sheet(b));
  EXPECT_FALSE(m.has_sheet(c));
  EXPECT_EQ(m.sheet_of_cell(CellId{1, 2}), a);
  EXPECT_EQ(m.sheet_id_by_name("a"), a);
  EXPECT_EQ(m.check_invariants(), std::nullopt);
}

TEST(MirrorLoad, ASecondLoadReplacesTheSheet) {
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "One", {cell(CellId{0, 1}, 0, 0, num(1))})));
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "Two", {cell(CellId{0, 2}, 3, 0, num(2))})));
  EXPECT_EQ(m.sheet_count(), 1u);
  EXPECT_EQ(m.sheet_name(kSheet), "Two");
  EXPECT_EQ(m.get_value_at(kSheet, 0, 0), nullptr);
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 3, 0)), num(2));
  EXPECT_EQ(m.sheet_id_by_name("two"), kSheet);
}

TEST(MirrorLoad, LaterCellsWinPositionsAndIds) {
  const CellId a{0, 1}, b{0, 2};
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(
      snapshot(kSheet, "S", {cell(a, 0, 0, num(1)), cell(b, 0, 0, num(2)), cell(a, 5, 5, num(3))})));
  EXPECT_EQ(m.cell_position(a), (GridPosition{5, 5}));
  EXPECT_EQ(m.cell_position(b), (GridPosition{0, 0}));
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 0, 0)), num(2));
  EXPECT_EQ(m.check_invariants(), std::nullopt);
}

TEST(MirrorReads, ArraysEmptiesAndFormulas) {
  const CellId anchor{0, 1}, spilled_over{0, 2}, empty_formula{0, 3}, stored_empty{0, 4}, no_cols{0, 5};
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "S")));
  const CellValue array = CellValue::new_array({num(0), num(1), num(2), num(3), num(4), num(5)}, 3);
  m.write_cell(kSheet, anchor, 0, 0, MirrorCell(array, types::IdentityFormula{"SEQ()", {}, true}));
  m.register_projection(kSheet, ProjectionRect{anchor, 0, 0, 3, 3});
  m.materialize_array_projection(kSheet, 0, 0, array);
  m.write_cell(kSheet, spilled_over, 1, 1, MirrorCell());  // an empty literal under the spill
  m.materialize_array_projection(kSheet, 0, 0, array);
  m.write_cell(kSheet, empty_formula, 9, 9, MirrorCell(CellValue(), types::IdentityFormula{"A1", {}}));
  m.write_cell(kSheet, stored_empty, 8, 8, MirrorCell());
  m.write_cell(kSheet, no_cols, 7, 7, MirrorCell(CellValue::from_array(types::CellArray())));

  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 0, 0)), num(0)) << "an array reads as its first element";
  EXPECT_EQ(*m.raw_value_by_cell_id(anchor), array);
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 1, 1)), num(4)) << "an empty literal shows the column value";
  EXPECT_EQ(value_or_empty(m.get_value_by_cell_id(spilled_over)), num(4));
  EXPECT_EQ(*m.raw_value_by_cell_id(spilled_over), CellValue()) << "the record itself is empty";
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 9, 9)), CellValue());
  ASSERT_NE(m.find_cell_record(empty_formula), nullptr);
  EXPECT_EQ(m.find_cell_record(stored_empty), nullptr);
  EXPECT_EQ(m.get_value_at(kSheet, 7, 7), nullptr) << "an array without columns has no first element";
  EXPECT_EQ(m.get_value_by_cell_id(no_cols), nullptr);
  ASSERT_NE(m.get_value_at(kSheet, 8, 8), nullptr) << "a stored empty cell reads as empty";
  EXPECT_EQ(m.get_value_at(kSheet, 8, 9), nullptr) << "no cell, no column value: none";

  auto projected = [&](std::uint32_t r, std::uint32_t c) {
    CellView v = m.cell_view_at(kSheet, r, c);
    const auto* p = std::get_if<CellView::Projected>(&v.view);
    return p == nullptr ? std::optional<CellValue>() : std::optional<CellValue>(*p->value);
  };
  EXPECT_EQ(projected(1, 2), num(5));
  EXPECT_EQ(projected(2, 0), CellValue()) << "inside the rectangle, past the array";
  EXPECT_EQ(projected(0, 0), num(0));
  EXPECT_EQ(projected(3, 0), std::nullopt);
}

TEST(MirrorReads, ARecordOverADifferentColumnValueWins) {
  const CellId kept{0, 1}, under_spill{0, 2}, anchor{0, 3};
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "S", {cell(kept, 0, 0, num(1)), cell(under_spill, 6, 0, num(7))})));
  m.set_record_value(kept, num(9));
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 0, 0)), num(9)) << "a value kept in the record alone";
  EXPECT_EQ((*m.column_values(kSheet, 0))[0], num(1));

  m.write_cell(kSheet, anchor, 5, 0, MirrorCell(CellValue::new_array({num(10), num(20)}, 1)));
  m.materialize_array_projection(kSheet, 5, 0, *m.raw_value_by_cell_id(anchor));
  EXPECT_EQ((*m.column_values(kSheet, 0))[6], num(20));
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 6, 0)), num(7)) << "the cell's own value, not the spilled one";
  m.write_cell(kSheet, under_spill, 6, 0, MirrorCell(num(8)));
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 6, 0)), num(8));
  m.store_computed_value(kept, num(3));
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 0, 0)), num(3));
}

TEST(MirrorReads, DataTableRegionFlags) {
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "S", {cell(CellId{0, 1}, 3, 2, num(1))})));
  document::DataTableRegionDef region;
  region.sheet = kSheet.to_hex();
  region.start_row = 2;
  region.start_col = 1;
  region.end_row = 4;
  region.end_col = 3;
  m.register_data_table_region(region);
  m.register_data_table_region(region);
  EXPECT_EQ(m.data_table_regions().size(), 1u) << "the same sheet and bounds keep one entry";
  struct Case {
    std::uint32_t row, col;
    std::uint8_t flag;
  };
  for (const Case& c : {Case{2, 1, CellView::kRegionTopLeft}, Case{3, 2, CellView::kRegionInner},
                        Case{5, 1, CellView::kNoRegion}}) {
    m.write_cell(kSheet, CellId{0, 50 + c.row}, c.row, c.col, MirrorCell(num(c.row)));
    CellView v = m.cell_view_at(kSheet, c.row, c.col);
    const auto* cell = std::get_if<CellView::Cell>(&v.view);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->region_flag, c.flag) << c.row << "," << c.col;
    if (c.flag != CellView::kNoRegion) {
      EXPECT_EQ(cell->area_rows, 3u);
      EXPECT_EQ(cell->area_cols, 3u);
    }
  }
}

TEST(MirrorLookupReads, VersionsExtentsAndEmptySheets) {
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "S")));
  const graph::MirrorLookup& lookup = m;
  EXPECT_TRUE(lookup.sheet_is_empty(kSheet));
  EXPECT_TRUE(lookup.sheet_is_empty(SheetId{0, 9})) << "an unknown sheet";
  EXPECT_EQ(lookup.column_version(kSheet, 2), 0u);
  for (int i = 0; i < 3; ++i) m.write_cell(kSheet, CellId{0, 1}, 9, 2, MirrorCell(num(i)));
  EXPECT_EQ(lookup.column_version(kSheet, 2), 3u);
  EXPECT_EQ(lookup.row_extent(kSheet), 10u);
  m.ensure_cell_entry(kSheet, 20, 2, CellId{0, 2});
  EXPECT_EQ(lookup.row_extent(kSheet), 10u) << "an empty entry raises no content extent";
  EXPECT_EQ(m.extents(kSheet)->entry_row_extent, 21u);
  EXPECT_FALSE(lookup.sheet_is_empty(kSheet));
  EXPECT_EQ(lookup.sheet_of_cell(CellId{0, 2}), kSheet);
  EXPECT_EQ(lookup.cell_position(kSheet, CellId{0, 2}), (GridPosition{20, 2}));
  EXPECT_EQ(lookup.cell_id_at(kSheet, 9, 2), (CellId{0, 1}));
  EXPECT_EQ(value_or_empty(lookup.value_at(kSheet, 9, 2)), num(2));
  EXPECT_EQ(lookup.sheet_id_by_name("S"), kSheet);
  EXPECT_EQ(lookup.row_extent(SheetId{0, 9}), std::nullopt);
}

}  // namespace
}  // namespace vek::engine
