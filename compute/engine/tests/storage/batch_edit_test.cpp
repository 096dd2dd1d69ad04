#include "vek/engine/batch_edit.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "../mirror/mirror_fixtures.hpp"
#include "vek/collab/testing/render.hpp"
#include "vek/document/cell_properties.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/snapshot_build.hpp"
#include "vek/engine/cell_identity.hpp"
#include "vek/engine/formula_registration.hpp"
#include "vek/engine/recalc_passes.hpp"

namespace vek::engine {
namespace {

using document::SmallHex;
namespace key = document::key;

CellValue num(double x) { return CellValue::number(x); }
CellValue text(std::string_view t) { return CellValue::from_text(t); }

// One sheet in the document, the grid index and the mirror, its axes the
// same ids in all three.
struct DocBook {
  StorageEngine engine{document::new_workbook_doc(41), std::make_shared<types::CellIdAllocator>(41)};
  SheetId sheet{0, 0x51};

  explicit DocBook(std::uint32_t rows = 10, std::uint32_t cols = 5) {
    document::WorkbookSnapshot wb;
    wb.sheets.push_back(mirror_testing::snapshot(sheet, "S", {}, rows, cols));
    EXPECT_TRUE(document::build_doc_from_snapshot(engine.doc(), wb));
    types::GridIndex grid = types::GridIndex::create(sheet, rows, cols, engine.shared_allocator());
    {
      auto txn = engine.doc().doc->write();
      EXPECT_TRUE(document::write_axis_identity(&grid, engine.doc().sheets, txn, sheet));
    }
    EXPECT_TRUE(engine.mirror().load_sheet_snapshot(mirror_testing::snapshot(sheet, "S", {}, rows, cols)));
    engine.mirror().set_axis_ids(sheet, grid.row_ids(), grid.col_ids());
    engine.grid_indexes().insert_or_assign(sheet, std::move(grid));
    engine.set_sheet_ids({sheet});
  }

