// Axis identity and grid-index entries in the document.
#include <gtest/gtest.h>

#include "vek/document/axis_identity_doc.hpp"
#include "vek/document/cells.hpp"
#include "vek/document/update_buffer.hpp"
#include "vek/document/grid_index_doc.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/snapshot_build.hpp"

namespace vek::document {
namespace {

const SheetId kSheet{0xa1};
const std::string kSheetKey = SmallHex::of(kSheet).to_string();
constexpr std::uint64_t kClient = 77;

std::vector<std::string> texts(const WorkbookDoc& wb, std::string_view name) {
  std::vector<std::string> out;
  auto txn = wb.doc->read();
  auto arr = get_sheet_map(txn, wb.sheets, kSheet)->get(txn, name);
  if (!arr || arr->kind() != collab::ValueKind::Array) return out;
  arr->as_array().for_each(txn, [&](std::uint32_t, const collab::Value& v) { out.emplace_back(v.as_string()); });
  return out;
}

std::size_t map_size(const WorkbookDoc& wb, std::string_view name) {
  auto txn = wb.doc->read();
  return get_nested_map(txn, *get_sheet_map(txn, wb.sheets, kSheet), key::kGridIndex, name)->size(txn);
}

// A sheet built from a snapshot of 3 rows and 2 columns with one cell in its
// last row and column (so that both orders are stored whole), its grid index
// loaded from the document's orders.
struct Fixture {
  WorkbookDoc wb = new_workbook_doc(kClient);
  GridIndexMap grids;
  std::shared_ptr<types::CellIdAllocator> allocator = std::make_shared<types::CellIdAllocator>(kClient);
  Fixture() {
    auto s = read_workbook_snapshot(std::string(R"({"sheets":[{"id":")") + kSheetKey +
                                    R"(","name":"S","rows":3,"cols":2,"cells":[)"
                                    R"({"cellId":"000000000000000000000000000000f1","row":2,"col":1,"value":1}]}]})");
    EXPECT_TRUE(s && build_doc_from_snapshot(wb, *s));
    auto rows = texts(wb, key::kRowOrder);
    auto cols = texts(wb, key::kColOrder);
    std::vector<std::string_view> rv(rows.begin(), rows.end()), cv(cols.begin(), cols.end());
    grids.emplace(kSheet, grid_index_from_hex_ids(kSheet, rv, cv, allocator));
  }
};

struct NoVirtualCells : VirtualCellSource {
  std::optional<CellId> virtual_cell_id_at(SheetId, std::uint32_t, std::uint32_t) const override {
    return std::nullopt;
  }
};

struct OneVirtualCell : VirtualCellSource {
  CellId id{types::kVirtualCellIdHigh, 12345};
  std::optional<CellId> virtual_cell_id_at(SheetId, std::uint32_t row, std::uint32_t col) const override {
    if (row == 1 && col == 1) return id;
    return std::nullopt;
  }
};

TEST(EnsureCellIdAt, ExtendsTheRowOrderAndWritesOneGridEntry) {
  Fixture fx;
  NoVirtualCells mirror;
  const auto rows_before = texts(fx.wb, key::kRowOrder);
  const std::uint64_t next = fx.allocator->next();
  auto id = ensure_cell_id_at(fx.grids, &mirror, fx.wb, kSheet, 5, 1);
  ASSERT_TRUE(id);
  const auto rows = texts(fx.wb, key::kRowOrder);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3), rows_before);
  EXPECT_EQ(rows[3], SmallHex::from_u128((types::U128{kClient} << 64) | next).to_string());
  EXPECT_EQ(texts(fx.wb, key::kColOrder).size(), 2u);
  EXPECT_EQ(id->high(), kClient);
  EXPECT_EQ(id->low(), next + 3);  // after the three new rows
  EXPECT_EQ(map_size(fx.wb, key::kPosToId), 2u);  // the fixture's cell and the new one
  EXPECT_EQ(map_size(fx.wb, key::kIdToPos), 2u);
  EXPECT_EQ(cell_id_at_position(fx.wb, kSheet, 5, 1), id);

  auto buffer = std::make_shared<UpdateBuffer>();
  auto sub = subscribe_update_v1(*fx.wb.doc, buffer);
  EXPECT_EQ(ensure_cell_id_at(fx.grids, &mirror, fx.wb, kSheet, 5, 1), id);
  EXPECT_EQ(buffer->captured().size(), 0u);
}

TEST(EnsureCellIdAt, AdoptsTheMirrorsVirtualId) {
  Fixture fx;
  OneVirtualCell mirror;
  const std::uint64_t next = fx.allocator->next();
  EXPECT_EQ(ensure_cell_id_at(fx.grids, &mirror, fx.wb, kSheet, 1, 1), mirror.id);
  EXPECT_EQ(fx.allocator->next(), next);
  EXPECT_EQ(cell_id_at_position(fx.wb, kSheet, 1, 1), mirror.id);
}

