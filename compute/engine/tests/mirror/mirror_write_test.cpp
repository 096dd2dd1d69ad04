// Writes to the mirror: the column store with its counters and caches, empty
// entries, clears and removals, array projections, pivot outputs, and the
// registries (pivots, defined names, spills, new cell ids).
#include <gtest/gtest.h>

#include "mirror_fixtures.hpp"
#include "vek/pivot/pivot_result.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;

const SheetId kSheet{0, 0x33};

Mirror sheet_with(std::vector<CellData> cells = {}) {
  Mirror m;
  EXPECT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "W", std::move(cells))));
  return m;
}

std::size_t column_length(const Mirror& m, std::uint32_t col) {
  auto v = m.column_values(kSheet, col);
  return v ? v->size() : 0;
}

TEST(MirrorWrites, NewColumnsStartAtTheRowExtent) {
  Mirror small = sheet_with({cell(CellId{0, 1}, 3, 0, num(1))});
  small.write_cell(kSheet, CellId{0, 2}, 10, 1, MirrorCell(num(2)));
  EXPECT_EQ(column_length(small, 1), 11u);
  Mirror tall = sheet_with({cell(CellId{0, 1}, 49, 0, num(1))});
  tall.write_cell(kSheet, CellId{0, 2}, 10, 1, MirrorCell(num(2)));
  EXPECT_EQ(column_length(tall, 1), 50u);
  // A write past the end of a column lengthens it.
  Mirror m = sheet_with({cell(CellId{0, 1}, 2, 0, num(1))});
  m.write_cell(kSheet, CellId{0, 2}, 7, 0, MirrorCell(num(2)));
  EXPECT_EQ(column_length(m, 0), 8u);
}

TEST(MirrorWrites, StoredValuesCountersAndCaches) {
  const CellId placed{0, 1}, positionless{0, 2};
  Mirror m = sheet_with({cell(placed, 0, 0, num(1))});
  m.set_column_summary(kSheet, 0, ColumnSummary{0, {1}, {}});
  m.set_column_row_bits(kSheet, 0, RowBitSet{{1}, 1});
  m.store_computed_value(placed, num(5));
  EXPECT_EQ(m.column_version(kSheet, 0), 1u);
  EXPECT_EQ(m.column_summary(kSheet, 0), nullptr) << "a write drops the column's caches";
  EXPECT_EQ(m.column_row_bits(kSheet, 0), nullptr);
  EXPECT_EQ((*m.column_values(kSheet, 0))[0], num(5));

  m.store_computed_value(CellId{0, 99}, num(7));  // unknown: nothing changes
  EXPECT_EQ(m.column_version(kSheet, 0), 1u);

  // A record without a position: only the record changes.
  m.write_cell(kSheet, positionless, 1, 1, MirrorCell(num(1)));
  m.remove_cell(positionless);
  m.ensure_cell_entry(kSheet, 5, 5, positionless);
  const std::uint64_t before = m.column_version(kSheet, 5);
  m.set_record_value(placed, num(8));
  EXPECT_EQ(*m.raw_value_by_cell_id(placed), num(8));
  EXPECT_EQ((*m.column_values(kSheet, 0))[0], num(5)) << "the record alone";
  EXPECT_EQ(m.column_version(kSheet, 5), before);

  m.write_cell(SheetId{0, 0x99}, CellId{0, 3}, 0, 4, MirrorCell(num(1)));
  EXPECT_EQ(m.column_version(SheetId{0, 0x99}, 4), 1u) << "an unknown sheet's column still counts the write";
  EXPECT_EQ(m.sheet_of_cell(CellId{0, 3}), std::nullopt);
}