  types::GridIndex& grid() { return engine.grid_indexes().at(sheet); }
  // The id standing at the position, else a fresh one (the grid and its
  // axes are left to the batch).
  CellId id_at(std::uint32_t row, std::uint32_t col) {
    if (std::optional<CellId> there = grid().cell_at(row, col)) return *there;
    return engine.allocator().allocate();
  }
  // A cell the grid index and the mirror both know.
  CellId placed(std::uint32_t row, std::uint32_t col) {
    const CellId id = *grid().get_or_allocate(row, col);
    engine.mirror().write_cell(sheet, id, row, col, MirrorCell());
    return id;
  }
  CellEditRecord edit(std::uint32_t row, std::uint32_t col, EntryInput input) {
    return CellEditRecord{sheet, id_at(row, col), row, col, std::move(input)};
  }
  void text_format_at(std::uint32_t row, std::uint32_t col) {
    document::CellProperties p;
    p.format = document::CellFormat{};
    p.format->number_format = "@";
    document::write_cell_properties(engine.doc(), sheet, placed(row, col).to_hex(), p);
  }
  CellValue value_at(std::uint32_t row, std::uint32_t col) const {
    const CellValue* v = engine.mirror().get_value_at(sheet, row, col);
    return v == nullptr ? CellValue() : *v;
  }
  // A text entry of the cell's map in the document.
  std::optional<std::string> cell_entry(CellId cell, std::string_view k) const {
    const auto& wb = engine.doc();
    auto txn = wb.doc->read();
    auto cells = document::get_sheet_submap(txn, wb.sheets, sheet, key::kCells);
    if (!cells) return std::nullopt;
    auto map = document::get_map(txn, *cells, cell.to_hex());
    if (!map) return std::nullopt;
    return document::doc_map_get_text(txn, *map, k);
  }
  bool has_cell_entry(CellId cell) const {
    const auto& wb = engine.doc();
    auto txn = wb.doc->read();
    auto cells = document::get_sheet_submap(txn, wb.sheets, sheet, key::kCells);
    return cells && cells->contains(txn, cell.to_hex());
  }
  void set_policy(bool convert_percent, bool convert_long_digits = true) {
    const auto& wb = engine.doc();
    auto txn = wb.doc->write();
    auto settings = document::get_map(txn, wb.workbook, key::kWorkbookSettings);
    if (!settings) {
      collab::MapRef workbook = wb.workbook;
      workbook.insert(txn, key::kWorkbookSettings, collab::InValue::map());
      settings = document::get_map(txn, wb.workbook, key::kWorkbookSettings);
    }
    const collab::InEntry policy[] = {{"convertPercentSuffix", collab::InValue::boolean(convert_percent)},
                                      {"convertLongDigitNumbers", collab::InValue::boolean(convert_long_digits)}};
    settings->insert(txn, key::kAutomaticConversionPolicy, collab::InValue::map(policy));
  }
};

TEST(BatchCellEdit, TypedInputs) {
  struct Case {
    const char* name;
    EntryInput input;
    bool text_format;
    bool percent_off;
    CellValue value;                     // in the mirror after the edit
    std::optional<std::string> formula;  // `f` in the document
    std::optional<std::string> category;
  };
  const std::vector<Case> cases = {
      {"spaces kept under @", entry_input::Parse{"  42  "}, true, false, text("  42  "), {}, {}},
      {"spaces read as a number in General", entry_input::Parse{"  42  "}, false, false, num(42), {}, {}},
      {"three spaces store the empty value", entry_input::Parse{"   "}, true, false, CellValue(), {}, {}},
      {"a formula", entry_input::Parse{"=A1+1"}, false, false, num(1), "A1+1", {}},
      {"the equals sign alone", entry_input::Parse{"="}, false, false, CellValue::error(CellErrorKind::Name), "", {}},
      {"an apostrophe keeps 007", entry_input::Parse{"'007"}, false, false, text("007"), {}, {}},
      {"an apostrophe alone", entry_input::Parse{"'"}, false, false, text(""), {}, {}},
      {"a literal formula text", entry_input::Literal{"=A1"}, false, false, text("=A1"), {}, {}},
      {"a formula typed into @", entry_input::Parse{"=A1"}, true, false, text("=A1"), {}, {}},
      {"50% with the percent switch off", entry_input::Parse{"50%"}, false, true, text("50%"), {}, "percentSuffix"},
      {"50% converted", entry_input::Parse{"50%"}, false, false, num(0.5), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocBook book;
    if (c.text_format) book.text_format_at(2, 1);
    if (c.percent_off) book.set_policy(false);
    const std::vector<CellEditRecord> edits{book.edit(2, 1, c.input)};
    auto result = apply_cell_edit_batch(book.engine, edits, false);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(book.value_at(2, 1), c.value);
    EXPECT_EQ(book.cell_entry(edits[0].cell, key::kFormula), c.formula);
    ASSERT_EQ(result->mutation.policyPreservedParseOutcomes.size(), c.category ? 1u : 0u);
    EXPECT_EQ(result->mutation.policyPreservedParseSummary.has_value(), c.category.has_value());
    if (c.category) {
      EXPECT_EQ(types::name_of(result->mutation.policyPreservedParseOutcomes[0].category), *c.category);
      EXPECT_EQ(result->mutation.policyPreservedParseOutcomes[0].submittedText, "50%");
    }
  }
}

TEST(BatchCellEdit, PreservedInputReport) {
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    std::size_t entries;
    PreservedParseSummary summary;
    std::string first_text;
  };
  const std::string long_input = std::string(199, '5') + "%";
  const std::string exact_input = std::string(127, '5') + "%";
  const std::vector<Case> cases = {
      {"a long input is cut to 125 characters", {long_input}, 1, {1, 1, 0, 1, false}, std::string(125, '5') + "..."},
      {"128 bytes are reported whole", {exact_input}, 1, {1, 1, 0, 0, false}, exact_input},
      {"1,200 inputs give 1,000 entries", std::vector<std::string>(1200, "50%"), 1000, {1200, 1000, 200, 0, true},
       "50%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocBook book(1300, 2);
    book.set_policy(false);
    std::vector<CellEditRecord> edits;
    for (std::uint32_t i = 0; i < c.inputs.size(); ++i) edits.push_back(book.edit(i, 0, entry_input::Parse{c.inputs[i]}));
    auto result = apply_cell_edit_batch(book.engine, edits, false);
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_EQ(result->mutation.policyPreservedParseOutcomes.size(), c.entries);
    EXPECT_EQ(result->mutation.policyPreservedParseOutcomes[0].submittedText, c.first_text);
    ASSERT_TRUE(result->mutation.policyPreservedParseSummary.has_value());
    const PreservedParseSummary& s = *result->mutation.policyPreservedParseSummary;
    EXPECT_EQ(s.totalPreserved, c.summary.totalPreserved);
    EXPECT_EQ(s.emittedCount, c.summary.emittedCount);
    EXPECT_EQ(s.omittedCount, c.summary.omittedCount);
    EXPECT_EQ(s.submittedTextTruncatedCount, c.summary.submittedTextTruncatedCount);
    EXPECT_EQ(s.outcomeEntriesTruncated, c.summary.outcomeEntriesTruncated);
  }
}

TEST(BatchCellEdit, SubmittedTexts) {
  struct Case {
    std::string typed;
    std::string reported;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"short...", "short...", false},
      {std::string(128, 'x'), std::string(128, 'x'), false},
      {std::string(124, 'x') + "\xC3\xA9" + std::string(10, 'x'), std::string(124, 'x') + "...", true},
  };
  for (const Case& c : cases) {
    bool cut = false;
    EXPECT_EQ(submitted_text(c.typed, cut), c.reported);
    EXPECT_EQ(cut, c.cut);
  }
}

TEST(BatchCellEdit, OldValuesAndPlacement) {
  DocBook book;
  const CellId a1 = book.placed(0, 0);
  book.engine.mirror().write_cell(book.sheet, a1, 0, 0, MirrorCell(num(5)));
  // Row 20 lies beyond the sheet's 10 rows: the axis grows first.
  const std::vector<CellEditRecord> edits{book.edit(0, 0, entry_input::Value{num(7)}),
                                          book.edit(20, 1, entry_input::Parse{"8"})};
  auto result = apply_cell_edit_batch(book.engine, edits, false);
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_EQ(result->mutation.recalc.changedCells.size(), 2u);
  EXPECT_EQ(result->mutation.recalc.changedCells[0].oldValue, std::optional<CellValue>(num(5)));
  EXPECT_EQ(result->mutation.recalc.changedCells[1].oldValue, std::optional<CellValue>(CellValue()));
  EXPECT_GE(book.grid().rows.len(), 21u);
  EXPECT_EQ(book.value_at(20, 1), num(8));
  // The answer: display texts, and no viewport to update.
  EXPECT_EQ(result->mutation.recalc.changedCells[0].displayText, std::optional<std::string>("7"));
  EXPECT_EQ(result->viewportDeltas, (std::vector<std::uint8_t>{0, 0}));
  book.engine.viewports().entry("v") = RegisteredViewport{book.sheet, 0, 0, 5, 5, 0};
  auto seen = apply_cell_edit_batch(book.engine, std::vector<CellEditRecord>{book.edit(1, 1, entry_input::Parse{"2"})}, false);
  ASSERT_TRUE(seen.has_value());
  ASSERT_GE(seen->viewportDeltas.size(), 2u);
  EXPECT_EQ(seen->viewportDeltas[0] | (seen->viewportDeltas[1] << 8), 1);

  const auto& wb = book.engine.doc();
  auto txn = wb.doc->read();
  auto grid_map = document::get_nested_map(txn, wb.sheets, SmallHex::of(book.sheet), key::kGridIndex);
  ASSERT_TRUE(grid_map.has_value());
  auto rows = document::get_map(txn, wb.sheets, SmallHex::of(book.sheet))->get(txn, key::kRowOrder);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->as_array().length(txn), book.grid().rows.len());
  const std::string pos = SmallHex::of(*book.grid().rows.row_id_at(book.sheet, 20)).to_string() + ":" +
                          SmallHex::of(*book.grid().cols.col_id_at(book.sheet, 1)).to_string();
  EXPECT_EQ(document::doc_map_get_text(txn, *document::get_map(txn, *grid_map, key::kPosToId), pos),
            std::optional<std::string>(edits[1].cell.to_hex()));
  EXPECT_EQ(document::doc_map_get_text(txn, *document::get_map(txn, *grid_map, key::kIdToPos), edits[1].cell.to_hex()),
            std::optional<std::string>(pos));
}

TEST(BatchCellEdit, RefusedBatchesWriteNothing) {
  struct Case {
    const char* name;
    std::vector<CellEditRecord> (*edits)(DocBook&);
    std::string (*message)(const DocBook&);
  };
  const std::vector<Case> cases = {
      {"two ids at one position",
       [](DocBook& b) {
         return std::vector<CellEditRecord>{b.edit(1, 1, entry_input::Value{num(1)}),
                                            CellEditRecord{b.sheet, CellId{7, 7}, 1, 1, entry_input::Value{num(2)}}};
       },
       [](const DocBook&) {
         return std::string("Invalid input: Duplicate coordinate (1, 1) in batch write has conflicting CellIds");
       }},
      {"a row beyond the grid",
       [](DocBook& b) {
         return std::vector<CellEditRecord>{b.edit(1, 1, entry_input::Value{num(1)}),
                                            CellEditRecord{b.sheet, CellId{7, 7}, 1048576, 0, entry_input::Value{num(2)}}};
       },
       [](const DocBook& b) {
         return "Invalid input: Cell position sheet=" + b.sheet.to_hex() +
                " row=1048576 col=0 exceeds sheet bounds rows=1048576 cols=16384";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocBook book;
    const std::vector<CellEditRecord> edits = c.edits(book);
    auto result = apply_cell_edit_batch(book.engine, edits, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), c.message(book));
    EXPECT_FALSE(book.has_cell_entry(edits[0].cell));
    EXPECT_EQ(book.value_at(1, 1), CellValue());
  }
  // The same position twice with one id: the later write wins.
  DocBook book;
  const CellEditRecord first = book.edit(1, 1, entry_input::Value{num(1)});
  const std::vector<CellEditRecord> edits{first, CellEditRecord{book.sheet, first.cell, 1, 1, entry_input::Value{num(2)}}};
  ASSERT_TRUE(apply_cell_edit_batch(book.engine, edits, false).has_value());
  EXPECT_EQ(book.value_at(1, 1), num(2));
}

TEST(BatchCellEdit, PartialArrayRefusalLeavesEverything) {
  DocBook book;
  const CellId anchor = book.placed(0, 0);
  set_cell_formula(book.engine, anchor, book.sheet, "={1;2;3}", false);
  run_full_recalc(book.engine);
  ASSERT_EQ(book.value_at(2, 0), num(3));
  const std::vector<CellEditRecord> edits{book.edit(1, 0, entry_input::Value{num(9)})};
  auto result = apply_cell_edit_batch(book.engine, edits, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "You cannot change part of an array formula at (" + book.sheet.to_hex() +
                                            ", row 1, col 0); anchor at row 0, col 0");
  EXPECT_FALSE(book.has_cell_entry(edits[0].cell));
  EXPECT_EQ(book.value_at(1, 0), num(2));
  EXPECT_TRUE(book.engine.formulas().parsed_formulas.contains(anchor));
}

TEST(BatchCellEdit, WritesByPosition) {
  struct Case {
    const char* name;
    std::vector<PositionedInput> inputs;  // on the book's sheet
    bool creates_cell;                    // a new cell at (5, 2)
    CellValue at_5_2;
    std::optional<std::string> error;
  };
  const SheetId s{0, 0x51};
  const std::vector<Case> cases = {
      {"the later input wins",
       {{s, 5, 2, entry_input::Parse{"1"}}, {s, 5, 2, entry_input::Literal{"two"}}},
       true,
       text("two"),
       {}},
      {"a clear where no cell stands writes nothing", {{s, 5, 2, entry_input::Clear{}}}, false, CellValue(), {}},
      {"an existing cell keeps its id", {{s, 0, 0, entry_input::Parse{"x"}}}, false, CellValue(), {}},
      {"column 16,384",
       {{s, 5, 2, entry_input::Parse{"1"}}, {s, 0, 16384, entry_input::Parse{"1"}}},
       false,
       CellValue(),
       "Invalid input: Cell position sheet=" + s.to_hex() + " row=0 col=16384 exceeds sheet bounds rows=1048576 cols=16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocBook book;
    const CellId a1 = book.placed(0, 0);
    const std::size_t cells_before = book.grid().cell_count();
    auto result = set_cells_by_position(book.engine, c.inputs, false);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().to_string(), *c.error);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
    }
    EXPECT_EQ(book.grid().cell_count(), cells_before + (c.creates_cell ? 1 : 0));
    EXPECT_EQ(book.grid().cell_at(0, 0), std::optional<CellId>(a1));
    EXPECT_EQ(book.value_at(5, 2), c.at_5_2);
    if (c.creates_cell) {
      EXPECT_TRUE(book.has_cell_entry(*book.grid().cell_at(5, 2)));
    }
  }
}

TEST(BatchCellEdit, LiteralValueBatches) {
  DocBook book;
  const CellId a1 = book.placed(0, 0);
  book.engine.mirror().write_cell(book.sheet, a1, 0, 0, MirrorCell(num(10)));
  const CellId far = book.engine.allocator().allocate();
  const CellId formula = book.engine.allocator().allocate();
  std::vector<CellValueWrite> writes{{book.sheet, a1, num(3), 0, 0, std::nullopt},
                                     {book.sheet, far, text("beyond"), 40, 0, std::nullopt},
                                     {book.sheet, formula, num(99), 1, 0, "=A1*2"}};
  auto result = apply_literal_value_batch(book.engine, writes, true);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_GE(book.grid().rows.len(), 41u);
  EXPECT_EQ(book.value_at(40, 0), text("beyond"));
  EXPECT_EQ(book.value_at(1, 0), num(6));
  EXPECT_EQ(book.cell_entry(formula, key::kFormula), std::optional<std::string>("=A1*2"));
  ASSERT_FALSE(result->changedCells.empty());
  EXPECT_EQ(result->changedCells[0].cellId, a1.to_hex());
  EXPECT_EQ(result->changedCells[0].oldValue, std::optional<CellValue>(num(10)));

  // A write inside a guarded range leaves the document as it was.
  const CellId spill = book.placed(0, 3);
  set_cell_formula(book.engine, spill, book.sheet, "={1;2}", false);
  run_full_recalc(book.engine);
  const CellId inside = book.engine.allocator().allocate();
  const std::vector<CellValueWrite> refused{{book.sheet, inside, num(1), 1, 3, std::nullopt}};
  auto guarded = apply_literal_value_batch(book.engine, refused, true);
  ASSERT_FALSE(guarded.has_value());
  EXPECT_EQ(guarded.error().to_string(), "You cannot change part of an array formula at (" + book.sheet.to_hex() +
                                             ", row 1, col 3); anchor at row 0, col 3");
  EXPECT_FALSE(book.has_cell_entry(inside));
}

TEST(CellIdentity, GetOrCreateAndMove) {
  DocBook book;
  const std::size_t updates_before = [&] {
    return book.engine.doc().doc->read().encode_state().size();
  }();
  // The id comes back as the result's `data` text, with the empty batch.
  const auto id_of = [](const std::expected<EditAnswer, ComputeError>& answer) {
    EXPECT_EQ(answer->viewportDeltas, (std::vector<std::uint8_t>{0, 0}));
    const json::Value* data = answer->mutation.data ? &*answer->mutation.data : nullptr;
    if (data == nullptr || !data->is_string()) return std::optional<CellId>();
    const std::optional<types::U128> raw = document::parse_hex_key(data->as_string());
    return raw ? std::optional<CellId>(CellId(*raw)) : std::nullopt;
  };
  auto first_answer = get_or_create_cell_id(book.engine, book.sheet, 3, 2);
  ASSERT_TRUE(first_answer.has_value());
  const std::optional<CellId> first = id_of(first_answer);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first_answer->mutation.data->as_string(), first->to_hex());
  EXPECT_TRUE(book.has_cell_entry(*first));
  EXPECT_EQ(book.cell_entry(*first, key::kValue), std::nullopt);  // null, not text
  const std::size_t after_first = book.engine.doc().doc->read().encode_state().size();
  EXPECT_GT(after_first, updates_before);
  auto second = get_or_create_cell_id(book.engine, book.sheet, 3, 2);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(id_of(second), first);
  EXPECT_EQ(book.engine.doc().doc->read().encode_state().size(), after_first);
  EXPECT_EQ(book.engine.mirror().cell_position(*first), std::nullopt);

