// Cell properties in both stored forms, and layered format resolution.
#include <gtest/gtest.h>

#include "vek/document/cell_properties.hpp"
#include "vek/document/format_resolution.hpp"
#include "vek/document/grid_index_doc.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/snapshot_build.hpp"

namespace vek::document {
namespace {

const SheetId kSheet{0xa1};
const std::string kCell = SmallHex::from_u128(0xc1).to_string();

// One sheet of 3 x 3 with one cell at (1, 1).
WorkbookDoc sheet_doc() {
  WorkbookDoc wb = new_workbook_doc(3);
  auto s = read_workbook_snapshot(R"({"sheets":[{"id":"000000000000000000000000000000a1","name":"S","rows":3,)"
                                  R"("cols":3,"cells":[{"cellId":"000000000000000000000000000000c1","row":1,"col":1,"value":1}]}]})");
  EXPECT_TRUE(s && build_doc_from_snapshot(wb, *s));
  return wb;
}

void put_raw(const WorkbookDoc& wb, std::string_view child, std::string_view k, const collab::InValue& v) {
  auto txn = wb.doc->write();
  get_sheet_submap(txn, wb.sheets, kSheet, child)->insert(txn, k, v);
}

void put_entries(const WorkbookDoc& wb, std::string_view child, std::string_view k, const CellFormat& f) {
  auto txn = wb.doc->write();
  insert_entries_map(txn, *get_sheet_submap(txn, wb.sheets, kSheet, child), k, cell_format_to_doc_entries(f));
}

CellFormat bold(bool b) {
  CellFormat f;
  f.bold = b;
  return f;
}

TEST(CellProperties, JsonTextWithStylePalette) {
  WorkbookDoc wb = sheet_doc();
  put_raw(wb, key::kCellProperties, kCell, R"({"s":3})");
  auto p = read_cell_properties(wb, kSheet, kCell);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->s, 3u);
  EXPECT_FALSE(p->format);
  EXPECT_EQ(formatted_cell_keys(wb, kSheet), std::vector<std::string>{kCell});
  {
    auto txn = wb.doc->write();
    doc_get_or_create_map(txn, wb.workbook, key::kStylePalette).insert(txn, "3", R"({"bold":true})");
  }
  EXPECT_EQ(read_cell_format(wb, kSheet, kCell), bold(true));
  put_raw(wb, key::kCellProperties, kCell, R"({"phonetic":false})");
  EXPECT_FALSE(read_cell_properties(wb, kSheet, kCell));
  put_raw(wb, key::kCellProperties, kCell, "not json");
  EXPECT_FALSE(read_cell_properties(wb, kSheet, kCell));
  EXPECT_TRUE(formatted_cell_keys(wb, kSheet).empty());
}

TEST(CellProperties, ShortKeyMapReading) {
  WorkbookDoc wb = sheet_doc();
  {
    auto txn = wb.doc->write();
    auto props = *get_sheet_submap(txn, wb.sheets, kSheet, key::kCellProperties);
    const collab::InEntry entries[] = {{"cm", collab::InValue::boolean(true)}, {"fs", -5.0}, {"si", 2.9},
                                       {"frt", 300.0},  {"ul", "Single"},  {"bd", R"({"top":{}} {})"},
                                       {"ro", -90.9}, {"fcp", "{broken"}};
    props.insert(txn, kCell, collab::InValue::map(entries));
  }
  auto p = read_cell_properties(wb, kSheet, kCell);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->cm, 1u);
  EXPECT_EQ(p->s, 2u);
  EXPECT_EQ(p->formula_result_type, 44);
  ASSERT_TRUE(p->format);
  EXPECT_EQ(p->format->font_size, FontSize{0});
  EXPECT_FALSE(p->format->underline_type);
  EXPECT_FALSE(p->format->borders);
  EXPECT_EQ(p->format->text_rotation, -90);
  EXPECT_TRUE(p->formula_cache_provenance.empty());
}

