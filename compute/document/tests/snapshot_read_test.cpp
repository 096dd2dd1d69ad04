// Reading workbook snapshots, their cells, ranges and data-table regions.
#include <gtest/gtest.h>

#include "vek/document/snapshot.hpp"
#include "vek/json/reader.hpp"

namespace vek::document {
namespace {

using types::CellErrorKind;
using types::CellValue;

// The failure's reason; every failure of a text read carries its position.
std::string error_of(std::string_view text) {
  auto r = read_workbook_snapshot(text);
  if (r) return "<ok>";
  EXPECT_TRUE(r.error().has_position()) << r.error().message();
  return r.error().reason();
}

std::string sheet_with(std::string_view cells, std::string_view extra = "") {
  return std::string(R"({"sheets":[{"id":"s1","name":"Sheet1","rows":3,"cols":2,"cells":)") + std::string(cells) +
         std::string(extra) + "}]}";
}

TEST(ReadWorkbookSnapshot, ObjectAndArrayForms) {
  auto s = read_workbook_snapshot(sheet_with(
      R"([{"cellId":"c1","row":0,"col":1,"value":42,"formula":null,"extra":{"deep":[1]}},["c2",2,3,"x"]])"));
  ASSERT_TRUE(s) << s.error().message();
  ASSERT_EQ(s->sheets.size(), 1u);
  const SheetSnapshot& sheet = s->sheets[0];
  EXPECT_EQ(sheet.id, "s1");
  ASSERT_EQ(sheet.cells.size(), 2u);
  EXPECT_EQ(sheet.cells[0].value, CellValue::number(42));
  EXPECT_FALSE(sheet.cells[0].formula);
  EXPECT_EQ(sheet.cells[1].row, 2u);
  EXPECT_EQ(sheet.cells[1].value, CellValue::from_text("x"));
  EXPECT_EQ(s->max_iterations, 100u);
  EXPECT_EQ(s->max_change, 0.001);

  auto arr = read_workbook_snapshot(R"([[["s1","Sheet1",100,26,[]]]])");
  ASSERT_TRUE(arr) << arr.error().message();
  EXPECT_EQ(arr->sheets[0].cols, 26u);
}

TEST(ReadWorkbookSnapshot, RefusesMalformedInputWithTheReadersMessages) {
  struct Case {
    std::string text;
    const char* want;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct WorkbookSnapshot"},
      {"[]", "invalid length 0, expected struct WorkbookSnapshot with 9 elements"},
      {"{}", "missing field `sheets`"},
      {R"({"sheets":[],"sheets":[]})", "duplicate field `sheets`"},
      {R"({"sheets":[{"id":"s1","name":"S","rows":1}]})", "missing field `cols`"},
      {R"({"sheets":[{"id":"s1","name":"S","cols":1,"cells":[]}]})", "missing field `rows`"},
      {sheet_with("[]", R"(,"ranges":null)"), "invalid type: null, expected a sequence"},
      {R"({"sheets":[{"id":1,"name":"S","rows":1,"cols":1,"cells":[]}]})",
       "invalid type: integer `1`, expected a string"},
      {R"({"sheets":[{"id":"s","name":"S","rows":-1,"cols":1,"cells":[]}]})",
       "invalid value: integer `-1`, expected u32"},
      {sheet_with(R"([["c",1,2]])"), "invalid length 3, expected struct CellData with 7 elements"},
      {sheet_with(R"([{"cellId":"c","col":0}])"), "missing field `row`"},
      {sheet_with(R"([{"cellId":"c","row":1.0,"col":0,"value":1}])"),
       "invalid type: floating point `1.0`, expected u32"},
      {sheet_with(R"([{"cellId":"c","row":0,"col":0,"value":[1,2]}])"),
       "invalid type: integer `1`, expected a sequence"},
      {R"({"sheets":[],"maxChange":"x"})", "invalid type: string \"x\", expected f64"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.want) << c.text;
}

TEST(ReadWorkbookSnapshot, RangesAndDataTableRegions) {
  const std::string id = "0000000000000000000000000000000a";
  auto s = read_workbook_snapshot(sheet_with(
      "[]", R"(,"ranges":[{"range_id":"urn:uuid:00000000-0000-0000-0000-00000000000A","kind":"Validation",)"
            R"("anchor":{"Strict":{"rowIds":[],"colIds":[]}},"encoding":{"None":null},"payload":[1,255],)"
            R"("row_axis":{"StoreRun":[7,0,3]},"row_ids":[],"col_ids":[")" +
                id + R"("]}])"));
  ASSERT_TRUE(s) << s.error().message();
  const RangeData& r = s->sheets[0].ranges[0];
  EXPECT_EQ(r.range_id.value(), 10u);
  EXPECT_EQ(r.kind, RangeKind::Validation);
  EXPECT_EQ(r.payload, (std::vector<std::uint8_t>{1, 255}));
  ASSERT_TRUE(r.row_axis);
  EXPECT_EQ(std::get<AxisIdentityRunRef>(*r.row_axis), (AxisIdentityRunRef{7, 0, 3}));
  EXPECT_EQ(range_metadata_to_json(r.metadata()),
            R"({"rangeId":"0000000000000000000000000000000a","kind":"Validation","anchor":{"Strict":{"rowIds":[],)"
            R"("colIds":[]}},"encoding":"None","rowAxis":{"StoreRun":{"runId":7,"startOffset":0,"len":3}},)"
            R"("rowIds":[],"colIds":["0000000000000000000000000000000a"]})");
  EXPECT_NE(error_of(sheet_with("[]", R"(,"ranges":[{"range_id":"x","kind":"Data","anchor":{"Strict":[[],[]]},)"
                                      R"("encoding":"None","payload":[256],"row_ids":[],"col_ids":[]}])"))
                .find("invalid"),
            std::string::npos);

  auto regions = read_workbook_snapshot(
      R"({"sheets":[],"dataTableRegions":[{"sheet":"s","startRow":4,"startCol":1,"endRow":9,"endCol":3,)"
      R"("rowInputRef":{"Positional":[")" +
      id + R"(",3,4]},"ooxmlFlags":{}},["s",0,0,1,1,null,null]]})");
  ASSERT_TRUE(regions) << regions.error().message();
  ASSERT_EQ(regions->data_table_regions.size(), 2u);
  EXPECT_EQ(write_cell_ref_json(*regions->data_table_regions[0].row_input_ref),
            R"({"Positional":{"sheet":"0000000000000000000000000000000a","row":3,"col":4}})");
  EXPECT_TRUE(regions->data_table_regions[0].ooxml_flags);
  EXPECT_FALSE(regions->data_table_regions[1].ooxml_flags);
  EXPECT_EQ(error_of(R"({"sheets":[],"dataTableRegions":[["s",0,0,1,1]]})"),
            "invalid length 5, expected struct DataTableRegionDef with 8 elements");
}

}  // namespace
}  // namespace vek::document