  auto missing_sheet = get_or_create_cell_id(book.engine, SheetId{0, 9}, 0, 0);
  ASSERT_FALSE(missing_sheet.has_value());
  EXPECT_EQ(missing_sheet.error().to_string(),
            "Evaluation error: No GridIndex for sheet SheetId(00000000-0000-0000-0000-000000000009)");

  struct Case {
    const char* name;
    std::string hex;
    std::optional<std::string> error;
  };
  const std::string upper = [&] {
    std::string h = first->to_hex();
    for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return h;
  }();
  const std::vector<Case> cases = {
      {"upper case", upper, {}},
      {"a leading plus and zeros", "+0000" + first->to_hex(), {}},
      {"a minus", "-" + first->to_hex(), "Evaluation error: Invalid cell ID hex: -" + first->to_hex()},
      {"empty", "", "Evaluation error: Invalid cell ID hex: "},
      {"unknown", "2a", "Evaluation error: Cell CellId(00000000-0000-0000-0000-00000000002a) not found in GridIndex"},
  };
  std::uint32_t row = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto moved = update_cell_position(book.engine, book.sheet, c.hex, row, 1);
    if (c.error) {
      ASSERT_FALSE(moved.has_value());
      EXPECT_EQ(moved.error().to_string(), *c.error);
      continue;
    }
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(moved->viewportDeltas, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(to_json(moved->mutation), to_json(MutationResult{}));
    EXPECT_EQ(book.grid().cell_at(row, 1), std::optional<CellId>(*first));
    EXPECT_EQ(book.engine.mirror().cell_position(*first), std::optional<GridPosition>(GridPosition{row, 1}));
    ++row;
  }
  // Moving onto another cell's position leaves that cell without one.
  const CellId other = book.placed(0, 0);
  ASSERT_TRUE(update_cell_position(book.engine, book.sheet, first->to_hex(), 0, 0).has_value());
  EXPECT_EQ(book.grid().position_of(other), std::nullopt);
}