TEST(MirrorWrites, ExchangeAnswersTheReadsOfAStore) {
  const CellId placed{0, 1}, cleared{0, 2}, positionless{0, 3}, unknown{0, 99};
  auto make = [&] {
    Mirror m = sheet_with({cell(placed, 0, 0, num(1)), cell(cleared, 1, 0, num(2))});
    m.clear_cell_at(kSheet, 1, 0);
    m.write_cell(kSheet, positionless, 2, 1, MirrorCell(num(3)));
    m.remove_cell(positionless);
    m.ensure_cell_entry(kSheet, 5, 5, positionless);
    return m;
  };
  const struct {
    const char* what;
    CellId cell;
  } cases[] = {{"a placed cell", placed}, {"a cleared cell (indexed, no record)", cleared},
               {"a cell without a position", positionless}, {"an unknown cell", unknown}};
  for (const auto& c : cases) {
    Mirror reads = make(), exchanged = make();
    const std::optional<SheetId> sheet = reads.sheet_of_cell(c.cell);
    const std::optional<GridPosition> pos = sheet ? reads.cell_position(*sheet, c.cell) : std::nullopt;
    const CellValue* held = reads.get_value_by_cell_id(c.cell);
    const CellValue before = held == nullptr ? CellValue() : *held;
    reads.store_computed_value(c.cell, num(9));
    const std::optional<Mirror::ComputedExchange> got = exchanged.exchange_computed_value(c.cell, num(9));
    ASSERT_EQ(got.has_value(), sheet.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->sheet, *sheet) << c.what;
      EXPECT_EQ(got->position, pos) << c.what;
      EXPECT_EQ(got->before, before) << c.what;
    }
    const CellValue* after = exchanged.get_value_by_cell_id(c.cell);
    const CellValue* expected = reads.get_value_by_cell_id(c.cell);
    ASSERT_EQ(after == nullptr, expected == nullptr) << c.what;
    if (after != nullptr) {
      EXPECT_EQ(*after, *expected) << c.what;
    }
    for (std::uint32_t col : {0u, 1u, 5u})
      EXPECT_EQ(exchanged.column_version(kSheet, col), reads.column_version(kSheet, col)) << c.what;
  }
}

// A batch of computed values stores what one store per value stores, in
// order (a cell listed twice keeps the later value), small and large.
TEST(MirrorWrites, BatchOfComputedValuesEqualsOneByOne) {
  for (const std::uint64_t count : {10u, 40'000u}) {
    SCOPED_TRACE(count);
    std::vector<CellData> cells;
    for (std::uint64_t i = 0; i < count; ++i)
      cells.push_back(cell(CellId{0, i + 1}, static_cast<std::uint32_t>(i), i % 3 == 0 ? 0 : 1, num(1)));
    auto make = [&] {
      Mirror m = sheet_with(cells);
      m.clear_cell_at(kSheet, 1, 1);
      return m;
    };
    std::vector<CellId> ids;
    std::vector<CellValue> values;
    for (std::uint64_t i = 0; i < count; ++i) {
      ids.push_back(CellId{0, (i * 7919) % count + 1});
      values.push_back(num(static_cast<double>(i) + 2));
    }
    ids.push_back(CellId{0, 999'999});  // unknown
    values.push_back(num(5));
    ids.push_back(ids.front());  // again: the later value stays
    values.push_back(num(-1));
    Mirror one = make(), batch = make();
    for (std::size_t i = 0; i < ids.size(); ++i) one.store_computed_value(ids[i], values[i]);
    batch.store_computed_values(ids, values);
    for (std::uint64_t i = 0; i < count; ++i) {
      const CellValue* a = one.get_value_by_cell_id(CellId{0, i + 1});
      const CellValue* b = batch.get_value_by_cell_id(CellId{0, i + 1});
      ASSERT_EQ(a == nullptr, b == nullptr) << i;
      if (a != nullptr) {
        ASSERT_EQ(*a, *b) << i;
      }
    }
    for (std::uint32_t col : {0u, 1u}) {
      EXPECT_EQ(batch.column_version(kSheet, col), one.column_version(kSheet, col));
      const auto a = *one.column_values(kSheet, col), b = *batch.column_values(kSheet, col);
      EXPECT_EQ(std::vector<CellValue>(b.begin(), b.end()), std::vector<CellValue>(a.begin(), a.end()));
    }
  }
}

TEST(MirrorWrites, ClearsRemovalsAndEntries) {
  const CellId a{0, 1}, b{0, 2};
  Mirror m = sheet_with({cell(a, 1, 0, num(1)), cell(b, 2, 0, num(2))});
  m.clear_cell_at(kSheet, 1, 0);
  m.clear_cell_at(kSheet, 1, 0);
  EXPECT_EQ(m.column_version(kSheet, 0), 1u) << "the second clear finds nothing to clear";
  EXPECT_EQ(m.get_value_at(kSheet, 1, 0), nullptr);
  EXPECT_EQ(m.sheet_of_cell(a), kSheet) << "the cell keeps its id";
  EXPECT_EQ(m.cell_position(a), (GridPosition{1, 0}));

  m.remove_cell(b);
  EXPECT_EQ(m.sheet_of_cell(b), std::nullopt);
  EXPECT_EQ(m.cell_id_or_virtual_at(kSheet, 2, 0), std::nullopt);
  EXPECT_EQ(m.get_value_at(kSheet, 2, 0), nullptr);
  EXPECT_EQ(m.column_version(kSheet, 0), 2u);

  m.ensure_cell_entry(kSheet, 2, 0, CellId{0, 3});
  m.ensure_cell_entry(kSheet, 2, 0, CellId{0, 4});  // a cell is there now
  EXPECT_EQ(m.cell_id_or_virtual_at(kSheet, 2, 0), (CellId{0, 3}));
  EXPECT_EQ(m.check_invariants(), std::nullopt);
}

TEST(MirrorWrites, ColumnsFarDownStaySparse) {
  Mirror m = sheet_with();
  for (std::uint32_t c = 0; c < 200; ++c) {
    m.write_cell(kSheet, CellId{1, c}, 0, c, MirrorCell(num(c)));
    m.write_cell(kSheet, CellId{2, c}, 1048575, c, MirrorCell(num(-1.0 * c)));
  }
  EXPECT_EQ(m.column_values(kSheet, 7), std::nullopt) << "no dense slice for two values a million rows apart";
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 1048575, 7)), num(-7));
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 0, 7)), num(7));
  EXPECT_EQ(m.get_value_at(kSheet, 500, 7), nullptr);
  EXPECT_EQ(m.check_invariants(), std::nullopt);
  // Filled enough, a column becomes dense again.
  for (std::uint32_t r = 0; r < 70000; ++r) m.write_cell(kSheet, CellId{3, r}, r, 7, MirrorCell(num(r)));
  ASSERT_TRUE(m.column_values(kSheet, 7));
  EXPECT_EQ((*m.column_values(kSheet, 7))[1048575], num(-7));
}

