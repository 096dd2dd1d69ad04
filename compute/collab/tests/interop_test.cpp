// Interoperation with the npm package yjs, run under Node.js by
// tests/node/yjs_peer.js: documents and updates written by yjs load here with
// the same content, and what we write loads in yjs with the same content.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "vek/collab/testing/render.hpp"
#include "vek/collab/undo_manager.hpp"

namespace vek::collab {
namespace {

using testing::apply_bytes;
using testing::pack_updates;
using testing::read_file;
using testing::render_doc;
using testing::unpack_updates;
using testing::write_file;

const std::string kPeerDir = std::string(VEK_SOURCE_DIR) + "/tests/node";

class YjsInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kPeerDir + "/node_modules/yjs"))
        << "run scripts/setup: it installs the yjs peer into tests/node";
    char tmpl[] = "/tmp/vek_collab_interop_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!HasFailure() && !getenv("VEK_KEEP_TMP")) std::filesystem::remove_all(dir_);
  }

  // Runs the peer; returns its exit code, its output in `out`.
  int peer(const std::string& cmd, std::string* out = nullptr, const std::string& args = "") {
    std::string log = dir_ + "/peer.log";
    std::string line =
        "node '" + kPeerDir + "/yjs_peer.js' " + cmd + " '" + dir_ + "' " + args + " > '" + log + "' 2>&1";
    int rc = std::system(line.c_str());
    if (out) {
      auto bytes = read_file(log);
      out->assign(bytes.begin(), bytes.end());
    }
    return rc;
  }

  std::string file(const std::string& name) { return dir_ + "/" + name; }
  std::string text(const std::string& name) {
    auto b = read_file(file(name));
    return {b.begin(), b.end()};
  }

  std::string dir_;
};

const char* kScenarios[] = {"values", "concurrent", "textxml", "gc_on", "gc_off", "random"};

TEST_F(YjsInterop, DocumentsAndUpdatesWrittenByYjsLoadWithTheSameContent) {
  std::string out;
  ASSERT_EQ(peer("gen", &out), 0) << out;
  for (const char* name : kScenarios) {
    SCOPED_TRACE(name);
    const std::string want = text(std::string(name) + ".json");
    Doc full(1);
    apply_bytes(full, read_file(file(std::string(name) + ".bin")));
    EXPECT_EQ(render_doc(full), want);

    auto updates = unpack_updates(read_file(file(std::string(name) + ".updates")));
    ASSERT_FALSE(updates.empty());
    Doc in_order(2);
    for (const auto& u : updates) apply_bytes(in_order, u);
    EXPECT_EQ(render_doc(in_order), want);

    // Out of order: structs and deletions wait for what they depend on.
    Doc reversed(3);
    for (auto it = updates.rbegin(); it != updates.rend(); ++it) apply_bytes(reversed, *it);
    EXPECT_EQ(render_doc(reversed), want);

    std::mt19937 rng(42);
    auto shuffled = updates;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    Doc mixed(4);
    for (const auto& u : shuffled) apply_bytes(mixed, u);
    EXPECT_EQ(render_doc(mixed), want);
    // Applying everything again changes nothing.
    for (const auto& u : updates) apply_bytes(mixed, u);
    EXPECT_EQ(render_doc(mixed), want);

    // Re-encoded here, for yjs to load (checked below by the peer).
    auto r = full.read();
    write_file(file(std::string(name) + ".ours.bin"), r.encode_state());
    write_file(file(std::string(name) + ".ours.json"), render_doc(full));
  }
  ASSERT_EQ(peer("check", &out), 0) << out;
}

