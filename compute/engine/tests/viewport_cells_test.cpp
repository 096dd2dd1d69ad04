// The cells of a viewport: formats through their layers and conditional
// formats, display texts, merged areas and the flag bits.
#include <gtest/gtest.h>

#include <bit>

#include "mirror/mirror_fixtures.hpp"
#include "vek/document/cell_properties.hpp"
#include "vek/document/cf_store.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/snapshot_build.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/engine/viewport_cells.hpp"
#include "vek/wire/viewport_cell.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;
using collab::InEntry;
using collab::InValue;

const SheetId kSheet{0, 0x7E};
constexpr const char* kRedNegative = "$#,##0_);[Red]($#,##0)";

struct Fixture {
  StorageEngine engine{document::new_workbook_doc(31), std::make_shared<types::CellIdAllocator>(31)};
  CellId a1, a2, a3, b4;

  Fixture() {
    document::WorkbookSnapshot wb;
    wb.sheets.push_back(snapshot(kSheet, "S", {}, 10, 5));
    EXPECT_TRUE(document::build_doc_from_snapshot(engine.doc(), wb));
    types::GridIndex grid = types::GridIndex::create(kSheet, 10, 5, engine.shared_allocator());
    a1 = grid.get_or_allocate(0, 0).value();
    a2 = grid.get_or_allocate(1, 0).value();
    a3 = grid.get_or_allocate(2, 0).value();
    b4 = grid.get_or_allocate(3, 1).value();
    const std::string col_b = document::SmallHex::of(*grid.cols.col_id_at(kSheet, 1)).to_string();
    engine.grid_indexes().insert_or_assign(kSheet, std::move(grid));
    EXPECT_TRUE(engine.mirror().load_sheet_snapshot(snapshot(
        kSheet, "S", {cell(a1, 0, 0, num(-5)), cell(a2, 1, 0, num(-5)), cell(a3, 2, 0, text("M")), cell(b4, 3, 1)},
        10, 5)));

    document::CellFormat money;
    money.number_format = kRedNegative;
    for (CellId id : {a1, a2}) document::write_cell_properties(engine.doc(), kSheet, id.to_hex(), {money});
    const document::WorkbookDoc& d = engine.doc();
    auto txn = d.doc->write();
    document::CellFormat bold;
    bold.bold = true;
    document::insert_entries_map(txn, *document::get_sheet_submap(txn, d.sheets, kSheet, document::key::kColFormats),
                                 col_b, document::cell_format_to_doc_entries(bold));
    document::get_sheet_submap(txn, d.sheets, kSheet, document::key::kMerges)
        ->insert(txn, "m", InValue::text(R"({"topLeftId":"x","bottomRightId":"y","ord":0,"sr":2,"sc":0,"er":2,"ec":1})"));
    const std::string ref = a1.to_hex();
    const InEntry comment[] = {{document::key::kCommentCellRef, InValue::text(ref)}};
    document::get_sheet_submap(txn, d.sheets, kSheet, document::key::kComments)->insert(txn, "c1", InValue::map(comment));
    document::get_sheet_submap(txn, d.sheets, kSheet, document::key::kSparklines)->insert(txn, "idx:0,0", InValue::text("sp"));
    const InEntry link[] = {{document::key::kHyperlink, InValue::text("https://example.com")}};
    document::get_sheet_cells_map(txn, d.sheets, kSheet.to_hex())->insert(txn, b4.to_hex(), InValue::map(link));
  }

  void green_font_below_zero_in_a2() {
    document::cf_rule::CellValue rule;
    rule.op = document::CFOperator::LessThan;
    rule.value1 = json::Value(0);
    rule.style.font_color = "#00FF00";
    document::ConditionalFormat f;
    f.id = "cf";
    f.sheet_id = kSheet.to_hex();
    f.ranges = {{1, 0, 1, 0}};
    f.rules = {rule};
    const document::WorkbookDoc& d = engine.doc();
    {
      auto txn = d.doc->write();
      collab::MapRef sheet = d.sheets.get(txn, kSheet.to_hex())->as_map();
      document::write_conditional_format(txn, document::doc_get_or_create_map(txn, sheet, document::key::kConditionalFormat), f);
    }
    evaluate_sheet_conditional_formats(engine, engine.mirror(), kSheet);
  }

  std::vector<ViewportCellEntry> gather(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2,
                                        bool show_formulas = false) {
    return gather_viewport_cells(engine, engine.mirror(), formats::LocaleInfo::en_us(), &engine.cf_results(), kSheet,
                                 r1, r2, c1, c2, show_formulas, {});
  }
};

