// A workbook built from a snapshot, then given formats, merges and
// conditional formats, reads back through the typed readers as written; its
// encoded state loads in the npm package yjs (tests/node/yjs_peer.js, run
// under Node.js) with the same maps and values.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "vek/collab/testing/render.hpp"
#include "vek/document/cell_properties.hpp"
#include "vek/document/cells.hpp"
#include "vek/document/cf_store.hpp"
#include "vek/document/grid_index_doc.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/merges.hpp"
#include "vek/document/snapshot_build.hpp"
#include "vek/types/grid_bounds.hpp"

namespace vek::document {
namespace {

using types::CellErrorKind;
using types::CellValue;

const std::string kPeerDir = std::string(VEK_SOURCE_DIR) + "/tests/node";
const SheetId kData{0xd1};
const SheetId kCalc{0xd2};
const SheetId kEmpty{0xd3};

std::string id(std::uint64_t v) { return SmallHex::from_u128(v).to_string(); }

// The snapshot's text, ids written as {n} for the key form of the hex number n.
std::string snapshot_text() {
  std::string text = R"~({"sheets":[
    {"id":"{d1}","name":"Data","rows":4,"cols":3,"cells":[
      {"cellId":"{101}","row":0,"col":0,"value":"Name"},
      {"cellId":"{102}","row":0,"col":1,"value":"Amount"},
      {"cellId":"{103}","row":1,"col":0,"value":"tea"},
      {"cellId":"{104}","row":1,"col":1,"value":2.5},
      {"cellId":"{105}","row":2,"col":0,"value":true},
      {"cellId":"{106}","row":2,"col":1,"value":{"type":"error","value":"Div0"}},
      {"cellId":"{107}","row":3,"col":1,"value":-0.0},
      {"cellId":"{108}","row":3,"col":2,"value":null,"formula":"=B2*2"}]},
    {"id":"{d2}","name":"Calc","rows":2,"cols":2,"cells":[
      {"cellId":"{201}","row":0,"col":0,"value":5,"formula":"SUM(Data!B2:B4)","identityFormula":
        {"template":"SUM({0})","refs":[{"RectRange":{"sheet_id":"{d1}","start_row_id":"{2}",
         "start_col_id":"{6}","end_row_id":"{4}","end_col_id":"{6}","start_row_absolute":false,
         "start_col_absolute":false,"end_row_absolute":false,"end_col_absolute":false}}],
         "is_dynamic_array":false,"is_volatile":false,"is_aggregate":true}},
      {"cellId":"{202}","row":1,"col":1,"value":[[1,2],[3,4]]}]},
    {"id":"{d3}","name":"Empty","rows":0,"cols":0,"cells":[]}],
  "dataTableRegions":[{"sheet":"{d2}","startRow":0,"startCol":0,"endRow":1,"endCol":1,
     "rowInputRef":{"Resolved":"{201}"},"colInputRef":null}]})~";
  for (const char* n : {"d1", "d2", "d3", "101", "102", "103", "104", "105", "106", "107", "108", "201", "202", "2",
                        "4", "6"}) {
    const std::string placeholder = std::string("\"{") + n + "}\"";
    const std::string value = "\"" + id(std::stoull(n, nullptr, 16)) + "\"";
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

GridIndex load_grid(const WorkbookDoc& wb, SheetId sheet) {
  std::vector<std::string> rows, cols;
  auto txn = wb.doc->read();
  auto sheet_map = *get_sheet_map(txn, wb.sheets, sheet);
  sheet_map.get(txn, key::kRowOrder)->as_array().for_each(txn, [&](std::uint32_t, const collab::Value& v) {
    rows.emplace_back(v.as_string());
  });
  sheet_map.get(txn, key::kColOrder)->as_array().for_each(txn, [&](std::uint32_t, const collab::Value& v) {
    cols.emplace_back(v.as_string());
  });
  std::vector<std::string_view> rv(rows.begin(), rows.end()), cv(cols.begin(), cols.end());
  GridIndex g = grid_index_from_hex_ids(sheet, rv, cv, std::make_shared<types::CellIdAllocator>(wb.doc->client_id()));
  auto pos_to_id = *get_nested_map(txn, sheet_map, key::kGridIndex, key::kPosToId);
  pos_to_id.for_each(txn, [&](std::string_view k, const collab::Value& v) {
    const auto colon = k.find(':');
    auto r = std::find(rows.begin(), rows.end(), k.substr(0, colon));
    auto c = std::find(cols.begin(), cols.end(), k.substr(colon + 1));
    g.insert_with_id(*parse_hex_key_as<CellId>(v.as_string()), static_cast<std::uint32_t>(r - rows.begin()),
                     static_cast<std::uint32_t>(c - cols.begin()));
  });
  return g;
}

ConditionalFormat highlight_format() {
  cf_rule::CellValue rule;
  rule.id = "rule-1";
  rule.priority = 1;
  rule.op = CFOperator::GreaterThan;
  rule.value1 = json::Value(2.0);
  rule.style.background_color = "#FFC7CE";
  rule.style.bold = true;
  cf_rule::ColorScale scale;
  scale.id = "rule-2";
  scale.priority = 2;
  scale.color_scale.min_point.value = cf_value_ref::Min{};
  scale.color_scale.min_point.color = "#F8696B";
  scale.color_scale.max_point.value = cf_value_ref::Max{};
  scale.color_scale.max_point.color = "#63BE7B";
  ConditionalFormat f;
  f.id = "cf-1-amounts";
  f.sheet_id = id(0xd1);
  f.ranges = {SheetRangeRaw{1, 1, 3, 1}};
  f.rules = {rule, scale};
  return f;
}

struct Workbook {
  WorkbookDoc wb = new_workbook_doc(0x51ab);
  Workbook() {
    auto snapshot = read_workbook_snapshot(snapshot_text());
    EXPECT_TRUE(snapshot) << snapshot.error().message();
    EXPECT_TRUE(build_doc_from_snapshot(wb, *snapshot));
    CellProperties header;
    header.format = CellFormat{};
    header.format->bold = true;
    header.format->background_color = "#DDEBF7";
    header.format->font_size = FontSize{12000};
    write_cell_properties(wb, kData, id(0x101), header);
    CellFormat money;
    money.number_format = "#,##0.00";
    money.horizontal_align = HorizontalAlign::Right;
    merge_cell_format_into_properties(wb, kData, id(0x104), money);
    GridIndex grid = load_grid(wb, kData);
    auto merged = merge_cells_in_doc(wb, kData, grid, 0, 0, 0, 1);
    EXPECT_TRUE(merged && *merged);
    auto txn = wb.doc->write(kOriginUser);
    write_conditional_format(txn, *get_sheet_submap(txn, wb.sheets, kData, key::kConditionalFormat),
                             highlight_format());
  }
};

TEST(WorkbookDocument, TypedReadersGiveBackWhatWasWritten) {
  Workbook w;
  EXPECT_EQ(read_sheet_order(w.wb), (std::vector<SheetId>{kData, kCalc, kEmpty}));
  struct Cell {
    SheetId sheet;
    std::uint64_t cell;
    CellValue value;
    std::optional<std::string> formula;
  };
  const Cell cells[] = {
      {kData, 0x101, CellValue::from_text("Name"), std::nullopt},
      {kData, 0x102, CellValue::null(), std::nullopt},  // merged away
      {kData, 0x104, CellValue::number(2.5), std::nullopt},
      {kData, 0x105, CellValue::boolean(true), std::nullopt},
      {kData, 0x106, CellValue::error(CellErrorKind::Div0), std::nullopt},
      {kData, 0x107, CellValue::number(0), std::nullopt},
      {kData, 0x108, CellValue::null(), "=B2*2"},
      {kCalc, 0x201, CellValue::number(5), "=SUM(Data!B2:B4)"},
      {kCalc, 0x202, CellValue::from_text("{1,2;3,4}"), std::nullopt},
  };
  for (const Cell& c : cells) {
    auto got = read_cell(w.wb, c.sheet, CellId{c.cell});
    ASSERT_TRUE(got) << c.cell;
    EXPECT_EQ(got->value, c.value) << c.cell;
    EXPECT_EQ(got->formula, c.formula) << c.cell;
  }
  auto identity = read_cell(w.wb, kCalc, CellId{0x201})->identity;
  ASSERT_TRUE(identity);
  EXPECT_TRUE(identity->is_aggregate);
  EXPECT_EQ(cell_id_at_position(w.wb, kData, 3, 2), CellId{0x108});

  auto header = read_cell_format(w.wb, kData, id(0x101));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->bold, true);
  EXPECT_EQ(header->font_size, FontSize{12000});
  EXPECT_EQ(read_cell_format(w.wb, kData, id(0x104))->number_format, "#,##0.00");

  const auto merges = read_sheet_merges(w.wb, kData);
  ASSERT_EQ(merges.size(), 1u);
  EXPECT_EQ(merges[0].top_left_id, id(0x101));
  EXPECT_EQ(merges[0].col_count, 2u);

  const auto formats = read_sheet_conditional_formats(w.wb, kData);
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0], highlight_format());

  auto txn = w.wb.doc->read();
  auto regions = *get_map(txn, w.wb.workbook, key::kDataTableRegions);
  auto region = get_map(txn, regions, id(0xd2) + ":0:0:1:1");
  ASSERT_TRUE(region);
  EXPECT_EQ(doc_map_get_text(txn, *region, "rowInputRef"), R"({"Resolved":")" + id(0x201) + R"("})");
}

