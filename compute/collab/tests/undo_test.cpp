#include "vek/collab/undo_manager.hpp"

#include <gtest/gtest.h>

#include "vek/collab/testing/render.hpp"

namespace vek::collab {
namespace {

using testing::apply_bytes;
using testing::render_doc;

// The engine's undo setup: scope sheets then workbook, origins "user" and
// "structure", a clock that steps 2,000,000 outside a group and 1 inside, and a
// capture timeout of 1,000,000.
class Undo : public ::testing::Test {
 protected:
  Doc doc{1};
  MapRef workbook = doc.root_map("workbook");
  MapRef sheets = doc.root_map("sheets");
  MapRef security = doc.root_map("security");
  std::uint64_t ticks = 0;
  bool group_open = false;
  int group_depth = 0;
  UndoManager um{doc, {sheets, workbook},
                 UndoOptions{{"user", "structure"},
                             [this] { return ticks += group_open ? 1 : 2000000; },
                             1000000}};

  void begin_group() {
    if (group_depth++ == 0) {
      um.reset_last_capture();
      group_open = true;
    }
  }
  void end_group() {
    if (group_depth == 0) return;
    if (--group_depth == 0) {
      group_open = false;
      um.reset_last_capture();
    }
  }
  void set(MapRef m, std::string_view key, const InValue& v, std::string_view origin = "user") {
    auto w = doc.write(origin);
    m.insert(w, key, v);
  }
  std::string get(MapRef m, std::string_view key) {
    auto r = doc.read();
    auto v = m.get(r, key);
    if (!v) return "-";
    return v->kind() == ValueKind::Double ? fmt::format("{}", v->as_double()) : std::string(v->as_string());
  }
};

TEST_F(Undo, EachEditOutsideAGroupIsOneStep) {
  set(workbook, "a", 1.0);
  set(workbook, "a", 2.0);
  EXPECT_EQ(um.undo_depth(), 2u);
  EXPECT_EQ(um.undo(), true);
  EXPECT_EQ(get(workbook, "a"), "1");
  EXPECT_EQ(um.undo(), true);
  EXPECT_EQ(get(workbook, "a"), "-");
  EXPECT_EQ(um.undo(), false);  // empty stack: nothing happens
  EXPECT_EQ(um.redo_depth(), 2u);
  EXPECT_EQ(um.redo(), true);
  EXPECT_EQ(get(workbook, "a"), "1");
}

TEST_F(Undo, EditsInsideAGroupAndNestedGroupsFormOneStep) {
  begin_group();
  set(workbook, "a", 1.0);
  begin_group();
  set(sheets, "b", 2.0, "structure");
  end_group();
  set(workbook, "c", 3.0);
  end_group();
  end_group();  // unbalanced: ignored
  set(workbook, "d", 4.0);
  EXPECT_EQ(um.undo_depth(), 2u);
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(get(workbook, "d"), "-");
  EXPECT_EQ(get(workbook, "c"), "3");
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(get(workbook, "a"), "-");
  EXPECT_EQ(get(sheets, "b"), "-");
  EXPECT_EQ(get(workbook, "c"), "-");
}

TEST_F(Undo, CaptureRuleFollowsTheClockAndTheLastCaptureTime) {
  set(workbook, "a", 1.0);
  EXPECT_EQ(um.last_capture(), ticks);
  group_open = true;  // clock steps of 1: within the timeout
  set(workbook, "b", 1.0);
  EXPECT_EQ(um.undo_depth(), 1u);
  um.reset_last_capture();  // a reset starts a new step even within the timeout
  set(workbook, "c", 1.0);
  EXPECT_EQ(um.undo_depth(), 2u);
  EXPECT_NE(um.last_capture(), 0u);
}

TEST_F(Undo, OnlyTrackedOriginsAndTheScopeAreCaptured) {
  set(workbook, "scroll", 1.0, "ui");
  set(workbook, "calc", 1.0, "formula");
  set(security, "policy", 1.0, "user");
  {
    auto w = doc.write();
    workbook.insert(w, "noorigin", 1.0);
  }
  EXPECT_EQ(um.undo_depth(), 0u);
  set(workbook, "x", 1.0);
  set(workbook, "scroll", 2.0, "ui");
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(get(workbook, "x"), "-");
  EXPECT_EQ(get(workbook, "scroll"), "2");
  EXPECT_EQ(get(security, "policy"), "1");
}

TEST_F(Undo, ANewCapturedEditClearsTheRedoStack) {
  set(workbook, "a", 1.0);
  set(workbook, "b", 1.0);
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(um.redo_depth(), 1u);
  set(workbook, "ui", 1.0, "ui");  // not captured: redo stays
  EXPECT_EQ(um.redo_depth(), 1u);
  set(workbook, "c", 1.0);
  EXPECT_EQ(um.redo_depth(), 0u);
  EXPECT_EQ(um.redo(), false);
}

TEST_F(Undo, DeletedNestedMapsComeBackWithTheirChildren) {
  {
    auto w = doc.write("user");
    MapRef s = sheets.insert_map(w, "s1");
    MapRef cells = s.insert_map(w, "cells");
    InEntry e[] = {{"v", 5.0}, {"f", "=2+3"}};
    cells.insert(w, "c1", InValue::map(e));
    InValue ids[] = {"r0", "r1", "r2"};
    s.insert(w, "rowOrder", InValue::array(ids));
  }
  const std::string before = render_doc(doc);
  {
    auto w = doc.write("structure");
    sheets.remove(w, "s1");
  }
  EXPECT_EQ(render_doc(doc), "{}");
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(render_doc(doc), before);
  ASSERT_EQ(um.redo(), true);
  EXPECT_EQ(render_doc(doc), "{}");
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(render_doc(doc), before);
  // Edits inside the restored map are undone in turn.
  {
    auto w = doc.write("user");
    sheets.get(w, "s1")->as_map().get(w, "cells")->as_map().get(w, "c1")->as_map().insert(w, "v", 6.0);
  }
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(render_doc(doc), before);
}

TEST_F(Undo, ArrayEditsAreUndoneInPlace) {
  {
    auto w = doc.write("user");
    InValue ids[] = {"a", "b", "c", "d"};
    sheets.insert(w, "order", InValue::array(ids));
  }
  const std::string before = render_doc(doc);
  {
    auto w = doc.write("structure");
    ArrayRef a = sheets.get(w, "order")->as_array();
    a.remove_range(w, 1, 2);
    a.insert(w, 1, "x");
  }
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(render_doc(doc), before);
}

TEST_F(Undo, UndoTransactionEmitsEventsUpdatesAndMarks) {
  set(workbook, "a", 1.0);
  std::vector<std::vector<std::uint8_t>> updates;
  auto usub = doc.observe_updates([&](std::span<const std::uint8_t> u) { updates.emplace_back(u.begin(), u.end()); });
  std::vector<std::string> log;
  auto dsub = doc.observe_deep(workbook, [&](const Txn& txn, std::span<const Event> events) {
    log.push_back(fmt::format("event origin-is-manager={} undoing={} keys={}", txn.origin() == um.origin(),
                              um.undoing(), events.size()));
  });
  auto psub = um.observe_popped([&](const PoppedStep& s) {
    log.push_back(fmt::format("popped undo={} undoing={}", s.undo, um.undoing()));
  });
  Doc peer(2);
  apply_bytes(peer, doc.read().encode_state());
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(log, (std::vector<std::string>{"event origin-is-manager=true undoing=true keys=1",
                                           "popped undo=true undoing=true"}));
  ASSERT_EQ(updates.size(), 1u);
  apply_bytes(peer, updates[0]);
  EXPECT_EQ(render_doc(peer), render_doc(doc));
  EXPECT_FALSE(um.undoing());
}

TEST_F(Undo, BusyDocumentFailsAtOnceAndChangesNothing) {
  set(workbook, "a", 1.0);
  {
    auto r = doc.read();
    EXPECT_FALSE(um.undo().has_value());
    EXPECT_EQ(um.undo_depth(), 1u);
  }
  EXPECT_EQ(um.undo(), true);
  EXPECT_EQ(um.redo_depth(), 1u);
}

TEST_F(Undo, RemoteChangesAreNotUndone) {
  set(workbook, "mine", 1.0);
  Doc other(5);
  {
    auto w = other.write("user");
    w.get_or_create_map("workbook").insert(w, "theirs", 1.0);
  }
  apply_bytes(doc, other.read().encode_state());
  EXPECT_EQ(um.undo_depth(), 1u);
  ASSERT_EQ(um.undo(), true);
  EXPECT_EQ(get(workbook, "mine"), "-");
  EXPECT_EQ(get(workbook, "theirs"), "1");
}

}  // namespace
}  // namespace vek::collab
