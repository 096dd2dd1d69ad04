// A sheet's pivot-table records (map and text forms, lenient fields) and its
// print area.
#include <gtest/gtest.h>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/document/sheet_maps.hpp"

namespace vek::document {
namespace {

using collab::InEntry;
using collab::InValue;

const SheetId kSheet{0x7a};

struct Sheet {
  WorkbookDoc wb = new_workbook_doc(4);
  Sheet(bool with_ranges = true) {
    auto txn = wb.doc->write();
    collab::MapRef s = wb.sheets.insert_map(txn, SmallHex::of(kSheet).to_string());
    s.insert_map(txn, key::kPivotTables);
    if (with_ranges) {
      s.insert_map(txn, key::kRanges);
      s.insert_map(txn, key::kRangePayloads);
    }
  }
  collab::MapRef child(const collab::Txn& txn, std::string_view k) const { return *get_sheet_submap(txn, wb.sheets, kSheet, k); }
};

TEST(SheetPivotTables, MapAndTextEntries) {
  Sheet s;
  {
    auto txn = s.wb.doc->write();
    collab::MapRef pivots = s.child(txn, key::kPivotTables);
    const InEntry full[] = {{"id", InValue::text("p1")},
                            {"name", InValue::text("Sales")},
                            {"schemaVersion", InValue::number(3.7)},
                            {"cacheId", InValue::number(-4)},
                            {"fields", InValue::text("[{\"name\":\"Region\"}]")},
                            {"placements", InValue::text("[oops")},
                            {"layout", InValue::text("{\"compact\":true}")},
                            {"autoFormat", InValue::boolean(true)},
                            {"firstDataRow", InValue::number(1e12)}};
    pivots.insert(txn, "a", InValue::map(full));
    const InEntry no_id[] = {{"name", InValue::text("Nameless")}};
    pivots.insert(txn, "b", InValue::map(no_id));
    const InEntry plain[] = {{"id", InValue::text("p2")}};
    pivots.insert(txn, "c", InValue::map(plain));
    pivots.insert(txn, "d", InValue::text("{\"id\":\"p3\",\"fields\":[1,2],\"rowsPerPage\":2}\n"));
    pivots.insert(txn, "e", InValue::text("{\"id\":\"p4\"} x"));
    pivots.insert(txn, "f", InValue::number(7));
  }
  const auto pivots = read_sheet_pivot_tables(s.wb, kSheet);
  ASSERT_EQ(pivots.size(), 3u);
  const PivotTableDef& p1 = pivots[0];
  EXPECT_EQ(p1.name, "Sales");
  EXPECT_EQ(p1.schema_version, 3u);
  EXPECT_EQ(p1.cache_id, 0u);
  EXPECT_EQ(p1.fields.size(), 1u);
  EXPECT_TRUE(p1.placements.empty()) << "invalid JSON reads as an empty list";
  ASSERT_TRUE(p1.layout);
  EXPECT_EQ(p1.auto_format, true);
  EXPECT_EQ(p1.first_data_row, 4294967295u);
  EXPECT_EQ(pivots[1].id, "p2");
  EXPECT_EQ(pivots[1].schema_version, 2u) << "a missing version reads as 2";
  EXPECT_EQ(pivots[1].name, "");
  EXPECT_EQ(pivots[2].id, "p3") << "JSON text followed by a line feed reads";
  EXPECT_EQ(pivots[2].fields.size(), 2u);
  EXPECT_EQ(pivots[2].rows_per_page, 2u);
  EXPECT_TRUE(read_sheet_pivot_tables(s.wb, SheetId{1}).empty());
}

TEST(SheetPrintArea, FirstTwoByTwoPrintAreaRange) {
  Sheet s;
  auto write = [&](std::uint64_t id, RangeKind kind, std::vector<types::RowId> rows, std::vector<types::ColId> cols) {
    RangeMetadata r;
    r.range_id = RangeId{id};
    r.kind = kind;
    r.anchor = range_anchor::Strict{rows, cols};
    auto txn = s.wb.doc->write();
    write_range_metadata(txn, s.child(txn, key::kRanges), s.child(txn, key::kRangePayloads), r, {});
  };
  write(1, RangeKind::Data, {types::RowId{1}, types::RowId{2}}, {types::ColId{1}, types::ColId{2}});
  write(2, RangeKind::Format, {types::RowId{1}, types::RowId{2}}, {types::ColId{1}, types::ColId{2}});
  EXPECT_EQ(read_sheet_print_area(s.wb, kSheet), std::nullopt);
  write(3, RangeKind::PrintArea, {types::RowId{1}}, {types::ColId{1}, types::ColId{2}});
  write(4, RangeKind::PrintArea, {types::RowId{(types::U128{9} << 64) | 3}, types::RowId{12}},
        {types::ColId{0}, types::ColId{5}});
  EXPECT_EQ(read_sheet_print_area(s.wb, kSheet), (SheetRect{3, 0, 12, 5}));
  Sheet bare(false);
  EXPECT_EQ(read_sheet_print_area(bare.wb, kSheet), std::nullopt);
}

}  // namespace
}  // namespace vek::document
