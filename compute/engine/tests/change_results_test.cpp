// The change record of an edit completed: display texts under each cell's
// number format, refreshed conditional formats, schema and data-validation
// annotations, the pending copy; and the viewport delta batch made from it.
#include <gtest/gtest.h>

#include "mirror/mirror_fixtures.hpp"
#include "vek/document/cell_properties.hpp"
#include "vek/document/cf_store.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/document/snapshot_build.hpp"
#include "vek/engine/change_results.hpp"
#include "vek/engine/viewport_deltas.hpp"
#include "vek/engine/viewport_range.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;
using collab::InEntry;
using collab::InValue;

const SheetId kSheet{0, 0x5E};

struct Fixture {
  StorageEngine engine{document::new_workbook_doc(41), std::make_shared<types::CellIdAllocator>(41)};
  CellId a1, a2, a3, b1;
  std::uint64_t next_range = 1;

  Fixture() {
    document::WorkbookSnapshot wb;
    wb.sheets.push_back(snapshot(kSheet, "S", {}, 10, 5));
    EXPECT_TRUE(document::build_doc_from_snapshot(engine.doc(), wb));
    types::GridIndex grid = types::GridIndex::create(kSheet, 10, 5, engine.shared_allocator());
    a1 = grid.get_or_allocate(0, 0).value();
    a2 = grid.get_or_allocate(1, 0).value();
    a3 = grid.get_or_allocate(2, 0).value();
    b1 = grid.get_or_allocate(0, 1).value();
    engine.grid_indexes().insert_or_assign(kSheet, std::move(grid));
    EXPECT_TRUE(engine.mirror().load_sheet_snapshot(snapshot(
        kSheet, "S", {cell(a1, 0, 0, num(1)), cell(a2, 1, 0, num(2)), cell(a3, 2, 0, num(3)), cell(b1, 0, 1, num(4))},
        10, 5)));
    set_number_format(a1, "#,##0.00");
    set_number_format(a2, "0%");
  }

  void set_number_format(CellId cell, std::string code) {
    document::CellFormat f;
    f.number_format = std::move(code);
    document::write_cell_properties(engine.doc(), kSheet, cell.to_hex(), {f});
  }

  // A stored rule and its validation range bound to it.
  void add_validation(std::string_view id, std::string_view spec_json) {
    const document::WorkbookDoc& d = engine.doc();
    auto txn = d.doc->write();
    const auto map = [&](std::string_view key) { return *document::get_sheet_submap(txn, d.sheets, kSheet, key); };
    map(document::key::kValidationRules)
        .insert(txn, id, InValue::text(R"({"version":1,"priority":null,"spec":)" + std::string(spec_json) + "}"));
    document::RangeMetadata range;
    range.range_id = document::RangeId(0, next_range++);
    range.kind = document::RangeKind::Validation;
    range.anchor = document::range_anchor::Strict{};
    document::write_range_metadata(txn, map(document::key::kRanges), map(document::key::kRangePayloads), range, {});
    const std::string binding = R"({"ruleRef":")" + std::string(id) + "\"}";
    map(document::key::kRangeBindings)
        .insert(txn, document::SmallHex::of(range.range_id),
                InValue::bytes(std::span(reinterpret_cast<const std::uint8_t*>(binding.data()), binding.size())));
  }

  void add_cf_rule_over_five() {
    document::cf_rule::CellValue rule;
    rule.op = document::CFOperator::GreaterThan;
    rule.value1 = json::Value(5);
    rule.style.background_color = "#FFFF00";
    add_cf_rule(rule);
  }

  // A2:A3 get bars; A1 none.
  void add_data_bars() {
    document::cf_rule::DataBar rule;
    rule.data_bar.min_point.value = document::cf_value_ref::Min{};
    rule.data_bar.max_point.value = document::cf_value_ref::Max{};
    rule.data_bar.positive_color = "#638EC6";
    add_cf_rule(rule, {{1, 0, 2, 0}});
  }

  void add_cf_rule(document::CFRule rule, std::vector<document::SheetRangeRaw> ranges = {{0, 0, 2, 0}}) {
    document::ConditionalFormat f;
    f.id = "cf";
    f.sheet_id = kSheet.to_hex();
    f.ranges = std::move(ranges);
    f.rules = {std::move(rule)};
    const document::WorkbookDoc& d = engine.doc();
    {
      auto txn = d.doc->write();
      collab::MapRef sheet = d.sheets.get(txn, kSheet.to_hex())->as_map();
      document::write_conditional_format(
          txn, document::doc_get_or_create_map(txn, sheet, document::key::kConditionalFormat), f);
    }
    evaluate_sheet_conditional_formats(engine, engine.mirror(), kSheet);
  }

  ChangedCell change(CellId id, std::uint32_t row, std::uint32_t col, double value) {
    ChangedCell c;
    c.cellId = id.to_hex();
    c.sheetId = kSheet.to_hex();
    c.position = GridPosition{row, col};
    c.value = num(value);
    return c;
  }
};

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

