#include "vek/engine/mirror_build.hpp"

#include <gtest/gtest.h>

#include "../mirror/mirror_fixtures.hpp"

namespace vek::engine {
namespace {

TEST(MirrorBuild, TablesRegionsAndSheets) {
  const SheetId sheet{0, 0x61};
  document::WorkbookSnapshot wb;
  json::Object table;
  table.insert("name", "Sales");
  table.insert("columns", json::Array{json::Value("Region"), json::Value("Q1"), json::Value("Q2")});
  table.insert("sheet", sheet.to_hex());
  table.insert("start_row", 9);
  table.insert("start_col", 4);
  table.insert("end_row", 2);
  table.insert("end_col", 1);
  wb.tables.push_back(json::Value(std::move(table)));
  document::DataTableRegionDef region;
  region.sheet = sheet.to_hex();
  wb.data_table_regions.push_back(region);
  wb.sheets.push_back(mirror_testing::snapshot(sheet, "S", {mirror_testing::cell(CellId{0, 5}, 1, 1, mirror_testing::num(3))}));

  auto mirror = build_mirror_sheets(wb);
  ASSERT_TRUE(mirror.has_value()) << mirror.error();
  ASSERT_EQ(mirror->tables().size(), 1u);
  const TableDef& t = mirror->tables()[0];
  EXPECT_EQ((std::array{t.start_row, t.start_col, t.end_row, t.end_col}), (std::array<std::uint32_t, 4>{2, 1, 9, 4}));
  ASSERT_EQ(t.columns.size(), 3u);
  EXPECT_EQ(t.columns[2].id, "3");
  EXPECT_EQ(t.style, "TableStyleMedium2");
  EXPECT_EQ(mirror->data_table_regions().size(), 1u);
  EXPECT_EQ(mirror_testing::value_or_empty(mirror->get_value_at(sheet, 1, 1)), mirror_testing::num(3));

  // No sheets: the tables are still there. A sheet that does not load: no mirror.
  document::WorkbookSnapshot tables_only = wb;
  tables_only.sheets.clear();
  ASSERT_TRUE(build_mirror_sheets(tables_only).has_value());
  EXPECT_EQ(build_mirror_sheets(tables_only)->tables().size(), 1u);
  wb.sheets.push_back(mirror_testing::snapshot(SheetId{0, 0x62}, "T"));
  wb.sheets.back().id = "not an id";
  EXPECT_FALSE(build_mirror_sheets(wb).has_value());
}

}  // namespace
}  // namespace vek::engine