TEST(ApplyChanges, TheComputedSideAlone) {
  DocBook book;
  const CellId anchor = book.placed(0, 0);
  set_cell_formula(book.engine, anchor, book.sheet, "={1;2;3}", false);
  const CellId reader = book.placed(0, 2);
  set_cell_formula(book.engine, reader, book.sheet, "=SUM(A2:A5)", false);
  run_full_recalc(book.engine);
  ASSERT_EQ(book.value_at(0, 2), num(5));
  const CellId inside = book.engine.allocator().allocate();
  const std::string sheet = book.sheet.to_hex();

  // An edit inside the spill clears the whole area but the anchor; the
  // anchor finds its area blocked.
  const std::vector<CellEdit> edits{{sheet, inside.to_hex(), 1, 0, num(10), std::nullopt, std::nullopt}};
  auto result = apply_changes(book.engine, edits, false);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(book.value_at(1, 0), num(10));
  EXPECT_EQ(book.value_at(2, 0), CellValue());
  EXPECT_EQ(book.value_at(0, 0), CellValue::error(CellErrorKind::Spill));
  EXPECT_EQ(book.value_at(0, 2), num(10));
  EXPECT_FALSE(book.has_cell_entry(inside));

  // The second edit's id does not read: the first stays written, unrecalculated.
  const std::vector<CellEdit> bad{{sheet, book.placed(4, 0).to_hex(), 4, 0, num(5), std::nullopt, std::nullopt},
                                  {sheet, "not-an-id", 4, 1, num(1), std::nullopt, std::nullopt}};
  auto refused = apply_changes(book.engine, bad, false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().to_string().starts_with("UUID parse error: ")) << refused.error();
  EXPECT_EQ(book.value_at(4, 0), num(5));
  EXPECT_EQ(book.value_at(0, 2), num(10));

  // An empty list still answers.
  EXPECT_TRUE(apply_changes(book.engine, {}, false).has_value());
}