TEST(ChangeResults, DisplayTextsUnderEachCellsNumberFormat) {
  Fixture fx;
  const struct {
    const char* what;
    CellId cell;
    std::uint32_t row, col;
    double value;
    std::string expected;
  } cases[] = {
      {"#,##0.00", fx.a1, 0, 0, 1234.5, "1,234.50"},
      {"0%", fx.a2, 1, 0, 0.25, "25%"},
      {"no format: General", fx.b1, 0, 1, 0.5, "0.5"},
      {"an empty position", CellId(9, 9), 7, 3, 12, "12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_cell_for_display(fx.engine, num(c.value), kSheet, c.row, c.col), c.expected) << c.what;
    RecalcResult record;
    record.changedCells.push_back(fx.change(c.cell, c.row, c.col, c.value));
    build_change_result(fx.engine, record);
    EXPECT_EQ(record.changedCells[0].displayText, c.expected) << c.what;
  }
  RecalcResult record;
  ChangedCell upper_case = fx.change(fx.a1, 0, 0, 2);
  upper_case.sheetId = upper(upper_case.sheetId);
  ChangedCell unpositioned = fx.change(fx.a2, 1, 0, 2);
  unpositioned.position.reset();
  unpositioned.displayText = "kept";
  ChangedCell bad_sheet = fx.change(fx.a3, 2, 0, 2);
  bad_sheet.sheetId = "zz";
  record.changedCells = {upper_case, unpositioned, bad_sheet};
  build_change_result(fx.engine, record);
  EXPECT_EQ(record.changedCells[0].displayText, "2.00") << "ids read in either case";
  EXPECT_EQ(record.changedCells[1].displayText, "kept") << "no position";
  EXPECT_EQ(record.changedCells[2].displayText, std::nullopt) << "no readable sheet id";
}

TEST(ChangeResults, JsonInKeyOrderWithAnnotations) {
  Fixture fx;
  fx.add_validation("v1", R"({"ranges":["A1:A3"],"rule":{"type":"wholeNumber","operator":"between","formula1":"1",)"
                          R"("formula2":"10"},"errorStyle":"stop","showError":true,"showPrompt":false,"allowBlank":true})");
  RecalcResult record;
  record.changedCells = {fx.change(fx.a1, 0, 0, 50), fx.change(fx.a2, 1, 0, 0.05), fx.change(fx.b1, 0, 1, 7)};
  record.changedCells[0].oldValue = num(1);
  ProjectionChange p;
  p.sourceCellId = fx.a3.to_hex();
  p.sheetId = kSheet.to_hex();
  p.isCse = true;
  p.projectionCells.push_back({fx.b1.to_hex(), 0, 1, num(7)});
  record.projectionChanges.push_back(p);
  build_change_result(fx.engine, record);
  const std::string a1 = fx.a1.to_hex(), a2 = fx.a2.to_hex(), b1 = fx.b1.to_hex(), a3 = fx.a3.to_hex(),
                    s = kSheet.to_hex();
  const std::string expected_head =
      R"({"changedCells":[{"cellId":")" + a1 + R"(","sheetId":")" + s +
      R"(","position":{"row":0,"col":0},"value":50.0,"displayText":"50.00","extraFlags":0,"oldValue":1.0},)"
      R"({"cellId":")" + a2 + R"(","sheetId":")" + s +
      R"(","position":{"row":1,"col":0},"value":0.05,"displayText":"5%","extraFlags":0},)"
      R"({"cellId":")" + b1 + R"(","sheetId":")" + s +
      R"(","position":{"row":0,"col":1},"value":7.0,"displayText":"7","extraFlags":0}],)"
      R"("projectionChanges":[{"sourceCellId":")" + a3 + R"(","sheetId":")" + s +
      R"(","isCse":true,"projectionCells":[{"cellId":")" + b1 + R"(","row":0,"col":1,"value":7.0}]}],)"
      R"("errors":[],"validationAnnotations":[{"cellId":")" + a1 + R"(","sheetId":")" + s +
      R"(","row":0,"column":0,"errors":[{"code":"TYPE_MISMATCH","message":"Validation failed","severity":"error"}],)"
      R"("expectedType":"any","actualType":"any"},{"cellId":")" + a2 + R"(","sheetId":")" + s +
      R"(","row":1,"column":0,"errors":[{"code":"TYPE_MISMATCH","message":"Validation failed","severity":"error"}],)"
      R"("expectedType":"any","actualType":"any"}],"metrics":{"cellsEvaluated":0,)";
  const std::string json = to_json(record);
  EXPECT_EQ(json.substr(0, expected_head.size()), expected_head);
  EXPECT_EQ(json.find("oldValues"), std::string::npos);
}