TEST_F(YjsInterop, StatesAndUpdatesWrittenHereLoadInYjs) {
  Doc doc(0x12345678);
  std::vector<std::vector<std::uint8_t>> updates;
  auto sub = doc.observe_updates([&](std::span<const std::uint8_t> u) { updates.emplace_back(u.begin(), u.end()); });
  MapRef wb = doc.root_map("workbook");
  MapRef sheets = doc.root_map("sheets");
  const std::uint8_t raw[] = {0, 1, 2, 254, 255};
  {
    auto w = doc.write("user");
    wb.insert(w, "int", InValue::number(42));
    wb.insert(w, "neg", InValue::number(-7.25));
    wb.insert(w, "negZero", InValue::number(-0.0));
    wb.insert(w, "nan", InValue::number(std::nan("")));
    wb.insert(w, "inf", InValue::number(INFINITY));
    wb.insert(w, "f32", InValue::number(0.25));
    wb.insert(w, "f64", InValue::number(0.1));
    wb.insert(w, "big", InValue::number(1e300));
    wb.insert(w, "schemaVersion", InValue::integer(18));
    wb.insert(w, "minI64", InValue::integer(INT64_MIN));
    wb.insert(w, "text", "héllo \"w\"\n😀");
    wb.insert(w, "yes", InValue::boolean(true));
    wb.insert(w, "nil", InValue::null());
    wb.insert(w, "undef", InValue::undefined());
    wb.insert(w, "bytes", InValue::bytes(raw));
    InValue inner[] = {InValue::number(1), "x", InValue::null()};
    InEntry obj[] = {{"b", InValue::list(inner)}, {"a", InValue::boolean(false)}};
    wb.insert(w, "obj", InValue::object(obj));
    wb.insert(w, "list", InValue::list(inner));
  }
  {
    auto w = doc.write("user");
    MapRef s = sheets.insert_map(w, "s1");
    MapRef cells = s.insert_map(w, "cells");
    for (int i = 0; i < 30; ++i) {
      InEntry e[] = {{"v", InValue::number(i)}, {"f", "=1+1"}};
      cells.insert(w, fmt::format("c{}", i), InValue::map(e));
    }
    ArrayRef order = s.insert_array(w, "rowOrder");
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(fmt::format("r{}", i));
    std::vector<InValue> vals(ids.begin(), ids.end());
    order.insert_list(w, 0, vals);
  }
  {
    auto w = doc.write("structure");
    ArrayRef order = sheets.get(w, "s1")->as_map().get(w, "rowOrder")->as_array();
    order.insert(w, 5, "new5");
    order.remove_range(w, 10, 3);
    order.push(w, "last");
    MapRef m = order.insert_map(w, 0);
    m.insert(w, "k", InValue::number(1));
    ArrayRef a = order.push_array(w);
    a.push(w, InValue::number(9));
    MapRef cells = sheets.get(w, "s1")->as_map().get(w, "cells")->as_map();
    cells.remove(w, "c3");
    cells.insert(w, "c4", "plain");
    wb.remove(w, "nil");
    wb.remove(w, "missing");
    wb.insert(w, "int", InValue::number(43));
  }
  {
    auto w = doc.write();
    MapRef s = sheets.get(w, "s1")->as_map();
    InEntry p1[] = {{"name", "Sheet1"}};
    s.insert(w, "properties", InValue::map(p1));
    InEntry p2[] = {{"name", "Renamed"}};
    s.insert(w, "properties", InValue::map(p2));
  }
  {
    auto w = doc.write();
    ArrayRef l = w.get_or_create_array("list");
    for (int i = 0; i < 30; ++i) l.insert(w, static_cast<std::uint32_t>(i / 2), InValue::number(i));
    l.remove_range(w, 3, 4);
  }
  // Undo and redo write ordinary updates: a deleted sheet comes back with its
  // children, an undone insertion goes again.
  {
    UndoManager um(doc, {sheets, wb}, UndoOptions{{"user", "structure"}, {}, 0});
    {
      auto w = doc.write("structure");
      sheets.remove(w, "s1");
    }
    {
      auto w = doc.write("user");
      wb.insert(w, "late", "x");
    }
    ASSERT_EQ(um.undo(), true);
    ASSERT_EQ(um.undo(), true);
    ASSERT_EQ(um.redo(), true);
    ASSERT_EQ(um.undo(), true);
  }
  EXPECT_EQ(updates.size(), 11u);
  sub.reset();
  write_file(file("built.ours.bin"), doc.read().encode_state());
  write_file(file("built.ours.json"), render_doc(doc));
  write_file(file("built.ours.updates"), pack_updates(updates));

  // Our own full state loads back here too.
  Doc back(9);
  apply_bytes(back, doc.read().encode_state());
  EXPECT_EQ(render_doc(back), render_doc(doc));

  std::string out;
  ASSERT_EQ(peer("check", &out), 0) << out;
}

TEST_F(YjsInterop, TwoWaySyncOfConcurrentEditsConverges) {
  std::string out;
  ASSERT_EQ(peer("gen", &out), 0) << out;
  for (ClientId id : {ClientId(300), ClientId(50)}) {  // above and below the yjs client 200
    SCOPED_TRACE(id);
    Doc a(id);
    apply_bytes(a, read_file(file("sync_base.bin")));
    StateVector base = a.read().state_vector();
    {
      auto w = a.write("user");
      MapRef wb = w.get_or_create_map("workbook");
      wb.insert(w, "title", "from us");
      wb.insert(w, "oursOnly", InValue::number(id));
      MapRef s = w.get_or_create_map("sheets").get(w, "s")->as_map();
      s.get(w, "cells")->as_map().insert(w, "a", "ours");
      s.get(w, "cells")->as_map().insert(w, "c", InValue::number(3));
      ArrayRef order = s.get(w, "rowOrder")->as_array();
      order.insert(w, 2, "o1");
      order.remove_range(w, 3, 1);
      InEntry by[] = {{"by", "us"}};
      s.insert(w, "props", InValue::map(by));
    }
    apply_bytes(a, read_file(file("sync_b_edit.bin")));
    write_file(file("sync_after.ours.json"), render_doc(a));
    write_file(file("sync_a_edit.ours.upd"), a.read().encode_diff(base));
    ASSERT_EQ(peer("check", &out), 0) << out;
    // Both sides chose the same winner for every key and the same order.
    EXPECT_NE(render_doc(a).find("\"title\":"), std::string::npos);
  }
}

