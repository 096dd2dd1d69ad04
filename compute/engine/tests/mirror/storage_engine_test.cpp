// The engine state around the mirror: cell keys of positions, the merge
// index loaded from the document, formula texts, and the checks of sheet
// names (form, and uniqueness by sheet key).
#include <gtest/gtest.h>

#include "mirror_fixtures.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/snapshot_build.hpp"
#include "vek/engine/sheet_names.hpp"
#include "vek/engine/storage_engine.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;
using collab::InEntry;
using collab::InValue;

const SheetId kData{0, 0xDA}, kCafe{0, 0xCA};

StorageEngine engine_with_sheets() {
  document::WorkbookSnapshot wb;
  wb.sheets.push_back(snapshot(kData, "Data", {}, 5, 5));
  wb.sheets.push_back(snapshot(kCafe, "Caf\u00E9", {}, 5, 5));
  StorageEngine engine(document::new_workbook_doc(11), std::make_shared<types::CellIdAllocator>(11));
  EXPECT_TRUE(document::build_doc_from_snapshot(engine.doc(), wb));
  return engine;
}

TEST(SheetNames, Form) {
  struct Case {
    std::string name;
    std::optional<std::string> error;
  };
  const std::string thirty_one(31, 'x');
  std::string twenty_wide;
  for (int i = 0; i < 20; ++i) twenty_wide += "\u00E9";
  const Case cases[] = {
      {"   ", "Invalid input: Sheet name cannot be empty or whitespace-only"},
      {"\u3000\t", "Invalid input: Sheet name cannot be empty or whitespace-only"},
      {" Sales ", std::nullopt},
      {thirty_one, std::nullopt},
      {thirty_one + "y", "Invalid input: Sheet name exceeds 31 characters: \"" + thirty_one + "y\""},
      {twenty_wide, std::nullopt},
      {"Q1/Q2", "Invalid input: Sheet name contains forbidden character '/': \"Q1/Q2\""},
      {"a[1]", "Invalid input: Sheet name contains forbidden character '[': \"a[1]\""},
      {"it's\x01", std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = validate_sheet_name(c.name);
    if (c.error) {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().to_string(), *c.error);
    } else {
      EXPECT_TRUE(r) << c.name << ": " << r.error().to_string();
    }
  }
}

TEST(SheetNames, UniqueBySheetKey) {
  StorageEngine engine = engine_with_sheets();
  auto taken = ensure_sheet_name_unique(engine, "DATA");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().to_string(), "Invalid input: Sheet name \"DATA\" already exists");
  EXPECT_TRUE(ensure_sheet_name_unique_except(engine, "DATA", kData)) << "a sheet may take its own name";
  EXPECT_FALSE(ensure_sheet_name_unique(engine, "Cafe\u0301")) << "a decomposed name clashes with a precomposed one";
  EXPECT_TRUE(ensure_sheet_name_unique(engine, "\uFF24ata")) << "a full-width letter makes another name";
  EXPECT_EQ(list_sheet_keys(engine),
            (std::vector<std::string>{document::SmallHex::of(kData).to_string(), document::SmallHex::of(kCafe).to_string()}));

  // Without a sheet order the engine's own list is compared.
  StorageEngine bare(document::new_workbook_doc(12), std::make_shared<types::CellIdAllocator>(12));
  {
    auto txn = bare.doc().doc->write();
    const InEntry name[] = {{document::key::kName, InValue::text("Lone")}};
    collab::MapRef sheets = bare.doc().sheets;
    sheets.insert_map(txn, document::SmallHex::of(kData).to_string())
        .insert(txn, document::key::kProperties, InValue::map(name));
  }
  EXPECT_TRUE(ensure_sheet_name_unique(bare, "lone"));
  bare.set_sheet_ids({kData});
  EXPECT_FALSE(ensure_sheet_name_unique(bare, "lone"));
}

TEST(StorageEngine, CellKeysMergesAndFormulaTexts) {
  StorageEngine engine = engine_with_sheets();
  types::GridIndex grid = types::GridIndex::create(kData, 5, 5, engine.shared_allocator());
  const CellId in_grid = grid.get_or_allocate(1, 1).value();
  const CellId corner = grid.get_or_allocate(3, 3).value();
  engine.grid_indexes().insert_or_assign(kData, std::move(grid));
  ASSERT_TRUE(engine.mirror().load_sheet_snapshot(snapshot(kData, "Data", {cell(CellId{0, 77}, 2, 2, num(1))})));

  EXPECT_EQ(cell_key_at(engine, kData, 1, 1), document::SmallHex::of(in_grid).to_string());
  EXPECT_EQ(cell_key_at(engine, kData, 2, 2), document::SmallHex::of(CellId{0, 77}).to_string()) << "the mirror's id";
  EXPECT_EQ(cell_key_at(engine, kData, 4, 4), "");
  EXPECT_EQ(cell_key_at(engine, kCafe, 1, 1), "");

  {
    const document::WorkbookDoc& wb = engine.doc();
    auto txn = wb.doc->write();
    collab::MapRef merges = *document::get_sheet_submap(txn, wb.sheets, kData, document::key::kMerges);
    merges.insert(txn, "b", InValue::text(R"({"topLeftId":"x","bottomRightId":"y","ord":1,"sr":0,"sc":0,"er":0,"ec":1})"));
    merges.insert(txn, "a", InValue::text(R"({"topLeftId":"z","bottomRightId":"w","ord":0,"sr":4,"sc":0,"er":4,"ec":2})"));
    const std::string corner_key = document::SmallHex::of(corner).to_string();
    const InEntry fresh[] = {{"sr", InValue::number(3)}, {"sc", InValue::number(3)},
                             {"er", InValue::number(4)}, {"ec", InValue::number(4)},
                             {"tl", InValue::text(corner_key)}};
    merges.insert(txn, "c", InValue::map(fresh));
  }
  load_sheet_merges(engine, kData);
  const auto merges = engine.merges(kData);
  ASSERT_EQ(merges.size(), 3u);
  EXPECT_EQ(merges[0], (MergeIndexEntry{"z", {4, 0, 4, 2}, {4, 0, 4, 2}})) << "ordered by their place";
  EXPECT_EQ(merges[1].top_left_id, "x");
  EXPECT_EQ(merges[2].stored, (MergedArea{3, 3, 4, 4})) << "merges made here come last";
  load_sheet_merges(engine, kCafe);
  EXPECT_TRUE(engine.merges(kCafe).empty()) << "no grid index: an empty list";

  engine.set_identity_formula_text(in_grid, "=B1");
  EXPECT_EQ(engine.formula_text_for_cell(in_grid), "=B1");
  engine.set_formula_text(in_grid, "=A1");
  EXPECT_EQ(engine.formula_text_for_cell(in_grid), "=A1") << "the primary text first";
  engine.erase_formula_texts(in_grid);
  EXPECT_EQ(engine.formula_text_for_cell(in_grid), std::nullopt);
}

}  // namespace
}  // namespace vek::engine
