// Lookups of a sheet's document maps by row, column and cell: column and row
// formats and column schemas through the axis stores, hidden rows, removal of
// one grid-index entry, and clearing a cell's imported cache provenance.
#include <gtest/gtest.h>

#include "vek/document/axis_identity_doc.hpp"
#include "vek/document/cell_properties.hpp"
#include "vek/document/format_resolution.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/sheet_dimensions.hpp"
#include "vek/document/sheet_lookups.hpp"

namespace vek::document {
namespace {

using collab::InValue;

const SheetId kSheet{0x5e};
const std::string kSheetKey = SmallHex::of(kSheet).to_string();

struct Sheet {
  WorkbookDoc wb = new_workbook_doc(3);
  types::GridIndex grid = types::GridIndex::create(kSheet, 4, 3, std::make_shared<types::CellIdAllocator>(3));
  Sheet() {
    auto txn = wb.doc->write();
    collab::MapRef sheet = wb.sheets.insert_map(txn, kSheetKey);
    for (std::string_view child : {key::kColFormats, key::kRowFormats, key::kSchemas, key::kHiddenRows,
                                   key::kCellProperties, key::kGridIndex}) {
      sheet.insert_map(txn, child);
    }
  }
  collab::MapRef child(const collab::Txn& txn, std::string_view name) const {
    return *get_sheet_submap(txn, wb.sheets, kSheet, name);
  }
  std::string col_key(std::uint32_t col) const { return SmallHex::of(*grid.cols.col_id_at(kSheet, col)).to_string(); }
  std::string row_key(std::uint32_t row) const { return SmallHex::of(*grid.rows.row_id_at(kSheet, row)).to_string(); }
};

TEST(SheetLookups, FormatsAndSchemasByAxisPosition) {
  Sheet s;
  CellFormat bold;
  bold.bold = true;
  {
    auto txn = s.wb.doc->write();
    insert_entries_map(txn, s.child(txn, key::kColFormats), s.col_key(1), cell_format_to_doc_entries(bold));
    s.child(txn, key::kColFormats).insert(txn, s.col_key(2), InValue::text(R"({"bold":true})"));
    insert_entries_map(txn, s.child(txn, key::kRowFormats), s.row_key(3), cell_format_to_doc_entries(bold));
    const collab::InEntry schema[] = {{"type", InValue::text("number")}, {"other", InValue::number(1)}};
    s.child(txn, key::kSchemas).insert(txn, s.col_key(1), InValue::map(schema));
    const collab::InEntry nameless[] = {{"other", InValue::number(1)}};
    s.child(txn, key::kSchemas).insert(txn, s.col_key(0), InValue::map(nameless));
  }
  EXPECT_EQ(read_col_format_at(s.wb, kSheet, 1, &s.grid), bold);
  EXPECT_EQ(read_row_format_at(s.wb, kSheet, 3, &s.grid), bold);
  EXPECT_EQ(read_col_format_at(s.wb, kSheet, 2, &s.grid), std::nullopt) << "an entry stored as text is no format";
  EXPECT_EQ(read_col_format_at(s.wb, kSheet, 1, nullptr), std::nullopt) << "no axis stores";
  EXPECT_EQ(read_col_format_at(s.wb, kSheet, 3, &s.grid), std::nullopt) << "beyond the column ids";
  EXPECT_EQ(read_row_format_at(s.wb, kSheet, 9, &s.grid), std::nullopt) << "beyond the row ids";

  EXPECT_EQ(read_col_keyed_value(s.wb, kSheet, 1, &s.grid), (SchemaConstraints{std::nullopt, std::nullopt, "number"}));
  EXPECT_EQ(read_col_keyed_value(s.wb, kSheet, 0, &s.grid), std::nullopt) << "no type, id or name";
  EXPECT_EQ(read_col_keyed_value(s.wb, kSheet, 7, &s.grid), std::nullopt) << "beyond the column ids";
}

TEST(SheetLookups, OnlyABooleanTrueHidesARow) {
  Sheet s;
  {
    auto txn = s.wb.doc->write();
    collab::MapRef hidden = s.child(txn, key::kHiddenRows);
    hidden.insert(txn, "1", InValue::number(1));
    hidden.insert(txn, "2", InValue::text("true"));
    hidden.insert(txn, "3", InValue::boolean(true));
    hidden.insert(txn, "4", InValue::boolean(false));
  }
  const bool want[] = {false, false, false, true, false, false};
  for (std::uint32_t row = 0; row < 6; ++row) EXPECT_EQ(is_row_hidden(s.wb, kSheet, row), want[row]) << row;
  EXPECT_FALSE(is_row_hidden(s.wb, SheetId{1}, 3)) << "unknown sheet";
}

TEST(SheetLookups, RemoveGridIndexEntry) {
  Sheet s;
  {
    auto txn = s.wb.doc->write();
    collab::MapRef grid = s.child(txn, key::kGridIndex);
    collab::MapRef id_to_pos = grid.insert_map(txn, key::kIdToPos);
    collab::MapRef pos_to_id = grid.insert_map(txn, key::kPosToId);
    id_to_pos.insert(txn, "c1", InValue::text("r:k"));
    pos_to_id.insert(txn, "r:k", InValue::text("c1"));
    id_to_pos.insert(txn, "c2", InValue::number(5));
    pos_to_id.insert(txn, "5", InValue::text("c2"));
  }
  {
    auto txn = s.wb.doc->write();
    remove_grid_index_entry(txn, s.wb.sheets, kSheetKey, "c1");
    remove_grid_index_entry(txn, s.wb.sheets, kSheetKey, "c2");
    remove_grid_index_entry(txn, s.wb.sheets, kSheetKey, "missing");
    remove_grid_index_entry(txn, s.wb.sheets, "no sheet", "c1");
  }
  auto txn = s.wb.doc->read();
  auto id_to_pos = *get_nested_map(txn, s.wb.sheets, kSheetKey, key::kGridIndex);
  auto map = [&](std::string_view k) { return *get_map(txn, id_to_pos, k); };
  EXPECT_FALSE(map(key::kIdToPos).contains(txn, "c1"));
  EXPECT_FALSE(map(key::kPosToId).contains(txn, "r:k"));
  EXPECT_TRUE(map(key::kIdToPos).contains(txn, "c2")) << "a number names no position: nothing removed";
  EXPECT_TRUE(map(key::kPosToId).contains(txn, "5"));
}

TEST(SheetLookups, ClearFormulaCacheProvenance) {
  Sheet s;
  CellProperties provenance_only;
  provenance_only.formula_cache_provenance.state = FormulaCacheState::ImportedCurrent;
  provenance_only.formula_result_type = 2;
  provenance_only.has_empty_cached_value = true;
  CellProperties with_format = provenance_only;
  with_format.format = CellFormat{};
  with_format.format->italic = true;
  CellProperties plain;
  plain.format = with_format.format;
  write_cell_properties(s.wb, kSheet, "a", provenance_only);
  write_cell_properties(s.wb, kSheet, "b", with_format);
  write_cell_properties(s.wb, kSheet, "c", plain);

  int updates = 0;
  auto sub = s.wb.doc->observe_updates([&](std::span<const std::uint8_t>) { ++updates; });
  clear_formula_cache_provenance(s.wb, kSheet, "c");
  clear_formula_cache_provenance(s.wb, kSheet, "missing");
  EXPECT_EQ(updates, 0) << "nothing to clear: no write";

  clear_formula_cache_provenance(s.wb, kSheet, "a");
  clear_formula_cache_provenance(s.wb, kSheet, "b");
  EXPECT_EQ(read_cell_properties(s.wb, kSheet, "a"), std::nullopt) << "the entry goes when nothing is left";
  EXPECT_EQ(read_cell_properties(s.wb, kSheet, "b"), plain) << "the format stays";
  EXPECT_EQ(updates, 2);
}

}  // namespace
}  // namespace vek::document
