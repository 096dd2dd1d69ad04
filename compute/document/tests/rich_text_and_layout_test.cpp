// Rich-text cell records, the sheet order, range rectangles and imported
// cell styles.
#include <gtest/gtest.h>

#include "vek/document/cell_properties.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/rich_text.hpp"
#include "vek/document/snapshot_build.hpp"

namespace vek::document {
namespace {

TEST(RichSharedString, JsonForm) {
  RichSharedString plain;
  plain.plain_text = "abc";
  EXPECT_EQ(rich_shared_string_to_json(plain), R"({"plainText":"abc"})");

  RichSharedString s;
  s.plain_text = "ab";
  RichTextRun a;
  a.text = "a";
  a.bold = true;
  RichTextRun b;
  b.text = "b";
  b.font_name = "Arial";
  b.font_size = 11;
  b.underline_style = UnderlineType::Double;
  b.outline = false;
  b.color_tint = std::numeric_limits<double>::quiet_NaN();
  b.charset = 0;
  b.vert_align = "superscript";
  b.preserve_space = true;
  s.runs = {a, b};
  s.phonetic_runs = {PhoneticRun{"x", 0, 1}};
  s.phonetic_properties = PhoneticProperties{};
  s.phonetic_xml = std::vector<std::uint8_t>{60, 255};
  EXPECT_EQ(rich_shared_string_to_json(s),
            R"({"plainText":"ab","runs":[{"text":"a","fontName":null,"fontSize":null,"bold":true,"italic":false,)"
            R"("underline":false,"strikethrough":false,"color":null,"charset":null,"family":null,"scheme":null},)"
            R"({"text":"b","fontName":"Arial","fontSize":11.0,"bold":false,"italic":false,"underlineStyle":"double",)"
            R"("underline":false,"strikethrough":false,"outline":false,"color":null,"colorTint":null,"charset":0,)"
            R"("family":null,"scheme":null,"vertAlign":"superscript","preserveSpace":true}],)"
            R"("phoneticRuns":[{"text":"x","startIndex":0,"endIndex":1}],"phoneticProperties":{},"phoneticXml":[60,255]})");

  // The written forms read back as what was written.
  RichSharedString tinted = s;
  tinted.runs[1].color_tint = -0.25;
  for (const RichSharedString& x : {plain, tinted}) {
    const std::string text = rich_shared_string_to_json(x);
    auto back = json::read_json<RichSharedString>(text);
    ASSERT_TRUE(back) << text << ": " << back.error().message();
    EXPECT_EQ(rich_shared_string_to_json(*back), text);
  }
  EXPECT_EQ(json::read_json<RichSharedString>(R"({"runs":[]})").error().message(),
            "missing field `plainText` at line 1 column 11");
}

TEST(SheetOrder, ReadingSkipsWhatIsNoKey) {
  WorkbookDoc wb = new_workbook_doc(9);
  {
    auto txn = wb.doc->write();
    wb.workbook.insert(txn, key::kSheetOrder, 5.0);
  }
  EXPECT_TRUE(read_sheet_order(wb).empty());
  {
    auto txn = wb.doc->write();
    collab::ArrayRef order = get_or_create_sheet_order(wb.workbook, txn);  // replaces the number
    order.push(txn, 7.0);
    order.push(txn, "-1");
    order.push(txn, "+0000000000000000000000000000000a");
    order.push(txn, "0000000000000000000000000000000000b");
    order.push(txn, "100000000000000000000000000000000");
    order.push(txn, "0000000000000000000000000000000a");
  }
  EXPECT_EQ(read_sheet_order(wb), (std::vector<SheetId>{SheetId{10}, SheetId{11}, SheetId{10}}));
}

TEST(WriteImportedCellStyles, PaletteEntriesWithTheirIndex) {
  WorkbookDoc wb = new_workbook_doc(9);
  CellFormat bold;
  bold.bold = true;
  CellFormat italic;
  italic.italic = true;
  const std::vector<CellFormat> palette = {bold, italic};
  const std::vector<std::string_view> keys = {"c0", "c1", "c2"};
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = {{0, 1}, {1, 2}, {5, 0}, {2, 0}};
  {
    auto txn = wb.doc->write();
    collab::MapRef props = wb.sheets.insert_map(txn, "s").insert_map(txn, key::kCellProperties);
    write_imported_cell_styles(txn, props, keys, pairs, palette);
  }
  auto txn = wb.doc->read();
  auto props = *get_nested_map(txn, wb.sheets, "s", key::kCellProperties);
  EXPECT_EQ(props.size(txn), 2u);
  auto c0 = *get_map(txn, props, "c0");
  EXPECT_EQ(cell_format_from_doc_map(txn, c0), italic);
  EXPECT_EQ(c0.get(txn, "xi")->as_double(), 1);
  EXPECT_FALSE(props.contains(txn, "c1"));  // style index 2 is past the palette
  EXPECT_EQ(cell_format_from_doc_map(txn, *get_map(txn, props, "c2")), bold);
}

}  // namespace
}  // namespace vek::document