TEST(ArrayProjections, LayOutAndClear) {
  const CellId anchor{0, 1};
  Mirror m = sheet_with({cell(anchor, 5, 1, num(0))});
  const CellValue array = CellValue::new_array({num(1), num(2), num(3), num(4), num(5), num(6)}, 2);
  const std::uint64_t v1 = m.column_version(kSheet, 1), v2 = m.column_version(kSheet, 2);
  m.materialize_array_projection(kSheet, 5, 1, array);
  EXPECT_EQ((*m.column_values(kSheet, 1))[5], num(0)) << "the anchor's own position is not written";
  for (auto [r, c, want] : {std::tuple{6u, 1u, 3.0}, {7u, 1u, 5.0}, {5u, 2u, 2.0}, {6u, 2u, 4.0}, {7u, 2u, 6.0}})
    EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, r, c)), num(want)) << r << "," << c;
  EXPECT_EQ(m.column_version(kSheet, 1), v1 + 1);
  EXPECT_EQ(m.column_version(kSheet, 2), v2 + 1);
  EXPECT_EQ(m.extents(kSheet)->row_extent, 8u);
  EXPECT_EQ(m.extents(kSheet)->col_extent, 3u);

  m.materialize_array_projection(kSheet, 9, 0, CellValue::new_array({num(1), num(2), num(3), num(4), num(5), num(6), num(7)}, 7));
  m.materialize_array_projection(kSheet, 20, 0, CellValue::new_array({num(1), num(2), num(3), num(4), num(5), num(6)}, 2));
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 22, 1)), num(6));
  const std::uint64_t single = m.column_version(kSheet, 4);
  m.materialize_array_projection(kSheet, 30, 4, CellValue::new_array({num(1)}, 1));
  EXPECT_EQ(m.column_version(kSheet, 4), single + 1) << "a 1 x 1 array writes nothing yet counts";
  m.materialize_array_projection(kSheet, 30, 4, num(3));
  EXPECT_EQ(m.column_version(kSheet, 4), single + 1) << "a number changes nothing";

  m.clear_spill_area(kSheet, 5, 1, 3, 2);
  EXPECT_EQ((*m.column_values(kSheet, 1))[5], num(0)) << "the anchor stays";
  EXPECT_EQ(m.get_value_at(kSheet, 7, 2), nullptr);
  const std::uint64_t v9 = m.column_version(kSheet, 9);
  m.clear_spill_area(kSheet, 0, 8, 0, 2);
  EXPECT_EQ(m.column_version(kSheet, 9), v9 + 1) << "columns the store lacks still count";
}