TEST(ChangeResults, DataValidationAnnotations) {
  const std::string rule_tail = R"("errorStyle":"stop","showError":true,"showPrompt":false,"allowBlank":false)";
  const std::string whole_1_10 =
      R"({"ranges":["A1:A3"],"rule":{"type":"wholeNumber","operator":"between","formula1":"1","formula2":"10"},)";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rules;  // id, spec
    double value;
    std::optional<std::string> message;  // none: no annotation; "": passes
  };
  const Case cases[] = {
      {"passes", {{"a", whole_1_10 + rule_tail + "}"}}, 5, ""},
      {"fails without messages", {{"a", whole_1_10 + rule_tail + "}"}}, 5.5, "Validation failed"},
      {"the alert's message", {{"a", whole_1_10 + rule_tail + R"(,"errorMessage":"1 to 10 only"})"}}, 11, "1 to 10 only"},
      {"the first rule decides",
       {{"a", whole_1_10 + rule_tail + "}"},
        {"b", R"({"ranges":["A2"],"rule":{"type":"decimal","operator":"lessThan","formula1":"0"},)" + rule_tail + "}"}},
       5,
       ""},
      {"operands are formulas moved to the cell",
       {{"a", R"({"ranges":["A1:A3"],"rule":{"type":"custom","formula1":"=A1<B1"},)" + rule_tail + "}"}},
       5,
       "Validation failed"},
      {"a list", {{"a", R"({"ranges":["A2"],"rule":{"type":"list","formula1":"3, 5,7","show_dropdown":true},)" + rule_tail + "}"}}, 5, ""},
      {"a text length", {{"a", R"({"ranges":["A2"],"rule":{"type":"textLength","operator":"lessThan","formula1":"1"},)" + rule_tail + "}"}}, 5, "Validation failed"},
      {"not covered", {{"a", R"({"ranges":["C1:C9"],"rule":{"type":"custom","formula1":"FALSE"},)" + rule_tail + "}"}}, 5, std::nullopt},
      {"a range that does not read skips the rule",
       {{"a", R"({"ranges":["A1:A3","??"],"rule":{"type":"custom","formula1":"FALSE"},)" + rule_tail + "}"}},
       5,
       std::nullopt},
  };
  for (const Case& c : cases) {
    Fixture fx;
    for (const auto& [id, spec] : c.rules) fx.add_validation(id, spec);
    fx.engine.mirror().store_computed_value(fx.a2, num(c.value));
    RecalcResult record;
    record.changedCells = {fx.change(fx.a2, 1, 0, c.value)};
    build_change_result(fx.engine, record);
    if (!c.message) {
      EXPECT_TRUE(record.validationAnnotations.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(record.validationAnnotations.size(), 1u) << c.what;
    const ValidationAnnotation& a = record.validationAnnotations[0];
    EXPECT_EQ(a.row, 1u) << c.what;
    if (c.message->empty()) {
      EXPECT_TRUE(a.errors.empty()) << c.what;
    } else {
      ASSERT_EQ(a.errors.size(), 1u) << c.what;
      EXPECT_EQ(a.errors[0].message, *c.message) << c.what;
    }
  }
}

TEST(ChangeResults, SchemaAnnotationsWinAndRecheckFormulaColumns) {
  Fixture fx;
  fx.add_validation("a", R"({"ranges":["A1:A3"],"rule":{"type":"custom","formula1":"FALSE"},"errorStyle":"stop",)"
                         R"("showError":true,"showPrompt":false,"allowBlank":false})");
  ColumnSchema schema;
  schema.type = "number";
  schema.constraints = SchemaConstraints{"=A1>1"};
  fx.engine.ensure_column_schemas().set(kSheet, 0, schema);
  RecalcResult record;
  record.changedCells = {fx.change(fx.a1, 0, 0, 1), fx.change(fx.b1, 0, 1, 4)};
  build_change_result(fx.engine, record);
  // A1 by its schema (no data-validation annotation), then A2 and A3 again
  // for the formula constraint: the whole column.
  ASSERT_EQ(record.validationAnnotations.size(), 3u);
  const ValidationAnnotation& a1 = record.validationAnnotations[0];
  EXPECT_EQ(a1.cellId, fx.a1.to_hex());
  EXPECT_EQ(a1.expectedType, "number");
  EXPECT_EQ(a1.actualType, "number");
  ASSERT_EQ(a1.errors.size(), 1u);
  EXPECT_EQ(a1.errors[0].message, "Formula constraint failed: =A1>1");
  EXPECT_EQ(a1.errors[0].code, ValidationErrorCode::Formula);
  std::vector<std::string> others = {record.validationAnnotations[1].cellId, record.validationAnnotations[2].cellId};
  std::sort(others.begin(), others.end());
  std::vector<std::string> expected = {fx.a2.to_hex(), fx.a3.to_hex()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(others, expected);

  ColumnSchemaMap broken;
  broken.set(kSheet, 1, ColumnSchema{"number", SchemaConstraints{"=SUM("}});
  const CellId b1[] = {fx.b1};
  const auto annotations = annotate_schema_violations(fx.engine.mirror(), b1, broken);
  ASSERT_EQ(annotations.size(), 1u);
  ASSERT_EQ(annotations[0].errors.size(), 1u);
  EXPECT_EQ(annotations[0].errors[0].message, "Formula constraint could not be evaluated: =SUM(");
  EXPECT_EQ(annotations[0].errors[0].severity, ValidationSeverity::Warning);

  RecalcResult empty;
  build_change_result(fx.engine, empty);
  EXPECT_TRUE(empty.validationAnnotations.empty()) << "schemas present: the list is replaced";
}

TEST(ChangeResults, PendingCopyAndDirtyFlag) {
  Fixture fx;
  EXPECT_FALSE(fx.engine.recalc_dirty());
  EXPECT_EQ(fx.engine.pending_changes(), nullptr);
  RecalcResult first;
  first.changedCells = {fx.change(fx.a1, 0, 0, 3)};
  build_change_result(fx.engine, first);
  EXPECT_TRUE(fx.engine.recalc_dirty());
  RecalcResult second;
  build_change_result(fx.engine, second);
  ASSERT_NE(fx.engine.pending_changes(), nullptr);
  EXPECT_TRUE(fx.engine.pending_changes()->changedCells.empty()) << "only the second copy stays";
  EXPECT_EQ(build_viewport_change_result(fx.engine), (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(fx.engine.pending_changes(), nullptr);
  EXPECT_EQ(build_viewport_change_result(fx.engine), (std::vector<std::uint8_t>{0, 0})) << "nothing pending";
}

TEST(ChangeResults, ConditionalFormatChangesBesideTheEdit) {
  Fixture fx;
  EXPECT_TRUE(gather_cf_changed_cells(fx.engine, RecalcResult{}).empty()) << "no cached outcome";
  fx.add_cf_rule_over_five();
  // A1 is edited; A2 changes as its dependent would, outside the record.
  fx.engine.mirror().store_computed_value(fx.a1, num(9));
  fx.engine.mirror().store_computed_value(fx.a2, num(8));
  RecalcResult record;
  record.changedCells = {fx.change(fx.a1, 0, 0, 9)};
  const CfChangedCells changed = gather_cf_changed_cells(fx.engine, record);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed.at(kSheet), (std::vector<GridPosition>{{1, 0}}));
  EXPECT_NE(fx.engine.cf_results().at(kSheet, 0, 0), nullptr) << "the cache was refreshed";
  EXPECT_TRUE(gather_cf_changed_cells(fx.engine, record).empty()) << "nothing changed since";
}

// A delta batch read back: each entry's key, changed-record count and
// header flags.
struct BatchEntry {
  std::string key;
  std::uint32_t records = 0;
  std::uint8_t flags = 0;
  friend bool operator==(const BatchEntry&, const BatchEntry&) = default;
};

std::vector<BatchEntry> read_batch(const std::vector<std::uint8_t>& b) {
  std::vector<BatchEntry> out;
  EXPECT_GE(b.size(), 2u);
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8)); };
  const auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  const std::uint32_t count = u16(0);
  std::size_t at = 2;
  for (std::uint32_t i = 0; i < count; ++i) {
    BatchEntry e;
    const std::size_t key_len = b[at++];
    e.key.assign(reinterpret_cast<const char*>(&b[at]), key_len);
    at += key_len;
    const std::uint32_t len = u32(at);
    at += 4;
    e.records = u32(at);
    e.flags = b[at + 10];
    at += len;
    out.push_back(std::move(e));
  }
  EXPECT_EQ(at, b.size());
  return out;
}