TEST(CellProperties, WritesMergesAndReplaces) {
  WorkbookDoc wb = sheet_doc();
  CellFormat both;
  both.wrap_text = true;
  both.shrink_to_fit = true;
  CellProperties p;
  p.format = both;
  write_cell_properties(wb, kSheet, kCell, p);
  EXPECT_EQ(read_cell_format(wb, kSheet, kCell)->shrink_to_fit, false);
  EXPECT_EQ(read_cell_format(wb, kSheet, kCell)->wrap_text, true);

  CellFormat shrink;
  shrink.shrink_to_fit = true;
  p.format = shrink;
  write_cell_properties(wb, kSheet, kCell, p);
  EXPECT_EQ(read_cell_format(wb, kSheet, kCell)->wrap_text, false);

  p = CellProperties{};
  p.format = bold(false);
  p.s = 4;
  write_cell_properties(wb, kSheet, kCell, p);
  {
    auto txn = wb.doc->read();
    auto entry = *get_map(txn, *get_sheet_submap(txn, wb.sheets, kSheet, key::kCellProperties), kCell);
    EXPECT_FALSE(entry.get(txn, "bo")->as_bool());
    EXPECT_EQ(entry.get(txn, "si")->as_double(), 4);
  }
  CellFormat italic;
  italic.italic = true;
  merge_cell_format_into_properties(wb, kSheet, kCell, italic);
  auto merged = read_cell_properties(wb, kSheet, kCell);
  EXPECT_EQ(merged->format->bold, false);
  EXPECT_EQ(merged->format->italic, true);
  EXPECT_FALSE(merged->s);

  replace_cell_format(wb, kSheet, kCell, bold(true));
  EXPECT_EQ(read_cell_format(wb, kSheet, kCell), bold(true));

  remove_cell_properties(wb, kSheet, kCell);
  EXPECT_FALSE(read_cell_properties(wb, kSheet, kCell));

  // A sheet without the map: nothing is written.
  write_cell_properties(wb, SheetId{0xdead}, kCell, p);
  auto txn = wb.doc->read();
  EXPECT_FALSE(get_sheet_map(txn, wb.sheets, SheetId{0xdead}));
}

struct ResolutionFixture {
  WorkbookDoc wb = sheet_doc();
  GridIndex axes;
  ResolutionFixture() {
    auto txn = wb.doc->read();
    auto sheet = *get_sheet_map(txn, wb.sheets, kSheet);
    std::vector<std::string> rows, cols;
    sheet.get(txn, key::kRowOrder)->as_array().for_each(txn, [&](std::uint32_t, const collab::Value& v) {
      rows.emplace_back(v.as_string());
    });
    sheet.get(txn, key::kColOrder)->as_array().for_each(txn, [&](std::uint32_t, const collab::Value& v) {
      cols.emplace_back(v.as_string());
    });
    std::vector<std::string_view> rv(rows.begin(), rows.end()), cv(cols.begin(), cols.end());
    axes = grid_index_from_hex_ids(kSheet, rv, cv, std::make_shared<types::CellIdAllocator>(3));
  }
  std::string row_key(std::uint32_t r) const { return SmallHex::of(*axes.rows.row_id_at(kSheet, r)).to_string(); }
  std::string col_key(std::uint32_t c) const { return SmallHex::of(*axes.cols.col_id_at(kSheet, c)).to_string(); }
};