TEST(WorkbookDocument, EncodedStateLoadsInYjsWithTheSameContent) {
  ASSERT_TRUE(std::filesystem::exists(kPeerDir + "/node_modules/yjs"))
      << "run scripts/setup: it installs the yjs peer into tests/node";
  Workbook w;
  const std::string rendered = collab::testing::render_doc(*w.wb.doc);
  const std::vector<std::uint8_t> state = w.wb.doc->read().encode_state();

  // Our own replica decodes the state to the same content.
  collab::Doc replica(0x77);
  {
    auto update = collab::Update::decode(state);
    ASSERT_TRUE(update);
    auto t = replica.write();
    ASSERT_TRUE(t.apply_update(std::move(*update)));
  }
  EXPECT_EQ(collab::testing::render_doc(replica), rendered);

  char dir_template[] = "/tmp/vek_document_interop_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  std::ofstream(dir + "/workbook.ours.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(state.data()), static_cast<std::streamsize>(state.size()));
  std::ofstream(dir + "/workbook.ours.json") << rendered;
  const std::string log = dir + "/peer.log";
  const std::string cmd = "node '" + kPeerDir + "/yjs_peer.js' check '" + dir + "' > '" + log + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(log);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rc, 0) << output;
  EXPECT_NE(output.find("1 checked, 0 mismatched"), std::string::npos) << output;
  // The peer sees the cells, formats, merges and conditional formats.
  for (const char* needle : {R"("Name")", R"("#DIV/0!")", R"("=B2*2")", R"("nf":"#,##0.00")", R"("merges")",
                             R"("cf-1-amounts")", R"("schemaVersion":{"$bigint":"18"})"}) {
    EXPECT_NE(rendered.find(needle), std::string::npos) << needle;
  }
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