const SheetId kOther{0, 0x6E};

void add_viewport(StorageEngine& engine, std::string_view key, SheetId sheet, std::uint32_t r1, std::uint32_t c1,
                  std::uint32_t r2, std::uint32_t c2) {
  engine.viewports().entry(key) = RegisteredViewport{sheet, r1, c1, r2, c2, 0};
}

std::vector<BatchEntry> sorted(std::vector<BatchEntry> v) {
  std::sort(v.begin(), v.end(), [](const BatchEntry& a, const BatchEntry& b) { return a.key < b.key; });
  return v;
}

TEST(ViewportDeltas, OneEntryPerViewportOfTheChangedSheet) {
  constexpr std::uint8_t kPalette = wire::change_flag::kPalette;
  Fixture fx;
  const auto answer = [&](std::vector<ChangedCell> cells) {
    RecalcResult record;
    record.changedCells = std::move(cells);
    build_change_result(fx.engine, record);
    return read_batch(build_viewport_change_result(fx.engine));
  };
  {
    Fixture bare;
    RecalcResult record;
    record.changedCells = {bare.change(bare.a1, 0, 0, 5)};
    build_change_result(bare.engine, record);
    EXPECT_EQ(build_viewport_change_result(bare.engine), (std::vector<std::uint8_t>{0, 0})) << "no viewports";
  }
  add_viewport(fx.engine, "top", kSheet, 0, 0, 5, 5);
  add_viewport(fx.engine, "far", kSheet, 100, 0, 130, 5);
  add_viewport(fx.engine, "elsewhere", kOther, 0, 0, 5, 5);
  add_viewport(fx.engine, std::string(256, 'k'), kSheet, 0, 0, 5, 5);
  EXPECT_EQ(sorted(answer({fx.change(fx.a1, 0, 0, 5)})),
            (std::vector<BatchEntry>{{"far", 0, kPalette}, {"top", 1, kPalette}}))
      << "the viewport the change misses too; a first style is new; a key the batch cannot carry is left out";
  EXPECT_EQ(sorted(answer({fx.change(fx.a1, 0, 0, 6)})), (std::vector<BatchEntry>{{"far", 0, 0}, {"top", 1, 0}}))
      << "the same style again: no palette entries";
  EXPECT_EQ(sorted(answer({fx.change(fx.a3, 2, 0, 6)})),
            (std::vector<BatchEntry>{{"far", 0, kPalette}, {"top", 1, kPalette}}))
      << "A3 has a style of its own (General)";

  ChangedCell elsewhere = fx.change(CellId(7, 7), 1, 1, 3);
  elsewhere.sheetId = kOther.to_hex();
  RecalcResult two;
  two.changedCells = {elsewhere, fx.change(fx.a1, 0, 0, 7)};
  build_change_result(fx.engine, two);
  const auto entries = read_batch(build_viewport_change_result(fx.engine));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "elsewhere") << "sheets in order of first appearance";
  EXPECT_EQ(entries[0].flags, kPalette) << "the other sheet's palette is its own";
}