TEST(PivotOutput, LaysOutTheResult) {
  pivot::PivotResult r;
  r.rendered_bounds = {5, 5, 2, 2, 2};
  r.column_headers = {{{{text("Q"), 3}, {text("T"), 1}}}, {{{text("x"), 1}, {text("y"), 1}}}};
  r.rows = {{{{text("Outer"), 1}, {text("A"), 1}, {text("a1"), 1}}, {num(1), num(2)}},
            {{{text("B"), 1}}, {num(3), num(4)}}};
  r.grand_totals.column = std::vector<std::vector<CellValue>>{{num(10)}, {num(20)}};
  r.grand_totals.row = std::vector<CellValue>{num(4), num(6)};
  r.grand_totals.grand = std::vector<CellValue>{num(30)};
  Mirror m = sheet_with();
  const std::vector<std::string> captions = {"Region", ""};
  m.materialize_pivot_output(kSheet, 10, 3, r, captions);
  auto at = [&](std::uint32_t row, std::uint32_t col) { return value_or_empty(m.get_value_at(kSheet, row, col)); };
  EXPECT_EQ(at(10, 3), text("Region"));
  EXPECT_EQ(at(10, 4), CellValue()) << "an empty caption leaves its cell";
  EXPECT_EQ(at(10, 5), text("Q"));
  EXPECT_EQ(at(10, 7), text("Grand Total")) << "the right-hand caption over a header item";
  EXPECT_EQ(at(11, 5), text("x"));
  EXPECT_EQ(at(12, 3), text("A")) << "the last two labels of three";
  EXPECT_EQ(at(12, 4), text("a1"));
  EXPECT_EQ(at(12, 6), num(2));
  EXPECT_EQ(at(12, 7), num(10));
  EXPECT_EQ(at(13, 3), text("B"));
  EXPECT_EQ(at(14, 3), text("Grand Total"));
  EXPECT_EQ(at(14, 6), num(6));
  EXPECT_EQ(at(14, 7), num(30));
  EXPECT_EQ(m.extents(kSheet)->entry_row_extent, 15u);

  pivot::PivotResult labelled = r;
  labelled.grand_totals.row_label = "Total";
  m.materialize_pivot_output(kSheet, 10, 3, labelled, captions);
  EXPECT_EQ(at(10, 7), text("Total"));
  EXPECT_EQ(at(14, 3), text("Total"));

  pivot::PivotResult nothing = r;
  nothing.rendered_bounds.total_rows = 0;
  const auto before = m.extents(kSheet);
  m.materialize_pivot_output(kSheet, 40, 40, nothing, captions);
  EXPECT_EQ(m.extents(kSheet), before) << "an empty output changes nothing";

  m.clear_pivot_area(kSheet, 10, 3, 5, 5);
  EXPECT_EQ(m.get_value_at(kSheet, 10, 3), nullptr) << "the top-left cell is emptied too";
  EXPECT_EQ(m.get_value_at(kSheet, 14, 7), nullptr);
}

TEST(CellIds, GetOrCreateAndAllocate) {
  types::CellIdAllocator allocator(7);
  Mirror m = sheet_with();
  const CellId first = m.get_or_create_cell_id(kSheet, 3, 3, allocator);
  EXPECT_EQ(m.get_or_create_cell_id(kSheet, 3, 3, allocator), first) << "the first call registered it";
  EXPECT_EQ(first.high(), 7u);
  EXPECT_EQ(m.sheet_of_cell(first), kSheet);

  // Inside a spill the id is registered without touching the spilled values.
  const CellId anchor{0, 1};
  m.write_cell(kSheet, anchor, 0, 5, MirrorCell(CellValue::new_array({num(1), num(2)}, 1)));
  m.register_projection(kSheet, ProjectionRect{anchor, 0, 5, 2, 1});
  m.materialize_array_projection(kSheet, 0, 5, *m.raw_value_by_cell_id(anchor));
  const CellId inside = m.get_or_create_cell_id(kSheet, 1, 5, allocator);
  EXPECT_EQ(m.cell_position(inside), (GridPosition{1, 5}));
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 1, 5)), num(2));

  const CellId pivot_cell = m.get_or_allocate_cell_id(kSheet, 30, 30, allocator).value();
  EXPECT_EQ(m.get_or_allocate_cell_id(kSheet, 30, 30, allocator), pivot_cell);
  EXPECT_EQ(m.extents(kSheet)->entry_row_extent, 31u);
  EXPECT_LT(m.extents(kSheet)->row_extent, 31u) << "only the entry extent";
  const std::uint64_t next = allocator.next();
  const CellId nowhere = m.get_or_allocate_cell_id(SheetId{0, 0x99}, 0, 0, allocator).value();
  EXPECT_EQ(allocator.next(), next + 1) << "the counter advances for an unknown sheet too";
  EXPECT_EQ(m.sheet_of_cell(nowhere), std::nullopt);
  EXPECT_EQ(m.check_invariants(), std::nullopt);
}

