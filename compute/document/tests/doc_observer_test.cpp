#include "vek/document/doc_observer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vek/collab/undo_manager.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/value_display.hpp"

namespace vek::document {
namespace {

using collab::InEntry;
using collab::InValue;
using collab::MapRef;
using collab::WriteTxn;

// Ids in the tests are small numbers; they render as "s1", "c7".
std::string id_text(types::U128 v) { return std::to_string(static_cast<unsigned long long>(v)); }
std::string sheet(const SheetId& id) { return "s" + id_text(id.value()); }
std::string cell(const CellId& id) { return "c" + id_text(id.value()); }
std::string flag(bool removed) { return removed ? " removed" : ""; }
std::string opt(const std::optional<std::string>& s) { return s ? *s : "-"; }

std::string value_text(const std::optional<types::CellValue>& v) {
  if (!v) return "none";
  switch (v->kind()) {
    case types::CellValue::Kind::Null:
      return "empty";
    case types::CellValue::Kind::Text:
      return "'" + std::string(v->text()) + "'";
    case types::CellValue::Kind::Number: {
      if (std::signbit(v->as_number())) return "negative " + types::display_text(*v);
      return types::display_text(*v);
    }
    default:
      return types::display_text(*v);
  }
}

// One line per recorded change, list by list.
std::vector<std::string> lines(const DocChanges& d) {
  std::vector<std::string> out;
  for (const auto& c : d.cells)
    out.push_back("cells " + sheet(c.sheet_id) + " " + cell(c.cell_id) + " old=" + value_text(c.old_value) +
                  flag(c.removed));
  for (const auto& c : d.cell_properties)
    out.push_back("cellProperties " + sheet(c.sheet_id) + " " + cell(c.cell_id) + flag(c.removed));
  auto keyed = [&](const char* name, const std::vector<KeyChange>& list) {
    for (const auto& c : list) out.push_back(std::string(name) + " " + sheet(c.sheet_id) + " " + opt(c.key) + flag(c.removed));
  };
  keyed("rowHeights", d.row_heights);
  keyed("colWidths", d.col_widths);
  keyed("merges", d.merges);
  keyed("hiddenRows", d.hidden_rows);
  keyed("hiddenCols", d.hidden_cols);
  for (const auto& c : d.comments)
    out.push_back("comments " + sheet(c.sheet_id) + " " + c.comment_key + " ref=" + opt(c.cell_ref) + flag(c.removed));
  keyed("filters", d.filters);
  keyed("grouping", d.grouping);
  keyed("sparklines", d.sparklines);
  keyed("conditionalFormats", d.conditional_formats);
  keyed("floatingObjects", d.floating_objects);
  keyed("pivotTables", d.pivot_tables);
  for (const auto& c : d.tables)
    out.push_back("tables " + (c.sheet_id ? sheet(*c.sheet_id) : "-") + " [" + c.key + "]" + flag(c.removed));
  for (const auto& c : d.slicers)
    out.push_back("slicers " + (c.sheet_id ? sheet(*c.sheet_id) : "-") + " " + c.key +
                  (c.slicer ? " read " + c.slicer->id : " unread") + flag(c.removed));
  keyed("properties", d.properties);
  keyed("rowFormats", d.row_formats);
  keyed("colFormats", d.col_formats);
  keyed("sorting", d.sorting);
  keyed("namedRanges", d.named_ranges);
  for (const auto& s : d.sheets_upserted) out.push_back("upserted " + sheet(s));
  for (const auto& s : d.sheets_removed) out.push_back("removed " + sheet(s));
  for (const auto& s : d.axis_orders) out.push_back("axis " + sheet(s));
  for (const auto& c : d.grid_index)
    out.push_back("gridIndex " + sheet(c.sheet_id) + " " + cell(c.cell_id) + " " + c.row_key + ":" + c.col_key +
                  flag(c.removed));
  if (d.sheet_order_changed) out.push_back("sheetOrder");
  if (d.workbook_settings_changed) out.push_back("workbookSettings");
  return out;
}

using Lines = std::vector<std::string>;

// The key of sheet 1 and of cells 7 and 8, as the document stores them.
const std::string kS1 = SheetId{1}.to_hex();
const std::string kC7 = CellId{7}.to_hex();
const std::string kC8 = CellId{8}.to_hex();

class Observer : public ::testing::Test {
 public:
  collab::Doc doc{1};
  MapRef sheets = doc.root_map("sheets");
  MapRef workbook = doc.root_map("workbook");
  std::optional<DocObserver> observer;