TEST(ViewportDeltas, MarkerBitsAndPaletteIndexes) {
  Fixture fx;
  {
    const document::WorkbookDoc& d = fx.engine.doc();
    auto txn = d.doc->write();
    const std::string ref = fx.a1.to_hex();
    const InEntry comment[] = {{document::key::kCommentCellRef, InValue::text(ref)}};
    document::get_sheet_submap(txn, d.sheets, kSheet, document::key::kComments)->insert(txn, "c1", InValue::map(comment));
    document::get_sheet_submap(txn, d.sheets, kSheet, document::key::kSparklines)->insert(txn, "idx:0,0", InValue::text("sp"));
    const InEntry link[] = {{document::key::kHyperlink, InValue::text("https://example.com")}};
    document::get_sheet_cells_map(txn, d.sheets, kSheet.to_hex())->insert(txn, fx.b1.to_hex(), InValue::map(link));
  }
  add_viewport(fx.engine, "v", kSheet, 0, 0, 5, 5);
  RecalcResult record;
  record.changedCells = {fx.change(fx.a1, 0, 0, 1), fx.change(fx.b1, 0, 1, 2), fx.change(fx.a2, 1, 0, 3)};
  record.changedCells[2].formatIdx = 40;
  const auto entries = read_batch(build_sheet_viewport_deltas(fx.engine, record, kSheet));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].records, 3u);
  EXPECT_EQ(record.changedCells[0].extraFlags, 0x30) << "a comment and a sparkline";
  EXPECT_EQ(record.changedCells[1].extraFlags, 0x40) << "a hyperlink";
  EXPECT_EQ(record.changedCells[0].displayText, "1.00");
  EXPECT_EQ(record.changedCells[0].formatIdx, 0);
  EXPECT_EQ(record.changedCells[1].formatIdx, 1);
  EXPECT_EQ(record.changedCells[2].formatIdx, 40) << "not interned again";

  fx.engine.set_formula_text(fx.a1, "=1+1");
  std::vector<ChangedCell> again = {fx.change(fx.a1, 0, 0, 2)};
  mark_cell_flags(fx.engine, again);
  EXPECT_EQ(again[0].extraFlags, 0x38) << "with a formula";
}

