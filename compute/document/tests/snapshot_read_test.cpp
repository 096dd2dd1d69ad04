// Reading workbook snapshots, their cells, ranges and data-table regions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "vek/document/snapshot.hpp"
#include "vek/json/identity_records.hpp"
#include "vek/json/reader.hpp"
#include "vek/json/record.hpp"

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

// Cells are read the same whatever the order of their keys, and a cell that
// fails partway is reported as the record reader reports it: message, line
// and column.
TEST(ReadWorkbookSnapshot, CellsInAnyKeyOrderAndTheirFaults) {
  types::IdentityFormula f;
  f.template_text = "{0}+1";
  f.refs.emplace_back(types::IdentityCellRef{types::CellId{0, 1}, true, false});
  const std::string identity = json::to_json(f);
  const std::string in_order = R"([{"cellId":"c1","row":1,"col":0,"value":"t","formula":"=A1+1","identityFormula":)" +
                               identity + R"(,"arrayRef":"A2:A3"}])";
  const std::string reordered = R"([{"arrayRef":"A2:A3","value":"t","identityFormula":)" + identity +
                                R"(,"col":0,"formula":"=A1+1","row":1,"cellId":"c1"}])";
  auto a = read_workbook_snapshot(sheet_with(in_order));
  auto b = read_workbook_snapshot(sheet_with(reordered));
  ASSERT_TRUE(a) << a.error().message();
  ASSERT_TRUE(b) << b.error().message();
  const CellData& x = a->sheets[0].cells[0];
  const CellData& y = b->sheets[0].cells[0];
  EXPECT_EQ(x.cell_id, "c1");
  EXPECT_EQ(x.row, 1u);
  EXPECT_EQ(x.value, CellValue::from_text("t"));
  EXPECT_EQ(x.formula, std::optional<std::string>("=A1+1"));
  EXPECT_EQ(x.array_ref, std::optional<std::string>("A2:A3"));
  ASSERT_TRUE(x.identity_formula);
  EXPECT_EQ(x.identity_formula->template_text, "{0}+1");
  EXPECT_EQ(std::tie(x.cell_id, x.row, x.col, x.value, x.formula, x.array_ref),
            std::tie(y.cell_id, y.row, y.col, y.value, y.formula, y.array_ref));
  ASSERT_TRUE(y.identity_formula);
  EXPECT_EQ(x.identity_formula->refs.size(), y.identity_formula->refs.size());

  struct Case {
    const char* cells;
    const char* want;
  };
  const Case cases[] = {
      {R"([{"cellId":"c","row":0,"col":0,"value":1,"row":2}])", "duplicate field `row` at line 1 column 110"},
      {R"([{"cellId":"c","row":0,"col":0,"value":1,"formula":"=1","formula":"=2"}])",
       "duplicate field `formula` at line 1 column 129"},
      {R"([{"cellId":"c","row":0,"col":0,"value":1,"other":[1,}])", "expected value at line 1 column 117"},
      {R"([{"cellId":"c","row":0,"col":0,"value":01}])", "invalid number at line 1 column 105"},
      {R"([{"cellId":"c","row":0,"col":0,"value":1,"identityFormula":5}])",
       "invalid type: integer `5`, expected struct IdentityFormula at line 1 column 124"},
      {R"([{"cellId":"c","row":0,"col":4294967296,"value":1}])",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 103"},
      {R"([{"cellId":"c","row":0,"col":0}])", "missing field `value` at line 1 column 95"},
      {"[{\"cellId\":\"c\",\n\"row\":0,\"col\":0,\"value\":\"a\\u12\"}]", "invalid escape at line 2 column 31"},
  };
  // The same cell behind a key the record does not name is read by the
  // record reader from its first key on: the same failure, moved along.
  const std::string lead = R"("zz":0,)";
  for (const Case& c : cases) {
    auto r = read_workbook_snapshot(sheet_with(c.cells));
    ASSERT_FALSE(r) << c.cells;
    EXPECT_EQ(r.error().message(), c.want) << c.cells;
    std::string moved = c.cells;
    moved.insert(2, lead);
    auto m = read_workbook_snapshot(sheet_with(moved));
    ASSERT_FALSE(m) << moved;
    EXPECT_EQ(m.error().reason(), r.error().reason()) << moved;
    EXPECT_EQ(m.error().line(), r.error().line()) << moved;
    EXPECT_EQ(m.error().column(), r.error().column() + (r.error().line() == 1 ? lead.size() : 0)) << moved;
  }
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
