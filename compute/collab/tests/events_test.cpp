#include <gtest/gtest.h>

#include "vek/collab/testing/render.hpp"

namespace vek::collab {
namespace {

std::string path_text(const Event& e) {
  std::string out;
  for (const auto& seg : e.path) {
    if (!out.empty()) out += "/";
    if (auto k = std::get_if<std::string_view>(&seg))
      out += *k;
    else
      out += "#" + std::to_string(std::get<std::uint32_t>(seg));
  }
  return out;
}

std::string value_text(const std::optional<Value>& v) {
  if (!v) return "-";
  switch (v->kind()) {
    case ValueKind::Double: return fmt::format("{}", v->as_double());
    case ValueKind::String: return std::string(v->as_string());
    case ValueKind::Map: return "map";
    case ValueKind::Array: return "array";
    default: return "other";
  }
}

// Every call as lines of "origin | path | key action old new" or "path | delta".
struct Recorder {
  std::vector<std::vector<std::string>> calls;
  DeepObserver observer() {
    return [this](const Txn& txn, std::span<const Event> events) {
      std::vector<std::string> lines;
      std::string origin(txn.origin().value_or("none"));
      for (const Event& e : events) {
        if (e.kind == EventKind::Array) {
          std::string d;
          for (const auto& op : e.delta)
            d += fmt::format("{}{} ", op.op == ArrayDelta::Op::Retain ? "r" : op.op == ArrayDelta::Op::Insert ? "+" : "-",
                             op.count);
          lines.push_back(origin + " | " + path_text(e) + " | array " + d);
        }
        std::vector<std::string> keys;
        for (const EntryChange& c : e.keys) {
          const char* a = c.action == EntryAction::Inserted ? "ins" : c.action == EntryAction::Updated ? "upd" : "del";
          keys.push_back(fmt::format("{} {} {} {}", c.key, a, value_text(c.old_value), value_text(c.new_value)));
        }
        std::sort(keys.begin(), keys.end());
        for (auto& k : keys) lines.push_back(origin + " | " + path_text(e) + " | " + k);
      }
      calls.push_back(lines);
    };
  }
};

class Events : public ::testing::Test {
 protected:
  Doc doc{1};
  MapRef sheets = doc.root_map("sheets");
  MapRef workbook = doc.root_map("workbook");
  Recorder rec;
};

TEST_F(Events, MapKeyActionsWithOldAndNewValues) {
  {
    auto w = doc.write("user");
    sheets.insert(w, "keep", 1.0);
    sheets.insert(w, "upd", 1.0);
    sheets.insert(w, "del", 1.0);
  }
  auto sub = doc.observe_deep(sheets, rec.observer());
  {
    auto w = doc.write("user");
    sheets.insert(w, "new", 2.0);
    sheets.insert(w, "upd", 2.0);
    sheets.insert(w, "upd", 3.0);  // twice in one transaction: one update from the old value
    sheets.remove(w, "del");
    sheets.insert(w, "temp", 1.0);  // inserted and removed: nothing
    sheets.remove(w, "temp");
  }
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0], (std::vector<std::string>{
                              "user |  | del del 1 -",
                              "user |  | new ins - 2",
                              "user |  | upd upd 1 3",
                          }));
}