TEST(ViewportDeltas, ConditionalFormatColoursAndCellsTheyChanged) {
  Fixture fx;
  EXPECT_EQ(cf_colour_overrides(fx.engine, kSheet), std::nullopt);
  fx.add_cf_rule_over_five();
  add_viewport(fx.engine, "v", kSheet, 0, 0, 5, 5);
  fx.engine.mirror().store_computed_value(fx.a1, num(9));
  fx.engine.mirror().store_computed_value(fx.a2, num(8));
  RecalcResult record;
  record.changedCells = {fx.change(fx.a1, 0, 0, 9)};
  build_change_result(fx.engine, record);
  const auto entries = read_batch(build_viewport_change_result(fx.engine));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].records, 2u) << "A2's outcome changed without an edit";
  const auto colours = cf_colour_overrides(fx.engine, kSheet);
  ASSERT_TRUE(colours.has_value());
  EXPECT_EQ(colours->size(), 2u);
  EXPECT_EQ(colours->at(GridPosition{0, 0}), 0xFFFF00FFu) << "fill in the low word, no font colour";
}

TEST(ViewportRange, RectangleRowsColumnsPaletteAndBars) {
  Fixture fx;
  fx.add_data_bars();
  {
    const document::WorkbookDoc& d = fx.engine.doc();
    auto txn = d.doc->write();
    document::get_sheet_submap(txn, d.sheets, kSheet, document::key::kHiddenRows)->insert(txn, "1", InValue::boolean(true));
  }
  const ViewportRangeData data = build_viewport_range_data(fx.engine, kSheet, 0, 0, 3, 2, 0, false);
  ASSERT_EQ(data.cells.size(), 6u);
  EXPECT_EQ(data.row_count, 3u);
  EXPECT_EQ(data.col_count, 2u);
  EXPECT_EQ(data.cells[0].text, "1.00");
  EXPECT_EQ(data.cells[0].data_bar, std::nullopt) << "no bar: as collected";
  ASSERT_TRUE(data.cells[2].data_bar.has_value()) << "A2";
  EXPECT_EQ(data.cells[4].data_bar->fill, 90) << "A3, the largest: the default longest bar";
  EXPECT_EQ(data.rows, (std::vector<wire::ViewportAxisEntry>{{0, 20, false}, {1, 0, true}, {2, 20, false}}))
      << "a hidden row has size 0; no layout index: 20";
  EXPECT_EQ(data.columns, (std::vector<wire::ViewportAxisEntry>{{0, 72, false}, {1, 72, false}}));
  EXPECT_FALSE(data.palette.empty());
  const auto sent = static_cast<std::uint16_t>(data.palette.size());
  const ViewportRangeData again = build_viewport_range_data(fx.engine, kSheet, 0, 0, 3, 2, sent, false);
  EXPECT_TRUE(again.palette.empty()) << "the reader has every entry";
  EXPECT_EQ(again.cells[1].palette_index, data.cells[1].palette_index);

  const ViewportRangeData no_rows = build_viewport_range_data(fx.engine, kSheet, 4, 0, 4, 3, 0, false);
  EXPECT_TRUE(no_rows.cells.empty());
  EXPECT_TRUE(no_rows.rows.empty());
  EXPECT_EQ(no_rows.columns.size(), 3u);
  const ViewportRangeData huge = build_viewport_range_data(fx.engine, kSheet, 0, 0, 1'048'576, 16'384, 0, false);
  EXPECT_LE(std::uint64_t{huge.row_count} * huge.col_count, kMaxRenderedPositions) << "a host's rectangle is cut";
  EXPECT_FALSE(encode_viewport_binary(fx.engine, kSheet, 0, 0, 3, 2, 0, false).empty());
}

TEST(ViewportRange, RenderEveryViewportOfASheet) {
  Fixture fx;
  EXPECT_EQ(render_sheet_viewports(fx.engine, kSheet), (std::vector<std::uint8_t>{0, 0}));
  add_viewport(fx.engine, "a", kSheet, 0, 0, 2, 2);
  add_viewport(fx.engine, "b", kSheet, 5, 0, 5, 2);
  add_viewport(fx.engine, "other", kOther, 0, 0, 2, 2);
  const std::vector<std::uint8_t> batch = render_sheet_viewports(fx.engine, kSheet);
  ASSERT_GE(batch.size(), 2u);
  EXPECT_EQ(batch[0] | (batch[1] << 8), 2) << "one entry per viewport of the sheet";
}

}  // namespace
}  // namespace vek::engine
