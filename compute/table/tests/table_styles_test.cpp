#include "vek/table/table_styles.hpp"

#include <gtest/gtest.h>

namespace vek::table {
namespace {

using types::TableDef;
using document::TableStyleCellStyle;

constexpr Rgb rgb(std::uint32_t v) { return Rgb{std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}; }

TEST(BuiltinTableStyle, LooseIds) {
  for (const char* id : {"TableStyleMedium2", "medium2", "MEDIUM2", " Medium02 ", "tablestylemedium2"}) {
    const BuiltinTableStyle* s = builtin_table_style(id);
    ASSERT_NE(s, nullptr) << id;
    EXPECT_EQ(s->id, "TableStyleMedium2") << id;
  }
  for (const char* id : {"light29", "dark12", "light0", "light256", "Medium 2", "TableStyleLight1x", ""}) {
    EXPECT_EQ(builtin_table_style(id), nullptr) << id;
  }
  EXPECT_EQ(builtin_table_style("dark11")->band2_fill, rgb(0x2E75B6));
}

TableDef medium2() {
  TableDef t;
  t.sheet_id = types::SheetId{1};
  t.start_row = 2;
  t.start_col = 1;
  t.end_row = 6;
  t.end_col = 3;
  t.style = "TableStyleMedium2";
  t.columns.resize(3);
  return t;
}

TEST(TableStyleCellFormat, Regions) {
  const TableStyleCellStyle header{rgb(0x4472C4), rgb(0xFFFFFF), true};
  const TableStyleCellStyle band1{rgb(0xFFFFFF), rgb(0x000000), std::nullopt};
  const TableStyleCellStyle band2{rgb(0xD6DCE5), rgb(0x000000), std::nullopt};
  const TableStyleCellStyle plain{std::nullopt, rgb(0x000000), std::nullopt};
  struct Case {
    const char* name;
    void (*edit)(TableDef&);
    std::uint32_t row, col;
    std::optional<TableStyleCellStyle> want;
  };
  const Case cases[] = {
      {"header", [](TableDef&) {}, 2, 1, header},
      {"first data row", [](TableDef&) {}, 3, 2, band1},
      {"second data row", [](TableDef&) {}, 4, 2, band2},
      {"outside to the right", [](TableDef&) {}, 3, 4, std::nullopt},
      {"banded columns", [](TableDef& t) { t.banded_rows = false, t.banded_columns = true; }, 3, 2, band2},
      {"no banding", [](TableDef& t) { t.banded_rows = false; }, 3, 2, plain},
      {"first column emphasis", [](TableDef& t) { t.emphasize_first_column = true; }, 4, 1, header},
      {"first column header stays header", [](TableDef& t) { t.emphasize_first_column = true; }, 2, 1, header},
      {"no header row: first row is band 1", [](TableDef& t) { t.has_header_row = false; }, 2, 2, band1},
      {"unknown style draws medium2", [](TableDef& t) { t.style = "MyStyle"; }, 2, 1, header},
      {"totals row",
       [](TableDef& t) { t.has_totals_row = true; },
       6,
       2,
       TableStyleCellStyle{rgb(0x4472C4), rgb(0xFFFFFF), true}},
  };
  for (const Case& c : cases) {
    TableDef t = medium2();
    c.edit(t);
    EXPECT_EQ(table_style_cell_format(t, c.row, c.col), c.want) << c.name;
  }
}

TEST(TableStyleFormatAt, FirstCoveringTableOfTheSheetDecidesWithLowerCaseColours) {
  TableDef first = medium2();
  TableDef second = medium2();
  second.style = "TableStyleDark1";
  TableDef other_sheet = medium2();
  other_sheet.sheet_id = types::SheetId{2};
  other_sheet.style = "TableStyleLight1";
  const TableDef tables[] = {other_sheet, first, second};
  auto f = document::table_style_format_at(tables, types::SheetId{1}, 2, 1, &table_style_cell_format);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->background_color, "#4472c4");
  EXPECT_EQ(f->font_color, "#ffffff");
  EXPECT_EQ(f->bold, true);
  EXPECT_FALSE(document::table_style_format_at(tables, types::SheetId{1}, 9, 9, &table_style_cell_format));
  EXPECT_FALSE(document::table_style_format_at(tables, types::SheetId{3}, 2, 1, &table_style_cell_format));
}

}  // namespace
}  // namespace vek::table