TEST_F(Events, PathsFromTheObservedMapAndOneCallPerTransaction) {
  {
    auto w = doc.write();
    MapRef s = sheets.insert_map(w, "s1");
    s.insert_map(w, "cells").insert_map(w, "c1").insert(w, "v", 1.0);
    InValue ids[] = {"r0", "r1", "r2"};
    s.insert(w, "rowOrder", InValue::array(ids));
    ArrayRef list = s.insert_array(w, "list");
    list.push_map(w);
    list.push_map(w);
  }
  auto sub = doc.observe_deep(sheets, rec.observer());
  auto wsub = doc.observe_deep(workbook, rec.observer());
  {
    auto w = doc.write("structure");
    MapRef s = sheets.get(w, "s1")->as_map();
    s.get(w, "cells")->as_map().get(w, "c1")->as_map().insert(w, "f", "=1");
    ArrayRef order = s.get(w, "rowOrder")->as_array();
    order.insert(w, 1, "x");
    order.remove_range(w, 3, 1);
    s.get(w, "list")->as_array().get(w, 1)->as_map().insert(w, "k", 1.0);
  }
  ASSERT_EQ(rec.calls.size(), 1u);  // nothing under workbook changed
  EXPECT_EQ(rec.calls[0], (std::vector<std::string>{
                              "structure | s1/rowOrder | array r1 +1 r1 -1 ",
                              "structure | s1/cells/c1 | f ins - =1",
                              "structure | s1/list/#1 | k ins - 1",
                          }));
  {
    auto w = doc.write("user");
    workbook.insert(w, "x", 1.0);
    workbook.remove(w, "nothing");
  }
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[1], (std::vector<std::string>{"user |  | x ins - 1"}));
  {
    auto w = doc.write("user");
    sheets.remove(w, "missing");
  }
  EXPECT_EQ(rec.calls.size(), 2u);
}

TEST_F(Events, NoEventsForTypesCreatedOrDeletedInTheTransaction) {
  {
    auto w = doc.write();
    sheets.insert_map(w, "old").insert(w, "v", 1.0);
  }
  auto sub = doc.observe_deep(sheets, rec.observer());
  {
    auto w = doc.write();
    MapRef fresh = sheets.insert_map(w, "fresh");
    fresh.insert(w, "a", 1.0);
    MapRef old = sheets.get(w, "old")->as_map();
    old.insert(w, "v", 2.0);
    sheets.remove(w, "old");
  }
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0], (std::vector<std::string>{"none |  | fresh ins - map", "none |  | old del map -"}));
}

TEST_F(Events, ReplacedAndRemovedMapsReadAsBeforeWhileObserversRun) {
  {
    auto w = doc.write();
    MapRef cells = sheets.insert_map(w, "cells");
    InEntry e[] = {{"v", 5.0}, {"f", "=2+3"}};
    cells.insert(w, "c1", InValue::map(e));
    cells.insert(w, "c2", InValue::map(e));
  }
  std::vector<std::string> seen;
  auto sub = doc.observe_deep(sheets, [&](const Txn& txn, std::span<const Event> events) {
    for (const Event& ev : events)
      for (const EntryChange& c : ev.keys) {
        ASSERT_TRUE(c.old_value);
        MapRef old = c.old_value->as_map();
        auto v = old.get(txn, "v");
        seen.push_back(fmt::format("{} old v={} size={}", c.key, v ? v->as_double() : -1, old.size(txn)));
        if (c.new_value) seen.push_back(fmt::format("{} new v={}", c.key, c.new_value->as_map().get(txn, "v")->as_double()));
      }
  });
  Value kept;
  {
    auto w = doc.write("user");
    MapRef cells = sheets.get(w, "cells")->as_map();
    kept = *cells.get(w, "c1");
    // Changed and then replaced in the same transaction: observers see the state before it.
    kept.as_map().insert(w, "v", 6.0);
    InEntry e[] = {{"v", 7.0}};
    cells.insert(w, "c1", InValue::map(e));
    cells.remove(w, "c2");
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"c1 new v=7", "c1 old v=5 size=2", "c2 old v=5 size=2"}));
  // Afterwards the deleted map reads as empty.
  auto r = doc.read();
  EXPECT_EQ(kept.as_map().size(r), 0u);
  EXPECT_FALSE(kept.as_map().get(r, "v"));
}

TEST_F(Events, RemoteUpdatesReportLikeLocalOnes) {
  Doc other(2);
  {
    auto w = other.write();
    MapRef s = w.get_or_create_map("sheets");
    s.insert(w, "a", 1.0);
  }
  auto sub = doc.observe_deep(sheets, rec.observer());
  testing::apply_bytes(doc, other.read().encode_state());
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0], (std::vector<std::string>{"none |  | a ins - 1"}));
}

}  // namespace
}  // namespace vek::collab