TEST(Merges, ReadersAndMerging) {
  Workbook w;
  GridIndex grid = load_grid(w.wb, kData);
  // Refused: single cell, reversed, overlapping.
  EXPECT_EQ(*merge_cells_in_doc(w.wb, kData, grid, 2, 2, 2, 2), std::nullopt);
  EXPECT_EQ(*merge_cells_in_doc(w.wb, kData, grid, 2, 2, 1, 2), std::nullopt);
  EXPECT_EQ(*merge_cells_in_doc(w.wb, kData, grid, 0, 1, 1, 2), std::nullopt);
  EXPECT_FALSE(merge_cells_in_doc(w.wb, SheetId{9}, grid, 0, 0, 1, 1));
  // A rectangle reaching beyond the grid: refused, no id allocated, nothing written.
  const std::uint32_t rows_before = grid.rows.len(), cols_before = grid.cols.len();
  const std::string doc_before = collab::testing::render_doc(*w.wb.doc);
  const std::uint32_t beyond[][4] = {{0, 0, types::kGridRows, 0}, {0, 0, 0, types::kGridCols},
                                     {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& r : beyond) {
    auto refused = merge_cells_in_doc(w.wb, kData, grid, r[0], r[1], r[2], r[3]);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), types::cell_position_out_of_bounds(kData, r[2], r[3]).to_string());
  }
  EXPECT_EQ(grid.rows.len(), rows_before);
  EXPECT_EQ(grid.cols.len(), cols_before);
  EXPECT_EQ(collab::testing::render_doc(*w.wb.doc), doc_before);
  {
    auto txn = w.wb.doc->write();
    auto merges = *get_sheet_submap(txn, w.wb.sheets, kData, key::kMerges);
    merges.insert(txn, "imported1", R"({"topLeftId":"a","bottomRightId":"b","ord":1,"sr":5,"sc":0,"er":6,"ec":0})");
    merges.insert(txn, "imported0", R"({"topLeftId":"c","bottomRightId":"d","ord":0,"sr":7,"sc":0,"er":7,"ec":1})");
    const collab::InEntry bad[] = {{"sr", "0"}, {"sc", 0.0}, {"er", 1.0}, {"ec", 1.0}, {"tl", "x"}, {"br", "y"}};
    merges.insert(txn, "bad", collab::InValue::map(bad));
    const collab::InEntry clamped[] = {{"sr", -3.0}, {"sc", 4.0}, {"er", 2.7}, {"ec", 4.0}};
    merges.insert(txn, "clamped", collab::InValue::map(clamped));
  }
  std::vector<std::string> order;
  for (const auto& m : read_sheet_merges(w.wb, kData)) order.push_back(m.top_left_id + std::to_string(m.start_row));
  EXPECT_EQ(order, (std::vector<std::string>{"c7", "a5", id(0x101) + "0", "0"}));
  auto in_range = read_sheet_merges_in_range(w.wb, kData, 0, 1, 0, 1);
  ASSERT_EQ(in_range.size(), 1u);
  EXPECT_EQ(in_range[0].top_left_id, id(0x101));
  EXPECT_TRUE(read_sheet_merges_in_range(w.wb, kData, 0, 2, 0, 2).empty());
}

}  // namespace
}  // namespace vek::document