  Observer() {
    {
      auto w = doc.write();
      MapRef s = sheets.insert_map(w, kS1);
      for (const char* child : {"cells", "cellProperties", "rowHeights", "merges", "properties", "filters",
                                "comments", "gridIndex", "floatingObjects", "conditionalFormat"})
        s.insert_map(w, child);
      s.get(w, "gridIndex")->as_map().insert_map(w, "posToId");
      s.insert_array(w, "rowOrder");
      InEntry five[] = {{"v", 5.0}, {"f", "=2+3"}};
      s.get(w, "cells")->as_map().insert(w, kC7, InValue::map(five));
      workbook.insert_map(w, "tables");
      workbook.insert_map(w, "rangeBindings");
      workbook.insert_map(w, "slicers");
      workbook.insert_map(w, "namedRanges");
      workbook.insert_map(w, "workbookSettings").insert_map(w, "nested");
      workbook.insert_array(w, "sheetOrder");
    }
    observer.emplace(doc, sheets, workbook);
  }

  MapRef sheet_child(const collab::Txn& t, std::string_view child) {
    return sheets.get(t, kS1)->as_map().get(t, child)->as_map();
  }
  MapRef cells(const collab::Txn& t) { return sheet_child(t, "cells"); }

  // Runs `edit` in a transaction with origin "user" and returns what was recorded.
  Lines record(const std::function<void(WriteTxn&)>& edit, std::optional<std::string_view> origin = "user") {
    {
      auto w = doc.write(origin);
      edit(w);
    }
    return lines(observer->take_changes());
  }
};

TEST_F(Observer, CellEntries) {
  struct Case {
    const char* name;
    std::function<void(Observer&, WriteTxn&)> edit;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"new cell has no old value",
       [](Observer& f, WriteTxn& w) {
         InEntry e[] = {{"v", 1.0}};
         f.cells(w).insert(w, kC8, InValue::map(e));
       },
       {"cells s1 c8 old=none"}},
      {"overwritten cell map gives its old v",
       [](Observer& f, WriteTxn& w) {
         InEntry e[] = {{"v", 6.0}};
         f.cells(w).insert(w, kC7, InValue::map(e));
       },
       {"cells s1 c7 old=5"}},
      {"removed cell gives its old v",
       [](Observer& f, WriteTxn& w) { f.cells(w).remove(w, kC7); },
       {"cells s1 c7 old=5 removed"}},
      {"v changed inside the cell map",
       [](Observer& f, WriteTxn& w) { f.cells(w).get(w, kC7)->as_map().insert(w, "v", "x"); },
       {"cells s1 c7 old=5"}},
      {"formula changed inside the cell map",
       [](Observer& f, WriteTxn& w) { f.cells(w).get(w, kC7)->as_map().insert(w, "f", "=1"); },
       {"cells s1 c7 old=none"}},
      {"unreadable cell key skipped",
       [](Observer& f, WriteTxn& w) { f.cells(w).insert(w, "not-a-key", 1.0); },
       {}},
      {"new plain cell entry",
       [](Observer& f, WriteTxn& w) { f.cells(w).insert(w, kC8, 3.0); },
       {"cells s1 c8 old=none"}},
  };
  for (const Case& c : cases) {
    // Each case starts from the fixture's cell 7 holding 5.
    {
      auto w = doc.write();
      InEntry five[] = {{"v", 5.0}, {"f", "=2+3"}};
      cells(w).insert(w, kC7, InValue::map(five));
      cells(w).remove(w, kC8);
    }
    observer->take_changes();
    EXPECT_EQ(record([&](WriteTxn& w) { c.edit(*this, w); }), c.expected) << c.name;
  }
}

TEST_F(Observer, OldValueConversion) {
  struct Case {
    const char* name;
    InValue old_v;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"error literal in lower case", InValue("#n/a"), "#N/A"},
      {"text", InValue("abc"), "'abc'"},
      {"infinite number", InValue(std::numeric_limits<double>::infinity()), "#NUM!"},
      {"not a number", InValue(std::numeric_limits<double>::quiet_NaN()), "#NUM!"},
      {"negative zero", InValue(-0.0), "0"},
      {"boolean", InValue::boolean(true), "TRUE"},
      {"big integer", InValue::integer(7), "empty"},
      {"null", InValue::null(), "empty"},
  };
  for (const Case& c : cases) {
    {
      auto w = doc.write();
      InEntry e[] = {{"v", c.old_v}};
      cells(w).insert(w, kC7, InValue::map(e));
    }
    observer->take_changes();
    // Overwriting the whole entry, and overwriting its "v" in place, read the same old value.
    EXPECT_EQ(record([&](WriteTxn& w) { cells(w).insert(w, kC7, 1.0); }),
              Lines{"cells s1 c7 old=" + c.expected})
        << c.name;
    {
      auto w = doc.write();
      InEntry e[] = {{"v", c.old_v}};
      cells(w).insert(w, kC7, InValue::map(e));
    }
    observer->take_changes();
    EXPECT_EQ(record([&](WriteTxn& w) { cells(w).get(w, kC7)->as_map().insert(w, "v", 1.0); }),
              Lines{"cells s1 c7 old=" + c.expected})
        << c.name << " (in place)";
  }
  // A plain cell entry is converted itself; a cell map without "v", or a
  // "v" that is a shared object, gives none.
  {
    auto w = doc.write();
    cells(w).insert(w, kC7, 4.0);
  }
  observer->take_changes();
  EXPECT_EQ(record([&](WriteTxn& w) { cells(w).remove(w, kC7); }), Lines{"cells s1 c7 old=4 removed"});
  {
    auto w = doc.write();
    cells(w).insert_map(w, kC8);
  }
  observer->take_changes();
  EXPECT_EQ(record([&](WriteTxn& w) { cells(w).remove(w, kC8); }), Lines{"cells s1 c8 old=none removed"});
  {
    auto w = doc.write();
    cells(w).insert_map(w, kC7).insert_map(w, "v");
  }
  observer->take_changes();
  EXPECT_EQ(record([&](WriteTxn& w) { cells(w).remove(w, kC7); }), Lines{"cells s1 c7 old=none removed"});
}