TEST(CellIds, AllocationBeyondTheGridIsRefused) {
  struct Case {
    std::uint32_t row, col;
    const char* error;
  };
  const Case cases[] = {
      {1048576, 0, "Invalid input: Cell position sheet=00000000000000000000000000000033 row=1048576 col=0 exceeds "
                   "sheet bounds rows=1048576 cols=16384"},
      {0, 16384, "Invalid input: Cell position sheet=00000000000000000000000000000033 row=0 col=16384 exceeds "
                 "sheet bounds rows=1048576 cols=16384"},
      {4294967295u, 4294967295u,
       "Invalid input: Cell position sheet=00000000000000000000000000000033 row=4294967295 col=4294967295 exceeds "
       "sheet bounds rows=1048576 cols=16384"},
  };
  types::CellIdAllocator allocator(7);
  Mirror m = sheet_with();
  const auto extents = m.extents(kSheet);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::uint64_t next = allocator.next();
    auto refused = m.get_or_allocate_cell_id(kSheet, c.row, c.col, allocator);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), c.error);
    EXPECT_EQ(allocator.next(), next) << "no id is drawn";
    EXPECT_EQ(m.cell_id_or_virtual_at(kSheet, c.row, c.col), std::nullopt);
  }
  EXPECT_EQ(m.extents(kSheet), extents);
  EXPECT_TRUE(m.get_or_allocate_cell_id(kSheet, 1048575, 16383, allocator)) << "the last cell of the grid";
  EXPECT_EQ(m.check_invariants(), std::nullopt);
}

TEST(Spills, AnchorsOfCoveredCells) {
  const CellId spill{0, 1}, array{0, 2};
  Mirror m = sheet_with({cell(spill, 0, 0, num(1)), cell(array, 0, 5, num(1), "=X()", "F1:G3")});
  m.register_projection(kSheet, ProjectionRect{spill, 0, 0, 3, 2});
  EXPECT_EQ(m.spill_anchor_for_cell(kSheet, 2, 1), (SpillAnchor{spill, 0, 0}));
  EXPECT_EQ(m.spill_anchor_for_cell(kSheet, 0, 0), std::nullopt) << "the anchor itself";
  EXPECT_EQ(m.spill_anchor_for_cell(kSheet, 1, 6), std::nullopt) << "an array formula's range";
  EXPECT_EQ(m.cell_at(kSheet, 1, 6), (ArrayAnchor{array, {0, 5}}));
  EXPECT_EQ(m.find_projection_at(kSheet, 2, 6), (ProjectionHit{array, 2, 1}));
  EXPECT_EQ(m.projections_intersecting(kSheet, 2, 0, 3, 6).size(), 2u);
  EXPECT_EQ(m.projections_intersecting(kSheet, 3, 0, 9, 9).size(), 0u);
  m.release_array_anchor(array);
  EXPECT_EQ(m.cell_at(kSheet, 1, 6), std::nullopt);
  m.register_projection(kSheet, ProjectionRect{spill, 4, 4, 1, 1});
  EXPECT_EQ(m.find_projection_at(kSheet, 1, 1), std::nullopt) << "registering an anchor again replaces it";
}

