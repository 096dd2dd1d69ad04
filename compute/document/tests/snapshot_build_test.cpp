// Building the document from a workbook snapshot, and reading cells back.
#include <gtest/gtest.h>

#include "vek/collab/testing/render.hpp"
#include "vek/document/axis_identity_doc.hpp"
#include "vek/document/cells.hpp"
#include "vek/document/grid_index_doc.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/snapshot_build.hpp"

namespace vek::document {
namespace {

using types::CellErrorKind;
using types::CellValue;

constexpr std::string_view kSheetA = "000000000000000000000000000000a1";
constexpr std::string_view kSheetB = "000000000000000000000000000000b2";

std::string hex(std::uint64_t v) { return SmallHex::from_u128(v).to_string(); }
SheetId sheet_a() { return SheetId{0xa1}; }

WorkbookSnapshot read(std::string_view text) {
  auto s = read_workbook_snapshot(text);
  EXPECT_TRUE(s) << s.error().message();
  return s ? std::move(*s) : WorkbookSnapshot{};
}

struct Built {
  WorkbookDoc wb = new_workbook_doc(42);
};

std::vector<std::string> array_texts(const WorkbookDoc& wb, std::string_view sheet_key, std::string_view name) {
  std::vector<std::string> out;
  auto txn = wb.doc->read();
  auto sheet = get_map(txn, wb.sheets, sheet_key);
  auto arr = sheet->get(txn, name)->as_array();
  arr.for_each(txn, [&](std::uint32_t, const collab::Value& v) { out.emplace_back(v.as_string()); });
  return out;
}

// The build refuses the snapshot with `message` and leaves the document as
// it was.
void expect_refused(const std::string& snapshot, const std::string& message) {
  Built b;
  auto r = build_doc_from_snapshot(b.wb, read(snapshot));
  ASSERT_FALSE(r) << snapshot;
  EXPECT_EQ(r.error().to_string(), message);
  EXPECT_EQ(collab::testing::render_doc(*b.wb.doc), "{}");
  auto txn = b.wb.doc->read();
  EXPECT_TRUE(txn.encode_state().size() <= 2u) << "an update was written";
}

TEST(BuildDocFromSnapshot, NoSheetsWritesNothing) {
  Built b;
  ASSERT_TRUE(build_doc_from_snapshot(b.wb, read(R"({"sheets":[]})")));
  EXPECT_EQ(collab::testing::render_doc(*b.wb.doc), "{}");
}

TEST(BuildDocFromSnapshot, GeneratedAxisIdsCountAcrossSheets) {
  // A cell in the last row and column of each sheet: both orders are stored whole.
  Built b;
  ASSERT_TRUE(build_doc_from_snapshot(
      b.wb, read(std::string(R"({"sheets":[{"id":")") + std::string(kSheetA) +
                 R"(","name":"A","rows":3,"cols":2,"cells":[)"
                 R"({"cellId":"000000000000000000000000000000f1","row":2,"col":1,"value":1}]},{"id":")" +
                 std::string(kSheetB) +
                 R"(","name":"B","rows":3,"cols":2,"cells":[)"
                 R"({"cellId":"000000000000000000000000000000f2","row":2,"col":1,"value":1}]}]})")));
  EXPECT_EQ(array_texts(b.wb, kSheetA, key::kRowOrder), (std::vector<std::string>{hex(1), hex(2), hex(3)}));
  EXPECT_EQ(array_texts(b.wb, kSheetA, key::kColOrder), (std::vector<std::string>{hex(4), hex(5)}));
  EXPECT_EQ(array_texts(b.wb, kSheetB, key::kRowOrder), (std::vector<std::string>{hex(6), hex(7), hex(8)}));
  EXPECT_EQ(array_texts(b.wb, kSheetB, key::kColOrder), (std::vector<std::string>{hex(9), hex(10)}));
  EXPECT_EQ(read_sheet_order(b.wb), (std::vector<SheetId>{SheetId{0xa1}, SheetId{0xb2}}));
  auto txn = b.wb.doc->read();
  EXPECT_EQ(b.wb.workbook.get(txn, key::kSchemaVersion)->as_int64(), 18);
  auto sheet = *get_map(txn, b.wb.sheets, kSheetA);
  for (std::string_view child : key::kSheetChildMaps) {
    EXPECT_TRUE(get_map(txn, sheet, child)) << child;
  }
  EXPECT_EQ(sheet.get(txn, key::kFloatingObjectOrder)->kind(), collab::ValueKind::Array);
  EXPECT_EQ(doc_map_get_text(txn, *get_map(txn, sheet, key::kProperties), key::kName), "A");
}

TEST(BuildDocFromSnapshot, CellsGridIndexAndIdentityFormulas) {
  Built b;
  const std::string c1 = "00000000-0000-0000-0000-0000000000c1";
  const std::string snapshot = std::string(R"({"sheets":[{"id":")") + std::string(kSheetA) +
                               R"(","name":"A","rows":2,"cols":2,"cells":[)"
                               R"({"cellId":")" + c1 + R"(","row":0,"col":0,"value":5},)"
                               R"({"cellId":")" + hex(0xc2) + R"(","row":2,"col":0,"value":"outside"},)"
                               R"({"cellId":")" + hex(0xc3) + R"~(","row":0,"col":1,"value":null,"formula":"SUM(A1)",)~"
                               R"~("identityFormula":{"template":"SUM({0})","refs":[{"Cell":{"id":")~" + hex(0xc1) +
                               R"(","row_absolute":false,"col_absolute":true}}],"is_dynamic_array":false,"is_volatile":true,"is_aggregate":false}},)"
                               R"({"cellId":")" + hex(0xc4) + R"(","row":1,"col":1,"value":1,"identityFormula":)"
                               R"({"template":"1+2","refs":[],"is_dynamic_array":false,"is_volatile":false,"is_aggregate":false}},)"
                               R"({"cellId":")" + hex(0xc4) + R"(","row":1,"col":0,"value":{"type":"error","value":"Na"}})"
                               R"(]}]})";
  ASSERT_TRUE(build_doc_from_snapshot(b.wb, read(snapshot)));

  auto c1_cell = read_cell(b.wb, sheet_a(), CellId{0xc1});
  ASSERT_TRUE(c1_cell);
  EXPECT_EQ(c1_cell->value, CellValue::number(5));
  EXPECT_FALSE(c1_cell->formula);
  EXPECT_FALSE(c1_cell->identity);

  auto formula = read_cell(b.wb, sheet_a(), CellId{0xc3});
  ASSERT_TRUE(formula);
  EXPECT_EQ(formula->formula, "=SUM(A1)");
  ASSERT_TRUE(formula->identity);
  EXPECT_EQ(formula->identity->template_text, "SUM({0})");
  ASSERT_EQ(formula->identity->refs.size(), 1u);
  EXPECT_TRUE(formula->identity->is_volatile);
  EXPECT_FALSE(formula->identity->is_dynamic_array);

  // The later cell with a repeated id replaces the entry; both positions name it.
  auto repeated = read_cell(b.wb, sheet_a(), CellId{0xc4});
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->value, CellValue::error(CellErrorKind::Na));
  EXPECT_FALSE(repeated->identity);
  EXPECT_EQ(cell_id_at_position(b.wb, sheet_a(), 1, 1), CellId{0xc4});
  EXPECT_EQ(cell_id_at_position(b.wb, sheet_a(), 1, 0), CellId{0xc4});
  EXPECT_EQ(cell_id_at_position(b.wb, sheet_a(), 0, 0), CellId{0xc1});
  EXPECT_FALSE(cell_id_at_position(b.wb, sheet_a(), 2, 0));
  EXPECT_FALSE(cell_id_at_position(b.wb, sheet_a(), 0, 2));

  auto txn = b.wb.doc->read();
  auto cells = *get_sheet_cells_map(txn, b.wb.sheets, kSheetA);
  EXPECT_TRUE(get_map(txn, cells, hex(0xc2)));  // stored, outside the grid
  auto id_to_pos = *get_nested_map(txn, *get_map(txn, b.wb.sheets, kSheetA), key::kGridIndex, key::kIdToPos);
  EXPECT_FALSE(id_to_pos.contains(txn, hex(0xc2)));
  EXPECT_EQ(doc_map_get_text(txn, id_to_pos, hex(0xc1)), hex(1) + ":" + hex(3));
  auto c3 = *get_map(txn, cells, hex(0xc3));
  EXPECT_EQ(c3.get(txn, key::kValue)->kind(), collab::ValueKind::Null);
  EXPECT_EQ(doc_map_get_text(txn, c3, key::kFormulaRefs),
            R"([{"Cell":{"id":"000000000000000000000000000000c1","row_absolute":false,"col_absolute":true}}])");
  EXPECT_TRUE(c3.get(txn, key::kFormulaVolatile)->as_bool());
  EXPECT_FALSE(c3.contains(txn, key::kFormulaDynamicArray));
}

