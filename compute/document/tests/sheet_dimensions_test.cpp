// The sheet's default sizes, hidden rows and columns and outline groups as
// read from the document.
#include <gtest/gtest.h>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/outline_groups.hpp"
#include "vek/document/sheet_dimensions.hpp"

namespace vek::document {
namespace {

const SheetId kSheet{0x51};

// A document with one sheet map holding the given child maps (empty).
WorkbookDoc sheet_doc(std::initializer_list<std::string_view> children) {
  WorkbookDoc wb = new_workbook_doc(3);
  auto txn = wb.doc->write();
  collab::MapRef sheet = wb.sheets.insert_map(txn, SmallHex::of(kSheet));
  for (std::string_view child : children) sheet.insert_map(txn, child);
  return wb;
}

collab::MapRef child_map(const WorkbookDoc& wb, collab::WriteTxn& txn, std::string_view child) {
  return *get_sheet_submap(txn, wb.sheets, kSheet, child);
}

TEST(ReadSheetProperties, NumbersOrBuiltInDefaults) {
  EXPECT_EQ(read_sheet_properties(sheet_doc({}), kSheet), std::nullopt);
  EXPECT_EQ(read_sheet_properties(sheet_doc({key::kProperties}), SheetId{1}), std::nullopt);

  WorkbookDoc wb = sheet_doc({key::kProperties});
  EXPECT_EQ(read_sheet_properties(wb, kSheet), (SheetMeta{15.0, 8.43}));
  {
    auto txn = wb.doc->write();
    collab::MapRef props = child_map(wb, txn, key::kProperties);
    props.insert(txn, "defaultRowHeight", 30.0);
    props.insert(txn, "defaultColWidth", collab::InValue::integer(10));  // no double: the default
  }
  EXPECT_EQ(read_sheet_properties(wb, kSheet), (SheetMeta{30.0, 8.43}));
}

TEST(ReadHiddenIndexes, TrueEntriesWithDecimalKeysAscending) {
  WorkbookDoc wb = sheet_doc({key::kHiddenRows, key::kHiddenCols});
  {
    auto txn = wb.doc->write();
    collab::MapRef rows = child_map(wb, txn, key::kHiddenRows);
    rows.insert(txn, "12", collab::InValue::boolean(true));
    rows.insert(txn, "+3", collab::InValue::boolean(true));
    rows.insert(txn, "4", collab::InValue::boolean(false));
    rows.insert(txn, "5", 1.0);
    rows.insert(txn, "x7", collab::InValue::boolean(true));
    rows.insert(txn, "4294967295", collab::InValue::boolean(true));
    rows.insert(txn, "4294967296", collab::InValue::boolean(true));
    child_map(wb, txn, key::kHiddenCols).insert(txn, "2", collab::InValue::boolean(true));
  }
  EXPECT_EQ(read_hidden_rows(wb, kSheet), (std::vector<std::uint32_t>{3, 12, 4294967295u}));
  EXPECT_EQ(read_hidden_cols(wb, kSheet), (std::vector<std::uint32_t>{2}));
  EXPECT_TRUE(read_hidden_rows(sheet_doc({}), kSheet).empty());
}

struct GroupSpec {
  const char* key;
  const char* id;  // nullptr: no id
  double start;
  double end;
  bool collapsed;
  bool hidden;
};

void write_groups(const WorkbookDoc& wb, std::string_view list, std::initializer_list<GroupSpec> groups) {
  auto txn = wb.doc->write();
  collab::MapRef grouping = child_map(wb, txn, key::kGrouping);
  collab::MapRef map = grouping.insert_map(txn, list);
  for (const GroupSpec& g : groups) {
    collab::MapRef e = map.insert_map(txn, g.key);
    if (g.id != nullptr) e.insert(txn, "id", g.id);
    e.insert(txn, "axis", list == "columnGroups" ? "column" : "row");
    e.insert(txn, "start", g.start);
    e.insert(txn, "end", g.end);
    e.insert(txn, "level", 1.0);
    e.insert(txn, "collapsed", collab::InValue::boolean(g.collapsed));
    if (g.hidden) e.insert(txn, "hidden", collab::InValue::boolean(true));
  }
}

TEST(ReadSheetGrouping, KeyOrderSkippedEntriesAndDefaults) {
  WorkbookDoc wb = sheet_doc({key::kGrouping});
  EXPECT_EQ(read_sheet_grouping(wb, kSheet), SheetGrouping{});
  write_groups(wb, "rowGroups",
               {{"2", "group-c", 7, 9, false, false},
                {"x", "group-x", 1, 1, false, false},  // no number: sorts as 1 (one group accepted before)
                {"0", "group-a", -4, 5e10, true, false},
                {"1", nullptr, 0, 0, true, true}});  // no id: skipped
  {
    auto txn = wb.doc->write();
    child_map(wb, txn, key::kGrouping).insert(txn, "showOutlineSymbols", collab::InValue::boolean(false));
  }
  const SheetGrouping g = read_sheet_grouping(wb, kSheet);
  ASSERT_EQ(g.row_groups.size(), 3u);
  EXPECT_EQ(g.row_groups[0].id, "group-a");
  EXPECT_EQ(g.row_groups[0].start, 0u);  // saturated
  EXPECT_EQ(g.row_groups[0].end, 4294967295u);
  EXPECT_EQ(g.row_groups[1].id, "group-x");
  EXPECT_EQ(g.row_groups[2].id, "group-c");
  EXPECT_TRUE(g.column_groups.empty());
  EXPECT_FALSE(g.show_outline_symbols);
  EXPECT_TRUE(g.summary_rows_below);
}

TEST(CollapsedGroupIndexes, FlaggedGroupsOnlyMergedAndBoundedByTheGrid) {
  WorkbookDoc wb = sheet_doc({key::kGrouping});
  write_groups(wb, "rowGroups",
               {{"0", "a", 2, 4, true, false},
                {"1", "b", 3, 6, false, true},
                {"2", "c", 10, 12, false, false},   // neither flag
                {"3", "d", 9, 8, true, false}});    // start after end
  write_groups(wb, "columnGroups", {{"0", "e", 16380, 4294967295.0, true, false}});
  EXPECT_EQ(collapsed_group_rows(wb, kSheet), (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(collapsed_group_cols(wb, kSheet), (std::vector<std::uint32_t>{16380, 16381, 16382, 16383}));
}

}  // namespace
}  // namespace vek::document