// No id, no transaction and no axis id for an unknown sheet or a position
// beyond the grid.
TEST(EnsureCellIdAt, UnknownSheetOrPositionBeyondTheGridOpensNoTransaction) {
  struct Case {
    const char* name;
    SheetId sheet;
    std::uint32_t row, col;
  };
  const Case cases[] = {
      {"unknown sheet", SheetId{3}, 0, 0},
      {"first row past the grid", kSheet, kMaxRowIndex + 1, 0},
      {"first column past the grid", kSheet, 0, kMaxColIndex + 1},
      {"largest position", kSheet, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx;
    auto buffer = std::make_shared<UpdateBuffer>();
    auto sub = subscribe_update_v1(*fx.wb.doc, buffer);
    const std::uint64_t next = fx.allocator->next();
    EXPECT_FALSE(ensure_cell_id_at(fx.grids, nullptr, fx.wb, c.sheet, c.row, c.col));
    EXPECT_EQ(buffer->captured().size(), 0u);
    EXPECT_EQ(fx.allocator->next(), next);
    EXPECT_EQ(fx.grids.at(kSheet).rows.len(), 3u);
  }
}

TEST(EnsureCellIdAt, CompactAxesAreRewrittenExplicitly) {
  WorkbookDoc wb = new_workbook_doc(kClient);
  {
    auto txn = wb.doc->write();
    collab::MapRef sheet = wb.sheets.insert_map(txn, kSheetKey);
    collab::MapRef grid = sheet.insert_map(txn, key::kGridIndex);
    grid.insert_map(txn, key::kPosToId);
    grid.insert_map(txn, key::kIdToPos);
    grid.insert(txn, key::kRowAxis, "{}");
    grid.insert(txn, key::kColAxis, "{}");
  }
  types::CompactAxisIdentityStore rows;
  rows.segments.push_back(types::AxisIdentitySegment{0, types::AxisIdentityRun{7, 99, 0, 4}});
  types::CompactAxisIdentityStore cols;
  cols.segments.push_back(types::AxisIdentitySegment{0, types::AxisIdentityRun{8, 99, 0, 2}});
  GridIndexMap grids;
  grids.emplace(kSheet, grid_index_from_axis_stores(kSheet, types::AxisIdentityStore::from_compact(rows),
                                                    types::AxisIdentityStore::from_compact(cols),
                                                    std::make_shared<types::CellIdAllocator>(kClient)));
  ASSERT_TRUE(ensure_cell_id_at(grids, nullptr, wb, kSheet, 0, 0));
  const auto row_texts = texts(wb, key::kRowOrder);
  ASSERT_EQ(row_texts.size(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(row_texts[i], SmallHex::of(*grids.at(kSheet).rows.row_id_at(kSheet, i)).to_string());
  }
  EXPECT_EQ(texts(wb, key::kColOrder).size(), 2u);
  auto txn = wb.doc->read();
  auto grid = *get_nested_map(txn, wb.sheets, kSheetKey, key::kGridIndex);
  EXPECT_FALSE(grid.contains(txn, key::kRowAxis));
  EXPECT_FALSE(grid.contains(txn, key::kColAxis));
}

TEST(EnsureAxisIds, ClampsToTheGridLimits) {
  Fixture fx;
  {
    auto txn = fx.wb.doc->write(kOriginUser);
    ASSERT_TRUE(ensure_axis_ids(&fx.grids.at(kSheet), fx.wb.sheets, txn, kSheet, 2000000, 20000));
  }
  EXPECT_EQ(fx.grids.at(kSheet).rows.len(), 1048576u);
  EXPECT_EQ(fx.grids.at(kSheet).cols.len(), 16384u);
  EXPECT_EQ(texts(fx.wb, key::kRowOrder).size(), 1048576u);
  auto txn = fx.wb.doc->write(kOriginUser);
  auto missing = ensure_axis_ids(nullptr, fx.wb.sheets, txn, SheetId{5}, 0, 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Sheet not found: 00000000000000000000000000000005");
}

TEST(WriteGridIndexEntry, MovedCellKeepsItsOldPositionEntry) {
  Fixture fx;
  auto txn = fx.wb.doc->write(kOriginUser);
  write_grid_index_entry(txn, fx.wb.sheets, kSheetKey, "c", "r1", "k1");
  write_grid_index_entry(txn, fx.wb.sheets, kSheetKey, "c", "r2", "k1");
  auto grid = *get_nested_map(txn, fx.wb.sheets, kSheetKey, key::kGridIndex);
  EXPECT_EQ(doc_map_get_text(txn, *get_map(txn, grid, key::kIdToPos), "c"), "r2:k1");
  auto pos = *get_map(txn, grid, key::kPosToId);
  EXPECT_EQ(doc_map_get_text(txn, pos, "r1:k1"), "c");
  EXPECT_EQ(doc_map_get_text(txn, pos, "r2:k1"), "c");
}

}  // namespace
}  // namespace vek::document