TEST(ResolveCellFormat, LayersInOrder) {
  ResolutionFixture fx;
  EXPECT_EQ(resolve_cell_format(fx.wb, kSheet, kCell, 1, 1, nullptr, &fx.axes, nullptr), default_cell_format());

  put_entries(fx.wb, key::kColFormats, fx.col_key(1), bold(true));
  put_entries(fx.wb, key::kRowFormats, fx.row_key(1), bold(false));
  EXPECT_EQ(resolve_position_format(fx.wb, kSheet, 1, 1, &fx.axes, nullptr).bold, false);
  EXPECT_EQ(resolve_position_format(fx.wb, kSheet, 0, 1, &fx.axes, nullptr).bold, true);
  // Without axis stores the column and row layers are skipped; beyond the axis too.
  EXPECT_EQ(resolve_position_format(fx.wb, kSheet, 0, 1, nullptr, nullptr).bold, false);
  EXPECT_FALSE(read_col_format_at(fx.wb, kSheet, 7, &fx.axes));

  CellFormat wrap;
  wrap.wrap_text = true;
  put_entries(fx.wb, key::kRowFormats, fx.row_key(2), wrap);
  CellFormat shrink;
  shrink.shrink_to_fit = true;
  const CellFormat got = resolve_cell_format_with_layers(fx.wb, kSheet, 2, 0, nullptr, &shrink, &fx.axes, nullptr);
  EXPECT_EQ(got.shrink_to_fit, true);
  EXPECT_EQ(got.wrap_text, false);

  // Cell format over the caller's layer over the range formats.
  RangeFormatIndex ranges;
  ranges.entries.push_back({RangeFormatId{1}, 0, 0, 2, 2});
  CellFormat red;
  red.font_color = "#FF0000";
  red.italic = true;
  ranges.formats.emplace(RangeFormatId{1}, red);
  CellFormat table;
  table.font_color = "#ffffff";
  CellProperties p;
  p.format = CellFormat{};
  p.format->italic = false;
  write_cell_properties(fx.wb, kSheet, kCell, p);
  const CellFormat all = resolve_cell_format(fx.wb, kSheet, kCell, 1, 1, &table, &fx.axes, &ranges);
  EXPECT_EQ(all.font_color, "#ffffff");
  EXPECT_EQ(all.italic, false);
  EXPECT_EQ(all.bold, false);
  EXPECT_EQ(all.font_family, "Calibri");
}

TEST(ReadRangeFormatIndex, StoredEntriesAndWhatIsSkipped) {
  using collab::InEntry;
  using collab::InValue;
  struct Case {
    const char* key;
    double sr, sc, er, ec;
    bool has_ec, bold, has_xi;
    bool loaded;
    RangeFormatIndex::Entry want;
  };
  const Case cases[] = {
      {"a1", 1, 2, 3, 4, true, true, false, true, {RangeFormatId{0xa1}, 1, 2, 3, 4}},
      {"+a2", -3, 2.9, 5000000000, 0, true, true, false, true, {RangeFormatId{0xa2}, 0, 2, 4294967295u, 0}},
      {"a3", 0, 0, 1, 1, false, true, false, false, {}},  // a bound missing
      {"a4", 0, 0, 1, 1, true, false, false, false, {}},  // neither format nor index
      {"a5", 0, 0, 1, 1, true, false, true, true, {RangeFormatId{0xa5}, 0, 0, 1, 1}},
      {"a-6", 0, 0, 1, 1, true, true, false, false, {}},
  };
  WorkbookDoc wb = sheet_doc();
  for (const Case& c : cases) {
    std::vector<InEntry> entries;
    if (c.bold) entries.push_back({"bo", InValue::boolean(true)});
    if (c.has_xi) entries.push_back({"xi", InValue::number(0)});
    entries.push_back({"_sr", InValue::number(c.sr)});
    entries.push_back({"_sc", InValue::number(c.sc)});
    entries.push_back({"_er", InValue::number(c.er)});
    if (c.has_ec) entries.push_back({"_ec", InValue::number(c.ec)});
    put_raw(wb, key::kRangeFormats, c.key, InValue::map(entries));
  }
  put_raw(wb, key::kRangeFormats, "a7", InValue::text("not a map"));
  const RangeFormatIndex index = read_range_format_index(wb, kSheet);
  std::size_t found = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto it = std::find_if(index.entries.begin(), index.entries.end(),
                                 [&](const auto& e) { return e.id == c.want.id && c.loaded; });
    EXPECT_EQ(it != index.entries.end(), c.loaded);
    if (it == index.entries.end()) continue;
    ++found;
    EXPECT_EQ(std::tie(it->first_row, it->first_col, it->last_row, it->last_col),
              std::tie(c.want.first_row, c.want.first_col, c.want.last_row, c.want.last_col));
    EXPECT_EQ(index.formats.at(c.want.id).bold, c.bold ? std::optional<bool>(true) : std::nullopt);
  }
  EXPECT_EQ(index.entries.size(), found);
  EXPECT_TRUE(read_range_format_index(wb, SheetId{0xbad}).entries.empty());
}

}  // namespace
}  // namespace vek::document