TEST(Registries, PivotRegistrations) {
  const std::string sheet = kSheet.to_hex(), other = SheetId{0, 0x34}.to_hex();
  Mirror m;
  m.upsert_pivot_registration(PivotRegistration{"", "P1", sheet});
  m.upsert_pivot_registration(PivotRegistration{"", "P2", sheet});
  m.upsert_pivot_registration(PivotRegistration{"a", "Q", sheet});
  m.upsert_pivot_registration(PivotRegistration{"a", "Q", other});
  ASSERT_EQ(m.pivot_registrations().size(), 4u) << "the same id on another sheet is another pivot";
  EXPECT_EQ(find_pivot_registration(m.pivot_registrations(), "", "P2", sheet), &m.pivot_registrations()[1]);
  EXPECT_EQ(find_pivot_registration(m.pivot_registrations(), "z", "P2", sheet), &m.pivot_registrations()[1])
      << "registrations without an id match by name";
  PivotRegistration update{"a", "Renamed", sheet};
  update.first_row = 4;
  update.last_row = 2;
  update.last_col = 1;
  m.upsert_pivot_registration(update);
  ASSERT_EQ(m.pivot_registrations().size(), 4u);
  EXPECT_EQ(m.pivot_registrations()[2].name, "Renamed");
  EXPECT_EQ(m.pivot_registrations()[2].output_rows(), 0u);
  EXPECT_EQ(m.pivot_registrations()[2].output_cols(), 2u);
}

TEST(Registries, Tables) {
  auto table = [](std::string name, std::vector<std::string> columns) {
    TableDef t;
    t.name = std::move(name);
    t.sheet_id = kSheet;
    for (auto& c : columns) t.columns.push_back({.name = std::move(c)});
    t.end_row = 3;
    t.end_col = static_cast<std::uint32_t>(t.columns.size()) - 1;
    return t;
  };
  Mirror m;
  m.register_table(table("Sales", {"Region", "Amount"}));
  m.register_table(table("SALES", {"Region"}));
  ASSERT_EQ(m.tables().size(), 1u) << "the same name in another case replaces it";
  ASSERT_EQ(m.table_refs().size(), 1u);
  EXPECT_EQ(m.tables()[0].name, "SALES");
  EXPECT_EQ(m.table_refs()[0], (TableRefEntry{kSheet, "SALES", {"Region"}, 0, 0, 3, 0, true, false}));
  EXPECT_EQ(m.name_target("sales"), "table:SALES");

  m.register_table(table("Été", {"a"}));
  m.register_table(table("ÉTÉ", {"b"}));
  EXPECT_EQ(m.tables().size(), 3u) << "letters beyond ASCII keep their case";
  EXPECT_EQ(m.name_target("Été"), "table:Été");
  EXPECT_EQ(m.name_target("ÉTÉ"), "table:ÉTÉ");

  m.unregister_table("sales");
  EXPECT_EQ(m.tables().size(), 2u);
  EXPECT_EQ(m.table_refs().size(), 2u);
  EXPECT_EQ(m.name_target("Sales"), std::nullopt);
  m.unregister_table("nothing");
}

TEST(Registries, DefinedNames) {
  const NameScope book = NameScope::workbook(), sheet = NameScope::sheet(kSheet);
  Mirror m;
  m.register_defined_name(book, "Rate", DefinedNameEntry{{}, "0.5"}, NameNodeId{1});
  m.register_defined_name(sheet, "Rate", DefinedNameEntry{{}, "2"}, NameNodeId{2});
  m.register_defined_name(book, "\u00C9t\u00E9", DefinedNameEntry{}, NameNodeId{3});
  EXPECT_EQ(m.find_defined_name(book, "RATE"), NameNodeId{1});
  EXPECT_EQ(m.find_defined_name(sheet, "rate"), NameNodeId{2});
  EXPECT_EQ(m.find_defined_name(NameScope::sheet(SheetId{0, 9}), "rate"), std::nullopt) << "no fall back";
  EXPECT_EQ(m.find_defined_name(book, "\u00E9t\u00E9"), std::nullopt) << "non-ASCII letters keep their case";
  const NameScope order[] = {sheet, book};
  EXPECT_EQ(m.resolve_defined_name("RATE", order)->formula_text, "2");
  EXPECT_EQ(m.scopes_defining_name("rate").size(), 2u);

  m.remove_defined_name(sheet, "Rate");
  EXPECT_EQ(m.find_defined_name(sheet, "rate"), std::nullopt);
  EXPECT_EQ(m.resolve_defined_name("rate", order)->formula_text, "0.5");
  m.remove_defined_name(sheet, "Rate");  // twice: nothing left to remove
  m.register_defined_name(book, "rate", DefinedNameEntry{{}, "9"}, NameNodeId{4});
  EXPECT_EQ(m.find_defined_name(book, "Rate"), NameNodeId{4});
}

}  // namespace
}  // namespace vek::engine