TEST_F(Observer, SheetKeysReadAsIds) {
  struct Case {
    std::string key;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"+ff", {"upserted s255"}},
      {"FF", {"upserted s255"}},
      {"-1", {}},
      {"+", {}},
      {"", {}},
      {"12g", {}},
      {"0" + std::string(32, 'f'), {"upserted s" + id_text(~types::U128{0})}},
      {"1" + std::string(32, '0'), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record([&](WriteTxn& w) { sheets.insert_map(w, c.key); }), c.expected) << "[" << c.key << "]";
    EXPECT_EQ(record([&](WriteTxn& w) { sheets.remove(w, c.key); }),
              c.expected.empty() ? Lines{} : Lines{"removed" + c.expected[0].substr(8)})
        << "[" << c.key << "] removed";
  }
}

TEST_F(Observer, SheetChildren) {
  struct Case {
    const char* name;
    std::function<void(Observer&, WriteTxn&)> edit;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"cell properties entry",
       [](Observer& f, WriteTxn& w) { f.sheet_child(w, "cellProperties").insert(w, kC7, "{}"); },
       {"cellProperties s1 c7"}},
      {"row height key",
       [](Observer& f, WriteTxn& w) { f.sheet_child(w, "rowHeights").insert(w, "3", 20.0); },
       {"rowHeights s1 3"}},
      {"merge entry and a change inside another",
       [](Observer& f, WriteTxn& w) {
         f.sheet_child(w, "merges").insert_map(w, "m1").insert(w, "a", 1.0);
       },
       {"merges s1 m1"}},
      {"properties key",
       [](Observer& f, WriteTxn& w) { f.sheet_child(w, "properties").insert(w, "name", "Sheet1"); },
       {"properties s1 name"}},
      {"filter changed deep inside",
       [](Observer& f, WriteTxn& w) {
         f.sheet_child(w, "filters").insert_map(w, "f1").insert_map(w, "columns").insert(w, "0", 1.0);
       },
       {"filters s1 f1"}},
      {"comment with a cell reference",
       [](Observer& f, WriteTxn& w) {
         InEntry e[] = {{"id", "k1"}, {"cellRef", "abc"}};
         f.sheet_child(w, "comments").insert(w, "k1", InValue::map(e));
       },
       {"comments s1 k1 ref=abc"}},
      {"comment without a cell reference",
       [](Observer& f, WriteTxn& w) {
         InEntry e[] = {{"id", "k2"}, {"cellRef", 3.0}};
         f.sheet_child(w, "comments").insert(w, "k2", InValue::map(e));
       },
       {"comments s1 k2 ref=-"}},
      {"comment replaced by one without a reference keeps the old one",
       [](Observer& f, WriteTxn& w) {
         InEntry e[] = {{"id", "k1"}};
         f.sheet_child(w, "comments").insert(w, "k1", InValue::map(e));
       },
       {"comments s1 k1 ref=abc"}},
      {"change inside a comment",
       [](Observer& f, WriteTxn& w) {
         f.sheet_child(w, "comments").get(w, "k1")->as_map().insert(w, "author", "me");
       },
       {"comments s1 k1 ref=-"}},
      {"row order array",
       [](Observer& f, WriteTxn& w) { f.sheets.get(w, kS1)->as_map().get(w, "rowOrder")->as_array().push(w, "x"); },
       {"axis s1"}},
      {"grid index entries",
       [](Observer& f, WriteTxn& w) {
         MapRef pos = f.sheet_child(w, "gridIndex").get(w, "posToId")->as_map();
         pos.insert(w, "r1:c1", InValue(std::string_view(kC7)));
         pos.insert(w, "nocolon", InValue(std::string_view(kC7)));
         pos.insert(w, ":c1", InValue(std::string_view(kC7)));
         pos.insert(w, "r1:", InValue(std::string_view(kC7)));
         pos.insert(w, "r2:c2", "zz");
       },
       {"gridIndex s1 c7 r1:c1"}},
      {"unknown child ignored",
       [](Observer& f, WriteTxn& w) { f.sheets.get(w, kS1)->as_map().insert_map(w, "other").insert(w, "a", 1.0); },
       {}},
      {"sheet's own keys ignored",
       [](Observer& f, WriteTxn& w) { f.sheets.get(w, kS1)->as_map().insert(w, "flag", true); },
       {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(record([&](WriteTxn& w) { c.edit(*this, w); }), c.expected) << c.name;

  // Removing a grid-index entry reports the removed cell id.
  EXPECT_EQ(record([&](WriteTxn& w) { sheet_child(w, "gridIndex").get(w, "posToId")->as_map().remove(w, "r1:c1"); }),
            Lines{"gridIndex s1 c7 r1:c1 removed"});
  // A replaced comment takes the new reference, else the old one.
  EXPECT_EQ(record([&](WriteTxn& w) { sheet_child(w, "comments").insert(w, "k1", "plain"); }),
            Lines{"comments s1 k1 ref=-"});
}

TEST_F(Observer, WorkbookTablesAndBindings) {
  struct Case {
    const char* name;
    std::function<void(Observer&, WriteTxn&)> edit;
    Lines expected;
  };
  const std::string binding = R"({"tableId":"t","sheetId":")" + kS1 + R"("})";
  const std::vector<Case> cases = {
      {"empty tables map replaced by an empty one",
       [](Observer& f, WriteTxn& w) { f.workbook.insert_map(w, "tables"); },
       {"tables - []"}},
      {"table entry as JSON text",
       [&](Observer& f, WriteTxn& w) {
         f.workbook.get(w, "tables")->as_map().insert(w, "t1", InValue(std::string_view(binding)));
       },
       {"tables s1 [t1]"}},
      {"table entry as map",
       [](Observer& f, WriteTxn& w) {
         InEntry e[] = {{"sheetId", InValue(std::string_view(kS1))}};
         f.workbook.get(w, "tables")->as_map().insert(w, "t2", InValue::map(e));
       },
       {"tables s1 [t2]"}},
      {"table entry without a sheet",
       [](Observer& f, WriteTxn& w) { f.workbook.get(w, "tables")->as_map().insert(w, "t3", "not json"); },
       {"tables - [t3]"}},
      {"binding keys: only table bindings count",
       [&](Observer& f, WriteTxn& w) {
         MapRef b = f.workbook.get(w, "rangeBindings")->as_map();
         b.insert(w, "table:x", InValue(std::string_view(binding)));
         b.insert(w, "range:y", InValue(std::string_view(binding)));
       },
       {"tables s1 [table:x]"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(record([&](WriteTxn& w) { c.edit(*this, w); }), c.expected) << c.name;

  // {a, b} replaced by {b, c}: b and c present, then a removed.
  {
    auto w = doc.write();
    MapRef t = workbook.insert_map(w, "tables");
    t.insert(w, "a", 1.0);
    t.insert(w, "b", 1.0);
  }
  observer->take_changes();
  EXPECT_EQ(record([](WriteTxn&) {}), Lines{});
  EXPECT_EQ(record([&](WriteTxn& w) {
              MapRef t = workbook.insert_map(w, "tables");
              t.insert(w, "b", 2.0);
              t.insert(w, "c", 2.0);
            }),
            (Lines{"tables - [b]", "tables - [c]", "tables - [a] removed"}));
  // The whole map removed: each entry removed.
  EXPECT_EQ(record([&](WriteTxn& w) { workbook.remove(w, "tables"); }),
            (Lines{"tables - [b] removed", "tables - [c] removed"}));
}

TEST_F(Observer, WorkbookSlicersNamesOrderAndSettings) {
  const std::string source = R"({"table":{"tableId":"t","columnCellId":"c"}} )";
  struct Case {
    const char* name;
    std::function<void(Observer&, WriteTxn&)> edit;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"slicer that reads",
       [&](Observer& f, WriteTxn& w) {
         InEntry e[] = {{"id", "sl1"}, {"si", InValue(std::string_view(kS1))}, {"sr", InValue(std::string_view(source))}};
         f.workbook.get(w, "slicers")->as_map().insert(w, "sl1", InValue::map(e));
       },
       {"slicers s1 sl1 read sl1"}},
      {"slicer with a bad source",
       [&](Observer& f, WriteTxn& w) {
         InEntry e[] = {{"id", "sl2"}, {"si", InValue(std::string_view(kS1))}, {"sr", "{} x"}};
         f.workbook.get(w, "slicers")->as_map().insert(w, "sl2", InValue::map(e));
       },
       {"slicers - sl2 unread"}},
      {"change inside a slicer",
       [](Observer& f, WriteTxn& w) {
         f.workbook.get(w, "slicers")->as_map().get(w, "sl1")->as_map().insert(w, "ca", "caption");
       },
       {"slicers - sl1 unread"}},
      {"named range key",
       [](Observer& f, WriteTxn& w) { f.workbook.get(w, "namedRanges")->as_map().insert(w, "n1", 1.0); },
       {"namedRanges s0 n1"}},
      {"named ranges replaced",
       [](Observer& f, WriteTxn& w) { f.workbook.insert_map(w, "namedRanges"); },
       {"namedRanges s0 -"}},
      {"sheet order",
       [](Observer& f, WriteTxn& w) { f.workbook.get(w, "sheetOrder")->as_array().push(w, "x"); },
       {"sheetOrder"}},
      {"settings at depth",
       [](Observer& f, WriteTxn& w) {
         f.workbook.get(w, "workbookSettings")->as_map().get(w, "nested")->as_map().insert(w, "k", 1.0);
       },
       {"workbookSettings"}},
      {"other workbook keys ignored",
       [](Observer& f, WriteTxn& w) { f.workbook.insert(w, "schemaVersion", 2.0); },
       {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(record([&](WriteTxn& w) { c.edit(*this, w); }), c.expected) << c.name;

  // The whole slicers map replaced: one change per slicer of the new map.
  EXPECT_EQ(record([&](WriteTxn& w) {
              MapRef s = workbook.insert_map(w, "slicers");
              InEntry e[] = {{"id", "sl9"}, {"si", InValue(std::string_view(kS1))}, {"sr", "1"}};
              s.insert(w, "sl9", InValue::map(e));
              s.insert(w, "junk", 1.0);
            }),
            (Lines{"slicers s1 sl9 read sl9", "slicers - junk unread"}));
}

TEST_F(Observer, SuppressionAndOrigins) {
  auto edit = [&](WriteTxn& w) { sheet_child(w, "rowHeights").insert(w, "1", 30.0); };
  {
    auto guard = observer->suppress();
    auto nested = observer->suppress();
    EXPECT_EQ(observer->suppression_depth()->load(), 2u);
    EXPECT_EQ(record(edit), Lines{});
  }
  EXPECT_EQ(observer->suppression_depth()->load(), 0u);
  EXPECT_EQ(record(edit), Lines{"rowHeights s1 1"});
  EXPECT_EQ(record(edit, "formula"), Lines{});
  EXPECT_EQ(record(edit, std::nullopt), Lines{"rowHeights s1 1"});
  EXPECT_EQ(record(edit, "structure"), Lines{"rowHeights s1 1"});
  // The counter also comes down when the guarded write fails.
  try {
    auto guard = observer->suppress();
    vek::panic("write failed");
  } catch (const vek::Panic&) {
  }
  EXPECT_EQ(observer->suppression_depth()->load(), 0u);
}

TEST_F(Observer, UndoAndRedoAreRecordedAndDrainedOnce) {
  collab::UndoManager undo(doc, {sheets, workbook}, collab::UndoOptions{{"user"}, {}, 500});
  observer->take_changes();
  {
    auto w = doc.write("user");
    InEntry e[] = {{"v", 9.0}};
    cells(w).insert(w, kC7, InValue::map(e));
  }
  EXPECT_EQ(lines(observer->take_changes()), Lines{"cells s1 c7 old=5"});
  ASSERT_TRUE(undo.undo().value());
  EXPECT_EQ(lines(observer->take_changes()), Lines{"cells s1 c7 old=9"});
  ASSERT_TRUE(undo.redo().value());
  const DocChanges first = observer->take_changes();
  EXPECT_EQ(lines(first), Lines{"cells s1 c7 old=5"});
  const DocChanges second = observer->take_changes();
  EXPECT_TRUE(second.is_empty());
  EXPECT_FALSE(first.is_empty());
}

TEST_F(Observer, DroppedObserverRecordsNothingAndChangesAccumulate) {
  {
    auto w = doc.write("user");
    sheet_child(w, "rowHeights").insert(w, "1", 30.0);
  }
  {
    auto w = doc.write("user");
    sheet_child(w, "rowHeights").insert(w, "2", 30.0);
  }
  EXPECT_EQ(lines(observer->take_changes()), (Lines{"rowHeights s1 1", "rowHeights s1 2"}));
  observer.reset();
  auto w = doc.write("user");
  sheet_child(w, "rowHeights").insert(w, "3", 30.0);
}

}  // namespace
}  // namespace vek::document
