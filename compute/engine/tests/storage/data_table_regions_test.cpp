#include "vek/engine/data_table_regions.hpp"

#include <gtest/gtest.h>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/json/writer.hpp"

namespace vek::engine {
namespace {

const SheetId kSheet{0, 0x33};

StorageEngine new_engine() {
  return StorageEngine{document::new_workbook_doc(17), std::make_shared<types::CellIdAllocator>(17)};
}

document::DataTableRegionDef region_of(std::uint32_t start_row, std::uint32_t start_col, std::uint32_t end_row,
                                       std::uint32_t end_col) {
  document::DataTableRegionDef region;
  region.sheet = kSheet.to_hex();
  region.start_row = start_row;
  region.start_col = start_col;
  region.end_row = end_row;
  region.end_col = end_col;
  return region;
}

TEST(DataTableRegions, StoredOnceUnderTheirSheetAndBounds) {
  StorageEngine engine = new_engine();
  const SheetId sheet = kSheet;
  document::DataTableRegionDef region = region_of(2, 1, 10, 4);
  region.col_input_ref = document::cell_ref::Positional{sheet, 0, 7};
  record_data_table_region(engine, region);
  record_data_table_region(engine, region);
  EXPECT_EQ(engine.mirror().data_table_regions().size(), 1u);

  const auto& wb = engine.doc();
  auto txn = wb.doc->read();
  auto regions = document::get_map(txn, wb.workbook, document::key::kDataTableRegions);
  ASSERT_TRUE(regions.has_value());
  EXPECT_EQ(regions->size(txn), 1u);
  auto entry = document::get_map(txn, *regions, sheet.to_hex() + ":2:1:10:4");
  ASSERT_TRUE(entry.has_value());
  EXPECT_FALSE(entry->contains(txn, "rowInputRef"));
  EXPECT_FALSE(entry->contains(txn, "ooxmlAca"));
  EXPECT_EQ(document::doc_map_get_text(txn, *entry, "colInputRef"),
            std::optional<std::string>(R"({"Positional":{"sheet":")" + sheet.to_hex() + R"(","row":0,"col":7}})"));
}

TEST(DataTableRegions, Summary) {
  DataTableSummary s{"r1", "A1:E11", "B2:E11", std::nullopt, "H1", 9, 4, 36};
  EXPECT_EQ(json::to_text(to_json_value(s)),
            R"({"regionId":"r1","tableRange":"A1:E11","bodyRange":"B2:E11","rowInputCell":null,)"
            R"("colInputCell":"H1","rowsComputed":9,"colsComputed":4,"cellCount":36})");
}

TEST(DataTableRegions, CreationAttachesItsSummary) {
  StorageEngine engine = new_engine();
  document::DataTableRegionDef region = region_of(1, 1, 3, 1);
  region.row_input_ref = document::cell_ref::Positional{kSheet, 0, 7};
  record_data_table_region(engine, region);
  const DataTableSummary s{"r2", "A1:B4", "B2:B4", "H1", std::nullopt, 3, 1, 3};
  const MutationResult result = attach_data_table_summary(MutationResult{}, s);
  ASSERT_TRUE(result.data.has_value());
  EXPECT_EQ(*result.data, to_json_value(s));
  EXPECT_TRUE(result.recalc.changedCells.empty());
  const std::string text = to_json(result);
  EXPECT_TRUE(text.ends_with(R"("rangeChanges":[],"data":{"regionId":"r2","tableRange":"A1:B4","bodyRange":"B2:B4",)"
                             R"("rowInputCell":"H1","colInputCell":null,"rowsComputed":3,"colsComputed":1,)"
                             R"("cellCount":3}})"))
      << text;
}

}  // namespace
}  // namespace vek::engine