TEST(ViewportCells, NumberFormatColourAndConditionalFont) {
  Fixture fx;
  fx.green_font_below_zero_in_a2();
  const auto cells = fx.gather(0, 2, 0, 1);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].display_text, "($5)");
  EXPECT_EQ(cells[0].format.font_color, "#FF0000") << "the section colour";
  EXPECT_EQ(cells[1].display_text, "($5)");
  EXPECT_EQ(cells[1].format.font_color, "#00ff00") << "the conditional format's font colour wins";
  EXPECT_EQ(std::bit_cast<double>(cells[0].value_bits), -5);
  EXPECT_EQ(cells[0].flags, 1 | wire::cell_flag::kFormula | wire::cell_flag::kComment | wire::cell_flag::kSparkline);
}

TEST(ViewportCells, MergedAreasAndEmptyPositions) {
  Fixture fx;
  const auto cells = fx.gather(2, 4, 0, 3);
  ASSERT_EQ(cells.size(), 6u);
  const ViewportCellEntry& corner = cells[0];
  const ViewportCellEntry& inside = cells[1];
  EXPECT_EQ(corner.display_text, "M");
  EXPECT_EQ(inside.display_text, "M") << "the corner's value";
  EXPECT_EQ(inside.flags, 2 | wire::cell_flag::kProjected);
  EXPECT_EQ(inside.format.bold, true) << "its own column's format";
  EXPECT_NE(corner.format.bold, true);
  const ViewportCellEntry& nothing = cells[2];  // (2, 2)
  EXPECT_EQ(nothing.display_text, std::nullopt);
  EXPECT_EQ(nothing.flags, 0);
  EXPECT_EQ(nothing.value_bits, wire::kNoNumberBits);
  EXPECT_EQ(cells[4].flags & wire::cell_flag::kHyperlink, wire::cell_flag::kHyperlink) << "(3, 1)";
  EXPECT_TRUE(fx.gather(4, 4, 0, 3).empty()) << "no rows";
}

TEST(ViewportCells, RangeFormatsBetweenAxisAndCellFormats) {
  Fixture fx;
  {
    // Rows 0-1, columns 0-1: not bold (under column B's bold), a font
    // family, and a number format that A1's own format hides.
    document::CellFormat range;
    range.bold = false;
    range.font_family = "Mono";
    range.number_format = "0.00";
    std::vector<document::DocEntry> entries = document::cell_format_to_doc_entries(range);
    const document::WorkbookDoc& d = fx.engine.doc();
    auto txn = d.doc->write();
    const auto map = *document::get_sheet_submap(txn, d.sheets, kSheet, document::key::kRangeFormats);
    collab::MapRef entry = document::insert_entries_map(txn, map, "f1", entries);
    for (const char* k : {"_sr", "_sc"}) entry.insert(txn, k, InValue::number(0));
    for (const char* k : {"_er", "_ec"}) entry.insert(txn, k, InValue::number(1));
  }
  const auto cells = fx.gather(0, 4, 0, 2);
  ASSERT_EQ(cells.size(), 8u);
  struct Case {
    std::size_t at;
    std::optional<bool> bold;
    const char* family;
    const char* number_format;
  };
  const Case cases[] = {
      {0, std::nullopt, "Mono", kRedNegative},  // A1: the cell's own number format wins
      {1, false, "Mono", "0.00"},               // B1, no cell: the range over column B
      {3, false, "Mono", "0.00"},               // B2
      {7, true, "Calibri", nullptr},            // B4: outside the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const document::CellFormat& f = cells[c.at].format;
    EXPECT_EQ(f.bold == std::optional<bool>(true), c.bold == std::optional<bool>(true));
    EXPECT_EQ(f.font_family, c.family);
    EXPECT_EQ(f.number_format, c.number_format ? std::optional<std::string>(c.number_format) : std::nullopt);
  }
  EXPECT_EQ(cells[2].display_text, "($5)") << "A2 keeps its own number format";
}

TEST(ViewportCells, HyperlinkFormula) {
  Fixture fx;
  {
    const document::WorkbookDoc& d = fx.engine.doc();
    auto txn = d.doc->write();
    const InEntry f[] = {{document::key::kFormula, InValue::text(" =HYPERLINK(\"https://a.test\", \"a\")")}};
    document::get_sheet_cells_map(txn, d.sheets, kSheet.to_hex())->insert(txn, fx.a3.to_hex(), InValue::map(f));
  }
  EXPECT_EQ(cell_hyperlink_at(fx.engine, kSheet, 2, 0), "https://a.test");
  EXPECT_EQ(cell_hyperlink_at(fx.engine, kSheet, 3, 1), "https://example.com");
  EXPECT_EQ(cell_hyperlink_at(fx.engine, kSheet, 0, 0), std::nullopt);
}

}  // namespace
}  // namespace vek::engine
