#include "vek/layout_index/sheet_layout.hpp"

#include <gtest/gtest.h>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"

namespace vek::layout_index {
namespace {

const types::SheetId kSheet{0x77};

struct Sheet {
  document::WorkbookDoc wb = document::new_workbook_doc(5);
  types::GridIndex grid =
      types::GridIndex::create(kSheet, 10, 6, std::make_shared<types::CellIdAllocator>(5));

  Sheet() {
    auto txn = wb.doc->write();
    collab::MapRef sheet = wb.sheets.insert_map(txn, document::SmallHex::of(kSheet));
    for (std::string_view child : {document::key::kRowHeights, document::key::kColWidths,
                                   document::key::kHiddenRows, document::key::kHiddenCols, document::key::kGrouping}) {
      sheet.insert_map(txn, child);
    }
  }
  collab::MapRef child(collab::WriteTxn& txn, std::string_view name) {
    return *document::get_sheet_submap(txn, wb.sheets, kSheet, name);
  }
  std::string row_key(std::uint32_t row) const { return document::SmallHex::from_u128(grid.row_ids()[row].value()).to_string(); }
  std::string col_key(std::uint32_t col) const { return document::SmallHex::from_u128(grid.col_ids()[col].value()).to_string(); }
};

TEST(BuildSheetLayoutIndex, WithoutPropertiesOrStoredSizes) {
  Sheet s;
  const SheetLayout layout = build_sheet_layout_index(s.wb, kSheet, 10, 6, &s.grid);
  EXPECT_EQ(layout.rows.default_size(), 20);
  EXPECT_EQ(layout.cols.default_size(), 72);
  EXPECT_EQ(layout.cols.position_of(3), 216);
  EXPECT_EQ(layout.rows.count(), 10u);
}

TEST(BuildSheetLayoutIndex, PropertiesSizesAndHiddenIndexes) {
  Sheet s;
  {
    auto txn = s.wb.doc->write();
    collab::MapRef props = s.wb.sheets.get(txn, document::SmallHex::of(kSheet))->as_map().insert_map(
        txn, document::key::kProperties);
    props.insert(txn, "defaultRowHeight", 30.0);  // points: 40 pixels
    props.insert(txn, "defaultColWidth", 1.0);    // characters: 13 pixels
    collab::MapRef heights = s.child(txn, document::key::kRowHeights);
    heights.insert(txn, s.row_key(1), 45.0);                 // 60 pixels
    heights.insert(txn, "+" + s.row_key(2), 7.5);            // 10 pixels
    heights.insert(txn, s.row_key(3), "tall");               // not a number
    heights.insert(txn, "-", 50.0);
    heights.insert(txn, "ffffffffffffffffffffffffffffffff", 50.0);  // no such row
    collab::MapRef widths = s.child(txn, document::key::kColWidths);
    widths.insert(txn, s.col_key(4), 8.43);  // 72 pixels
    s.child(txn, document::key::kHiddenRows).insert(txn, "6", collab::InValue::boolean(true));
    s.child(txn, document::key::kHiddenCols).insert(txn, "0", collab::InValue::boolean(true));
    collab::MapRef groups = s.child(txn, document::key::kGrouping).insert_map(txn, "rowGroups");
    collab::MapRef g = groups.insert_map(txn, "0");
    g.insert(txn, "id", "group-1");
    g.insert(txn, "start", 6.0);
    g.insert(txn, "end", 7.0);
    g.insert(txn, "collapsed", collab::InValue::boolean(true));
  }
  const SheetLayout layout = build_sheet_layout_index(s.wb, kSheet, 10, 6, &s.grid);
  EXPECT_EQ(layout.rows.positions(0, 10),
            (std::vector<double>{0, 40, 100, 110, 150, 190, 230, 230, 230, 270, 310}));
  EXPECT_EQ(layout.cols.positions(0, 6), (std::vector<double>{0, 0, 13, 26, 39, 111, 124}));

  // Without the axes the stored sizes cannot be placed.
  const SheetLayout unplaced = build_sheet_layout_index(s.wb, kSheet, 10, 6, nullptr);
  EXPECT_EQ(unplaced.rows.position_of(3), 120);
  EXPECT_TRUE(unplaced.rows.is_hidden(7));
}

TEST(BuildSheetLayoutIndex, CountsBeyondTheGridAreClamped) {
  Sheet s;
  const SheetLayout layout = build_sheet_layout_index(s.wb, kSheet, 0xFFFFFFFF, 0xFFFFFFFF, nullptr);
  EXPECT_EQ(layout.rows.count(), 1048576u);
  EXPECT_EQ(layout.cols.count(), 16384u);
}

TEST(PixelSearchWithLayout, CachedLayoutAnswers) {
  Sheet s;
  SheetLayout layout = build_sheet_layout_index(s.wb, kSheet, 10, 6, &s.grid);
  layout.cols.hide(0);
  EXPECT_EQ(col_at_pixel(&layout, 0).index, 1u);
  EXPECT_EQ(col_at_pixel(&layout, 72).index, 2u);
  EXPECT_EQ(row_at_pixel(&layout, 1e9).index, 9u);
}

}  // namespace
}  // namespace vek::layout_index