// Random traces written by yjs (see randomTrace in yjs_peer.js): how many,
// from which seed. A longer run sets VEK_YJS_TRACES=3000, and
// VEK_YJS_FIRST_TRACE to move on to other seeds.
int env_number(const char* name, int fallback) {
  const char* v = getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

struct Trace {
  std::string name, want;
  std::vector<std::vector<std::uint8_t>> updates;
  std::vector<std::uint8_t> split;  // per update: which of two replicas holds it
};

class YjsTraces : public YjsInterop {
 protected:
  std::vector<Trace> traces() {
    const int first = env_number("VEK_YJS_FIRST_TRACE", 1);
    const int count = env_number("VEK_YJS_TRACES", 120);
    std::string out;
    EXPECT_EQ(peer("traces", &out, fmt::format("{} {}", first, count)), 0) << out;
    std::vector<Trace> all;
    for (int seed = first; seed < first + count; ++seed) {
      Trace t;
      t.name = fmt::format("trace{}", seed);
      t.want = text(t.name + ".json");
      t.updates = unpack_updates(read_file(file(t.name + ".updates")));
      t.split = read_file(file(t.name + ".split"));
      all.push_back(std::move(t));
    }
    return all;
  }
  // Stops a run of many traces at the first few failures.
  bool too_many_failures() { return ::testing::Test::HasFailure() && ++failed_ > 3; }
  int failed_ = 0;
};

// Every update of a trace in the order yjs emitted them, in a shuffled order
// and as yjs's full state; our own full state loads back in yjs.
TEST_F(YjsTraces, RandomMultiClientTracesGiveWhatYjsGives) {
  for (const Trace& t : traces()) {
    SCOPED_TRACE(t.name);
    Doc in_order(11);
    for (const auto& u : t.updates) apply_bytes(in_order, u);
    EXPECT_EQ(render_doc(in_order), t.want);

    std::mt19937 rng(static_cast<unsigned>(t.updates.size()));
    auto shuffled = t.updates;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    Doc mixed(12);
    for (const auto& u : shuffled) apply_bytes(mixed, u);
    EXPECT_EQ(render_doc(mixed), t.want);

    Doc full(13);
    apply_bytes(full, read_file(file(t.name + ".bin")));
    EXPECT_EQ(render_doc(full), t.want);
    write_file(file(t.name + ".ours.bin"), mixed.read().encode_state());
    write_file(file(t.name + ".ours.json"), render_doc(mixed));
    if (too_many_failures()) break;
  }
  std::string out;
  ASSERT_EQ(peer("check", &out), 0) << out;
}

// Two replicas each holding part of a trace, with structs and deletions still
// waiting for what they depend on, converge in one exchange of state vector
// and diff each way: between two of ours, and between ours and yjs.
TEST_F(YjsTraces, OneExchangeEachWayConverges) {
  auto all = traces();
  std::vector<std::unique_ptr<Doc>> ours_vs_yjs;
  for (const Trace& t : all) {
    SCOPED_TRACE(t.name);
    Doc a(21), b(22);
    auto yjs_side = std::make_unique<Doc>(23);
    for (std::size_t i = 0; i < t.updates.size(); ++i) {
      apply_bytes(t.split.at(i) == 0 ? a : b, t.updates[i]);
      if (t.split[i] == 0) apply_bytes(*yjs_side, t.updates[i]);
    }
    StateVector sa = a.read().state_vector(), sb = b.read().state_vector();
    auto to_b = a.read().encode_diff(sb);
    auto to_a = b.read().encode_diff(sa);
    apply_bytes(a, to_a);
    apply_bytes(b, to_b);
    EXPECT_EQ(render_doc(a), t.want);
    EXPECT_EQ(render_doc(b), t.want);
    write_file(file(t.name + ".ours.sv"), yjs_side->read().state_vector().encode());
    ours_vs_yjs.push_back(std::move(yjs_side));
    if (too_many_failures()) return;
  }
  std::string out;
  ASSERT_EQ(peer("exchange", &out), 0) << out;
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Trace& t = all[k];
    SCOPED_TRACE(t.name);
    Doc& ours = *ours_vs_yjs[k];
    auto sv = StateVector::decode(read_file(file(t.name + ".yjs.sv")));
    ASSERT_TRUE(sv);
    write_file(file(t.name + ".ours.diff"), ours.read().encode_diff(*sv));
    apply_bytes(ours, read_file(file(t.name + ".yjs.diff")));
    EXPECT_EQ(render_doc(ours), t.want);
  }
  ASSERT_EQ(peer("check", &out), 0) << out;
}

}  // namespace
}  // namespace vek::collab