TEST(BuildDocFromSnapshot, NoFlagsAndEmptyReferences) {
  Built b;
  ASSERT_TRUE(build_doc_from_snapshot(
      b.wb, read(std::string(R"({"sheets":[{"id":")") + std::string(kSheetA) +
                 R"(","name":"A","rows":1,"cols":1,"cells":[{"cellId":")" + hex(9) +
                 R"(","row":0,"col":0,"value":3,"formula":"1+2","identityFormula":{"template":"1+2","refs":[],)"
                 R"("is_dynamic_array":false,"is_volatile":false,"is_aggregate":false}}]}]})")));
  auto txn = b.wb.doc->read();
  auto cell = *get_map(txn, *get_sheet_cells_map(txn, b.wb.sheets, kSheetA), hex(9));
  EXPECT_EQ(doc_map_get_text(txn, cell, key::kFormulaRefs), "[]");
  EXPECT_EQ(cell.size(txn), 4u);  // v, f, ft, fr
}

TEST(BuildDocFromSnapshot, HyphenatedSheetIdIsStoredInKeyForm) {
  Built b;
  ASSERT_TRUE(build_doc_from_snapshot(
      b.wb, read(R"({"sheets":[{"id":"{00000000-0000-0000-0000-0000000000A1}","name":"A","rows":0,"cols":0,"cells":[]}]})")));
  EXPECT_EQ(read_sheet_order(b.wb), std::vector<SheetId>{sheet_a()});
  auto txn = b.wb.doc->read();
  EXPECT_TRUE(get_map(txn, b.wb.sheets, kSheetA));
}

TEST(BuildDocFromSnapshot, BadIdsAreRefusedAndNothingIsWritten) {
  struct Case {
    std::string snapshot;
    std::string message;
  };
  const Case cases[] = {
      {R"({"sheets":[{"id":"s1","name":"A","rows":1,"cols":1,"cells":[]}]})",
       "UUID parse error: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `s` at 1"},
      {std::string(R"({"sheets":[{"id":")") + std::string(kSheetA) +
           R"(","name":"A","rows":1,"cols":1,"cells":[]},{"id":")" + std::string(kSheetB) +
           R"(","name":"B","rows":1,"cols":1,"cells":[{"cellId":"0123456789abcdef0011223344556677",)"
           R"("row":0,"col":0,"value":1},{"cellId":"0123456789abcdef001122334455667g","row":0,"col":0,"value":2}]}]})",
       "UUID parse error: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], "
       "found `g` at 32"},
  };
  for (const Case& c : cases) expect_refused(c.snapshot, c.message);
}

// One sheet "A" (id a1) of the given size and cells, then an empty sheet with
// id `second` when it is given.
std::string sized_sheet(std::string_view rows, std::string_view cols, std::string_view cells = "",
                        std::string_view second = "") {
  std::string out = std::string(R"({"sheets":[{"id":")") + std::string(kSheetA) + R"(","name":"A","rows":)" +
                    std::string(rows) + R"(,"cols":)" + std::string(cols) + R"(,"cells":[)" + std::string(cells) + "]}";
  if (!second.empty()) out += R"(,{"id":")" + std::string(second) + R"(","name":"B","rows":1,"cols":1,"cells":[]})";
  return out + "]}";
}

std::string cell_at(std::uint64_t id, std::string_view row, std::string_view col) {
  return R"({"cellId":")" + hex(id) + R"(","row":)" + std::string(row) + R"(,"col":)" + std::string(col) +
         R"(,"value":1})";
}

TEST(BuildDocFromSnapshot, SizesAndPositionsBeyondTheGridAndRepeatedSheetIdsAreRefused) {
  const std::string tail = " exceeds sheet bounds rows=1048576 cols=16384";
  const std::string size = "Invalid input: Sheet size sheet=" + std::string(kSheetA);
  const std::string position = "Invalid input: Cell position sheet=" + std::string(kSheetA);
  struct Case {
    const char* name;
    std::string snapshot;
    std::string message;
  };
  const Case cases[] = {
      {"2^31 rows", sized_sheet("2147483648", "2"), size + " rows=2147483648 cols=2" + tail},
      {"2^24 rows", sized_sheet("16777216", "16384"), size + " rows=16777216 cols=16384" + tail},
      {"one row too many", sized_sheet("1048577", "1"), size + " rows=1048577 cols=1" + tail},
      {"one column too many", sized_sheet("1", "16385"), size + " rows=1 cols=16385" + tail},
      {"cell below the last row", sized_sheet("1", "1", cell_at(7, "1048576", "0")),
       position + " row=1048576 col=0" + tail},
      {"cell right of the last column", sized_sheet("1", "1", cell_at(7, "0", "4294967295")),
       position + " row=0 col=4294967295" + tail},
      {"the same sheet id twice", sized_sheet("1", "1", "", kSheetA),
       "Invalid input: Sheet id " + std::string(kSheetA) + " appears more than once in the snapshot"},
      {"the same sheet id in another form", sized_sheet("1", "1", "", "{00000000-0000-0000-0000-0000000000A1}"),
       "Invalid input: Sheet id " + std::string(kSheetA) + " appears more than once in the snapshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(c.snapshot, c.message);
  }
}

TEST(BuildDocFromSnapshot, TheFullGridIsAcceptedAndACellBeyondTheSheetStaysOutOfTheGridIndex) {
  // A sheet of the grid's full size, with cells in its last row and column.
  Built full;
  ASSERT_TRUE(build_doc_from_snapshot(
      full.wb, read(sized_sheet("1048576", "16384",
                                cell_at(0xc1, "1048575", "16383") + "," + cell_at(0xc2, "4096", "0")))));
  {
    auto txn = full.wb.doc->read();
    auto sheet = *get_map(txn, full.wb.sheets, kSheetA);
    auto rows = sheet.get(txn, key::kRowOrder)->as_array();
    auto cols = sheet.get(txn, key::kColOrder)->as_array();
    ASSERT_EQ(rows.length(txn), 1048576u);
    ASSERT_EQ(cols.length(txn), 16384u);
    // Generated ids run on across the blocks in which they are written.
    for (std::uint32_t i : {0u, 4095u, 4096u, 4097u, 1048575u}) {
      EXPECT_EQ(rows.get(txn, i)->as_string(), hex(i + 1)) << i;
    }
    EXPECT_EQ(cols.get(txn, 0)->as_string(), hex(1048577));
    EXPECT_EQ(cols.get(txn, 16383)->as_string(), hex(1048576 + 16384));
  }
  EXPECT_EQ(cell_id_at_position(full.wb, sheet_a(), 1048575, 16383), CellId{0xc1});
  EXPECT_EQ(cell_id_at_position(full.wb, sheet_a(), 4096, 0), CellId{0xc2});

  // Cells in the grid's last row and column of a 1 x 1 sheet are stored, but
  // get no place in the grid index.
  Built small;
  ASSERT_TRUE(build_doc_from_snapshot(
      small.wb, read(sized_sheet("1", "1", cell_at(0xc1, "1048575", "0") + "," + cell_at(0xc2, "0", "16383")))));
  auto txn = small.wb.doc->read();
  auto sheet = *get_map(txn, small.wb.sheets, kSheetA);
  auto cells = *get_map(txn, sheet, key::kCells);
  auto grid = *get_map(txn, sheet, key::kGridIndex);
  EXPECT_TRUE(get_map(txn, cells, hex(0xc1)));
  EXPECT_TRUE(get_map(txn, cells, hex(0xc2)));
  EXPECT_EQ(get_map(txn, grid, key::kPosToId)->size(txn), 0u);
  EXPECT_EQ(get_map(txn, grid, key::kIdToPos)->size(txn), 0u);
}

// The orders hold the generated ids only as far as the last row and column
// in use: by a cell placed in the grid index, or named by an identity
// formula or a stored range. The ids keep their numbering (the second sheet's
// continue after the first sheet's declared size), and a far position gets
// its ids when it is first used.
TEST(BuildDocFromSnapshot, TheStoredOrdersReachOnlyAsFarAsWhatIsInUse) {
  const std::uint64_t first_col_a = 1048576 + 1;
  const std::uint64_t first_row_b = 1048576 + 16384 + 1;
  const std::string sheet_b = std::string(R"({"id":")") + std::string(kSheetB) + R"(","name":"B","rows":50,"cols":50)";
  struct Case {
    const char* name;
    std::string sheet_a_cells;   // the cells of the 1,048,576 x 16,384 sheet A
    std::string sheet_b_rest;    // what follows sheet B's size
    std::uint32_t rows_a, cols_a, rows_b, cols_b;
  };
  const Case cases[] = {
      {"two cells", cell_at(0xc1, "0", "0") + "," + cell_at(0xc2, "2", "1"), R"(,"cells":[]})", 3, 2, 0, 0},
      {"no cells", "", R"(,"cells":[]})", 0, 0, 0, 0},
      {"a cell beyond the declared size of B takes no ids", "",
       R"(,"cells":[)" + cell_at(0xc3, "70", "0") + "]}", 0, 0, 0, 0},
      {"ids named by an identity formula of another sheet", cell_at(0xc1, "0", "0"),
       R"(,"cells":[{"cellId":")" + hex(0xc4) +
           R"(","row":0,"col":0,"value":1,"identityFormula":{"template":"SUM({0})+{1}+{2}","refs":[)"
           R"({"FullRow":{"row_id":")" + hex(10) + R"(","absolute":false}},)"
           R"({"ColRange":{"start_col_id":")" + hex(first_col_a + 3) + R"(","end_col_id":")" + hex(first_col_a + 4) +
           R"(","start_absolute":false,"end_absolute":false}},)"
           R"({"FullRow":{"row_id":")" + hex(first_row_b + 7) + R"(","absolute":true}}],)"
           R"("is_dynamic_array":false,"is_volatile":false,"is_aggregate":false}}]})",
       10, 5, 8, 1},
      {"ids named by a stored range", "",
       R"(,"cells":[],"ranges":[{"range_id":"0000000000000000000000000000000a","kind":"Data",)"
       R"("anchor":{"Strict":{"rowIds":[")" + hex(first_row_b + 4) + R"("],"colIds":[]}},"encoding":"None",)"
       R"("payload":[],"row_ids":[")" + hex(6) + R"("],"col_ids":[]}]})",
       6, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Built b;
    const std::string text = std::string(R"({"sheets":[{"id":")") + std::string(kSheetA) +
                             R"(","name":"A","rows":1048576,"cols":16384,"cells":[)" + c.sheet_a_cells + "]}," +
                             sheet_b + c.sheet_b_rest + "]}";
    ASSERT_TRUE(build_doc_from_snapshot(b.wb, read(text)));
    const auto generated = [](std::uint64_t first, std::uint32_t n) {
      std::vector<std::string> out;
      for (std::uint32_t i = 0; i < n; ++i) out.push_back(hex(first + i));
      return out;
    };
    EXPECT_EQ(array_texts(b.wb, kSheetA, key::kRowOrder), generated(1, c.rows_a));
    EXPECT_EQ(array_texts(b.wb, kSheetA, key::kColOrder), generated(first_col_a, c.cols_a));
    EXPECT_EQ(array_texts(b.wb, kSheetB, key::kRowOrder), generated(first_row_b, c.rows_b));
    EXPECT_EQ(array_texts(b.wb, kSheetB, key::kColOrder), generated(first_row_b + 50, c.cols_b));
  }

  // After the two-cell build: a far position reads as empty, then gets its
  // ids and its cell when first written, and both cells read back.
  Built b;
  ASSERT_TRUE(build_doc_from_snapshot(
      b.wb, read(std::string(R"({"sheets":[{"id":")") + std::string(kSheetA) +
                 R"(","name":"A","rows":1048576,"cols":16384,"cells":[)" + cell_at(0xc1, "0", "0") + "," +
                 cell_at(0xc2, "2", "1") + "]}]}")));
  EXPECT_FALSE(cell_id_at_position(b.wb, sheet_a(), 70000, 300));
  auto rows = array_texts(b.wb, kSheetA, key::kRowOrder);
  auto cols = array_texts(b.wb, kSheetA, key::kColOrder);
  std::vector<std::string_view> rv(rows.begin(), rows.end()), cv(cols.begin(), cols.end());
  GridIndexMap grids;
  grids.emplace(sheet_a(), grid_index_from_hex_ids(sheet_a(), rv, cv, std::make_shared<types::CellIdAllocator>(42)));
  ASSERT_TRUE(grids.at(sheet_a()).insert_with_id(CellId{0xc2}, 2, 1));
  const auto far = ensure_cell_id_at(grids, nullptr, b.wb, sheet_a(), 70000, 300);
  ASSERT_TRUE(far);
  EXPECT_EQ(cell_id_at_position(b.wb, sheet_a(), 70000, 300), far);
  EXPECT_EQ(cell_id_at_position(b.wb, sheet_a(), 2, 1), CellId{0xc2});
  EXPECT_EQ(cell_id_at_position(b.wb, sheet_a(), 0, 0), CellId{0xc1});
  rows = array_texts(b.wb, kSheetA, key::kRowOrder);
  ASSERT_EQ(rows.size(), 70001u);
  EXPECT_EQ(rows[2], hex(3));  // the generated ids stay in front
  EXPECT_EQ(array_texts(b.wb, kSheetA, key::kColOrder).size(), 301u);
}

TEST(ReadCellValueField, StoredKinds) {
  WorkbookDoc wb = new_workbook_doc(7);
  struct Case {
    const char* name;
    collab::InValue stored;
    CellValue want;
  };
  const Case cases[] = {
      {"lower-case error literal", collab::InValue::text("#n/a"), CellValue::error(CellErrorKind::Na)},
      {"literal with a blank is text", collab::InValue::text("#N/A "), CellValue::from_text("#N/A ")},
      {"infinity", collab::InValue::number(std::numeric_limits<double>::infinity()), CellValue::error(CellErrorKind::Num)},
      {"negative zero", collab::InValue::number(-0.0), CellValue::number(0)},
      {"integer kind", collab::InValue::integer(5), CellValue::null()},
      {"boolean", collab::InValue::boolean(true), CellValue::boolean(true)},
      {"null", collab::InValue::null(), CellValue::null()},
  };
  for (const Case& c : cases) {
    auto txn = wb.doc->write();
    collab::MapRef m = wb.sheets.insert_map(txn, "m");
    m.insert(txn, key::kValue, c.stored);
    const CellValue got = read_cell_value_field(txn, m);
    EXPECT_EQ(got, c.want) << c.name;
    if (c.want.is_number()) {
      EXPECT_FALSE(std::signbit(got.as_number())) << c.name;
    }
  }
}

TEST(ReadCell, FormulaTextsAndIdentityForms) {
  WorkbookDoc wb = new_workbook_doc(7);
  {
    auto txn = wb.doc->write();
    collab::MapRef cells = wb.sheets.insert_map(txn, std::string(kSheetA)).insert_map(txn, key::kCells);
    auto put = [&](std::uint64_t id, std::initializer_list<collab::InEntry> entries) {
      cells.insert(txn, hex(id), collab::InValue::map(std::span(entries.begin(), entries.size())));
    };
    put(1, {{key::kFormula, "A1+1"}, {key::kFormulaTemplate, "x"}, {key::kFormulaRefs, " [] "},
            {key::kFormulaDynamicArray, collab::InValue::number(1)}});
    put(2, {{key::kFormula, "=B2"}, {key::kFormulaTemplate, "x"}, {key::kFormulaRefs, "[]x"}});
    put(3, {{key::kFormula, ""}, {key::kArrayRef, "A1:B2"}});
    cells.insert(txn, hex(4), "not a map");
  }
  auto one = read_cell(wb, sheet_a(), CellId{1});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->formula, "=A1+1");
  ASSERT_TRUE(one->identity);
  EXPECT_FALSE(one->identity->is_dynamic_array);
  auto two = read_cell(wb, sheet_a(), CellId{2});
  EXPECT_EQ(two->formula, "=B2");
  EXPECT_FALSE(two->identity);
  auto three = read_cell(wb, sheet_a(), CellId{3});
  EXPECT_EQ(three->formula, "=");
  EXPECT_EQ(three->array_ref, "A1:B2");
  EXPECT_FALSE(read_cell(wb, sheet_a(), CellId{4}));
  EXPECT_FALSE(read_cell(wb, sheet_a(), CellId{5}));
  EXPECT_FALSE(read_cell(wb, SheetId{9}, CellId{1}));
}

TEST(CellValueToDocValue, Forms) {
  EXPECT_EQ(cell_value_to_doc_value(CellValue::error(CellErrorKind::Circ)), DocValue::text("#REF!"));
  EXPECT_EQ(cell_value_to_doc_value(CellValue::from_text("#N/A")), DocValue::text("#N/A"));
  EXPECT_EQ(cell_value_to_doc_value(CellValue::array_from_rows(
                {{CellValue::number(1), CellValue::number(2)}, {CellValue::number(3), CellValue::number(4)}})),
            DocValue::text("{1,2;3,4}"));
  EXPECT_EQ(cell_value_to_doc_value(CellValue::control({types::CellControlType::Checkbox, true, false})),
            DocValue::boolean(false));
  const CellEntry e = write_cell_entry(CellValue::null(), "=1");
  EXPECT_TRUE(e.value.is_null());
  EXPECT_EQ(e.formula, "=1");
}

}  // namespace
}  // namespace vek::document