// ---- interoperation: the update of one batch, applied by the npm package yjs ----

TEST(BatchCellEdit, TheBatchUpdateLoadsInYjs) {
  const std::string peer_dir = std::string(VEK_SOURCE_DIR) + "/tests/node";
  ASSERT_TRUE(std::filesystem::exists(peer_dir + "/node_modules/yjs"))
      << "run scripts/setup: it installs the yjs peer into tests/node";
  DocBook book(4, 3);
  const std::vector<std::uint8_t> before = book.engine.doc().doc->read().encode_state();
  std::vector<std::vector<std::uint8_t>> updates;
  collab::Subscription sub = book.engine.doc().doc->observe_updates(
      [&](std::span<const std::uint8_t> u) { updates.emplace_back(u.begin(), u.end()); });
  // Row 6 lies beyond the sheet's four rows.
  const std::vector<CellEditRecord> edits{book.edit(0, 0, entry_input::Parse{"41"}),
                                          book.edit(6, 1, entry_input::Parse{"=A1+1"})};
  auto result = apply_cell_edit_batch(book.engine, edits, false);
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_EQ(updates.size(), 1u) << "one user transaction";
  EXPECT_EQ(book.value_at(6, 1), num(42));
  const std::string rendered = collab::testing::render_doc(*book.engine.doc().doc);

  char dir_template[] = "/tmp/vek_batch_edit_interop_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  auto write_bytes = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write_bytes("sync_b_full.bin", before);
  write_bytes("sync_a_edit.ours.upd", updates[0]);
  std::ofstream(dir + "/sync_after.ours.json") << rendered;
  const std::string log = dir + "/peer.log";
  const std::string cmd = "node '" + peer_dir + "/yjs_peer.js' check '" + dir + "' > '" + log + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(log);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rc, 0) << output;
  EXPECT_NE(output.find("1 checked, 0 mismatched"), std::string::npos) << output;

  // What yjs sees: the cell entries, both grid-index directions, the grown row order.
  const types::GridIndex& grid = book.grid();
  const std::string pos = SmallHex::of(*grid.rows.row_id_at(book.sheet, 6)).to_string() + ":" +
                          SmallHex::of(*grid.cols.col_id_at(book.sheet, 1)).to_string();
  const std::string cell = edits[1].cell.to_hex();
  for (const std::string& needle :
       {std::string(R"("f":"A1+1")"), std::string(R"("v":41)"), "\"" + pos + "\":\"" + cell + "\"",
        "\"" + cell + "\":\"" + pos + "\"", "\"" + SmallHex::of(*grid.rows.row_id_at(book.sheet, 6)).to_string() + "\""}) {
    EXPECT_NE(rendered.find(needle), std::string::npos) << needle;
  }
  EXPECT_EQ(grid.rows.len(), 7u);
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vek::engine
