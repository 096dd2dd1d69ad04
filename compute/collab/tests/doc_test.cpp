#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <thread>

#include "vek/collab/testing/render.hpp"
#include "vek/types/panic.hpp"

namespace vek::collab {
namespace {

using testing::apply_bytes;
using testing::render_doc;

std::string panic_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const vek::Panic& p) {
    return p.message();
  }
  return "";
}

std::vector<std::uint8_t> full_state(const Doc& d) { return d.read().encode_state(); }

TEST(DocClientId, RandomIdsAreNonZero32BitAndDiffer) {
  Doc a, b;
  EXPECT_NE(a.client_id(), 0u);
  EXPECT_LT(a.client_id(), 1ull << 32);
  EXPECT_NE(a.client_id(), b.client_id());
  Doc c(0xFFFFFFFFFFFFFFFDull);
  EXPECT_EQ(c.client_id(), 0xFFFFFFFFFFFFFFFDull);
  EXPECT_EQ(panic_message([] { Doc d(kVirtualClientId); }), "client_id collides with virtual CellId namespace");
}

TEST(DocClientId, RemoteUpdateUnderOurIdPicksANewOne) {
  Doc a(77);
  {
    auto w = a.write();
    w.get_or_create_map("workbook").insert(w, "k", 1.0);
  }
  Doc b(77);
  apply_bytes(b, full_state(a));
  EXPECT_NE(b.client_id(), 77u);
  // Our next writes use the new id and do not collide with the remote ones.
  {
    auto w = b.write();
    w.get_or_create_map("workbook").insert(w, "k2", 2.0);
  }
  apply_bytes(a, full_state(b));
  EXPECT_EQ(render_doc(a), render_doc(b));
  // A remote update under another id keeps ours.
  Doc c(5);
  apply_bytes(c, full_state(a));
  EXPECT_EQ(c.client_id(), 5u);
}

TEST(DocRoots, LookUpWithoutCreating) {
  Doc d(1);
  {
    auto r = d.read();
    EXPECT_FALSE(d.find_map(r, "security"));
  }
  for (const char* n : {"workbook", "sheets", "security"}) d.root_map(n);
  auto r = d.read();
  EXPECT_TRUE(d.find_map(r, "security"));
  EXPECT_FALSE(d.find_map(r, "other"));
  // Roots without content do not show in the encoded state.
  EXPECT_EQ(r.encode_state(), (std::vector<std::uint8_t>{0, 0}));
}

TEST(DocEncoding, FreshDocumentAndEmptyStateVector) {
  Doc d(1);
  auto r = d.read();
  EXPECT_EQ(r.encode_state(), (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(r.state_vector().encode(), (std::vector<std::uint8_t>{0}));
  auto u = Update::decode(std::vector<std::uint8_t>{0, 0});
  ASSERT_TRUE(u);
  EXPECT_EQ(u->struct_count(), 0u);
}

TEST(DocEncoding, DecodeErrorsCarryTheirTexts) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0}},
      {"struct count without structs", {1, 1, 5, 0}},
      {"unknown content type", {1, 1, 5, 0, 0x1F, 0, 0}},
      {"unknown value tag", {1, 1, 5, 0, 8, 1, 1, 'a', 1, 100, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = Update::decode(c.bytes);
    ASSERT_FALSE(u);
    EXPECT_EQ(u.error().kind, DocErrorKind::DecodeUpdate);
    EXPECT_TRUE(u.error().display().starts_with("Failed to decode update: ")) << u.error().display();
  }
  auto sv = StateVector::decode(std::vector<std::uint8_t>{2, 1});
  ASSERT_FALSE(sv);
  EXPECT_TRUE(sv.error().display().starts_with("Failed to decode state vector: "));
  EXPECT_EQ((DocError{DocErrorKind::EncodeDiff, "x"}).display(), "Failed to encode diff: x");
  EXPECT_EQ((DocError{DocErrorKind::ApplyUpdate, "x"}).display(), "Failed to apply update: x");
}

TEST(DocEncoding, EveryTruncationOfAnUpdateFailsAtDecode) {
  Doc d(3);
  {
    auto w = d.write();
    MapRef m = w.get_or_create_map("workbook");
    m.insert(w, "s", "text");
    m.insert(w, "n", 1.5);
    m.insert_map(w, "m").insert(w, "x", InValue::integer(5));
    w.get_or_create_array("list").insert(w, 0, "a");
  }
  {
    auto w = d.write();
    w.get_or_create_map("workbook").remove(w, "s");
  }
  auto bytes = full_state(d);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    auto u = Update::decode(std::span(bytes.data(), n));
    EXPECT_FALSE(u) << "prefix of " << n << " bytes decoded";
  }
  EXPECT_TRUE(Update::decode(bytes));
}

TEST(DocValues, EveryKindReadsBackWithItsKind) {
  Doc d(1);
  MapRef m = d.root_map("workbook");
  const std::uint8_t raw[] = {1, 2, 3};
  InValue list[] = {InValue::number(1), "two"};
  InEntry obj[] = {{"a", InValue::boolean(true)}};
  {
    auto w = d.write();
    m.insert(w, "u", InValue::undefined());
    m.insert(w, "n", InValue::null());
    m.insert(w, "b", InValue::boolean(true));
    m.insert(w, "d", 2.5);
    m.insert(w, "whole", 5.0);
    m.insert(w, "i", InValue::integer(-9000000000000000000));
    m.insert(w, "s", "héllo");
    m.insert(w, "y", InValue::bytes(raw));
    m.insert(w, "l", InValue::list(list));
    m.insert(w, "o", InValue::object(obj));
    m.insert_map(w, "map");
    m.insert_array(w, "arr");
  }
  // Read here, and again after a trip through the encoding.
  Doc e(2);
  apply_bytes(e, full_state(d));
  for (Doc* doc : {&d, &e}) {
    auto r = doc->read();
    MapRef mm = *doc->find_map(r, "workbook");
    EXPECT_EQ(mm.get(r, "u")->kind(), ValueKind::Undefined);
    EXPECT_EQ(mm.get(r, "n")->kind(), ValueKind::Null);
    EXPECT_TRUE(mm.get(r, "b")->as_bool());
    EXPECT_EQ(mm.get(r, "d")->as_double(), 2.5);
    // Whole numbers travel as varints and still read as doubles; only the
    // 64-bit integer kind reads as an integer.
    EXPECT_EQ(mm.get(r, "whole")->kind(), ValueKind::Double);
    EXPECT_EQ(mm.get(r, "i")->as_int64(), -9000000000000000000);
    EXPECT_EQ(mm.get(r, "s")->as_string(), "héllo");
    EXPECT_EQ(mm.get(r, "y")->as_bytes().size(), 3u);
    EXPECT_EQ(mm.get(r, "l")->size(), 2u);
    EXPECT_EQ(mm.get(r, "l")->at(1).as_string(), "two");
    EXPECT_TRUE(mm.get(r, "o")->find("a")->as_bool());
    EXPECT_EQ(mm.get(r, "map")->kind(), ValueKind::Map);
    EXPECT_EQ(mm.get(r, "arr")->kind(), ValueKind::Array);
    EXPECT_FALSE(mm.get(r, "missing"));
    EXPECT_EQ(mm.size(r), 12u);
  }
}

TEST(DocValues, NumberTagsDecodeToDoubleAndOnlyTag122ToInteger) {
  // One map entry "k" per value: client 1, clock 0, parent root "m".
  auto update = [](std::vector<std::uint8_t> any) {
    std::vector<std::uint8_t> u = {1, 1, 1, 0, 0x28, 1, 1, 'm', 1, 'k', 1};
    u.insert(u.end(), any.begin(), any.end());
    u.push_back(0);
    return u;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> any;
    ValueKind kind;
    double d;
    std::int64_t i;
  } cases[] = {
      {"varint", {125, 0x45}, ValueKind::Double, -5, 0},
      {"float32", {124, 0x3F, 0xC0, 0, 0}, ValueKind::Double, 1.5, 0},
      {"float64", {123, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, ValueKind::Double, 3.141592653589793, 0},
      {"bigint", {122, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, ValueKind::Int64, 0, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(9);
    apply_bytes(d, update(c.any));
    auto r = d.read();
    auto v = d.find_map(r, "m")->get(r, "k");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->kind(), c.kind);
    if (c.kind == ValueKind::Double) {
      EXPECT_EQ(v->as_double(), c.d);
    } else {
      EXPECT_EQ(v->as_int64(), c.i);
    }
  }
}

TEST(DocMap, InsertReplaceRemoveAndIterationOrder) {
  Doc d(1);
  MapRef m = d.root_map("workbook");
  {
    auto w = d.write();
    m.insert(w, "b", 1.0);
    m.insert(w, "a", 2.0);
    m.insert(w, "c", 3.0);
  }
  {
    auto w = d.write();
    m.insert(w, "b", 10.0);  // replacing keeps the key's place
    m.remove(w, "a");
    m.remove(w, "never");  // no-op
    m.insert(w, "a", 20.0);
  }
  auto r = d.read();
  std::vector<std::string> keys;
  m.for_each(r, [&](std::string_view k, const Value&) { keys.emplace_back(k); });
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(m.get(r, "b")->as_double(), 10.0);
  EXPECT_EQ(m.size(r), 3u);
}

TEST(DocMap, RepeatedRootKeyWritesInSeparateTransactions) {
  // Each overwrite deletes the previous struct; merging the deleted run must
  // stop at the front of the client's struct list.
  Doc d(1);
  MapRef m = d.root_map("sheets");
  for (int i = 0; i < 5; ++i) {
    auto w = d.write();
    m.insert(w, "a", static_cast<double>(i));
  }
  auto r = d.read();
  EXPECT_EQ(m.get(r, "a")->as_double(), 4.0);
  Doc copy(2);
  apply_bytes(copy, full_state(d));
  EXPECT_EQ(render_doc(copy), render_doc(d));
}

TEST(DocMap, NestedMapsFromPreparedEntries) {
  Doc d(1);
  MapRef m = d.root_map("sheets");
  {
    auto w = d.write();
    InValue order[] = {"r0", "r1"};
    InEntry inner[] = {{"v", 5.0}};
    InEntry entries[] = {{"cells", InValue::map(inner)}, {"rowOrder", InValue::array(order)}, {"name", "S"}};
    m.insert(w, "s1", InValue::map(entries));
    MapRef fresh = m.insert_map(w, "s2");
    fresh.insert(w, "x", 1.0);
  }
  auto r = d.read();
  MapRef s1 = m.get(r, "s1")->as_map();
  EXPECT_EQ(s1.get(r, "cells")->as_map().get(r, "v")->as_double(), 5.0);
  EXPECT_EQ(s1.get(r, "rowOrder")->as_array().get(r, 1)->as_string(), "r1");
  EXPECT_EQ(m.get(r, "s2")->as_map().get(r, "x")->as_double(), 1.0);
}

TEST(DocArray, InsertPushRemoveAndIndexes) {
  Doc d(1);
  ArrayRef a;
  {
    auto w = d.write();
    a = w.get_or_create_array("list");
    std::vector<std::string> ids = {"a", "b", "c", "d"};
    std::vector<InValue> vals(ids.begin(), ids.end());
    a.insert_list(w, 0, vals);
  }
  // One insertion of a list is one struct.
  EXPECT_EQ(Update::decode(full_state(d))->struct_count(), 1u);
  {
    auto w = d.write();
    a.insert(w, 2, "x");
    a.push(w, "z");
    a.remove_range(w, 0, 1);
    MapRef m = a.insert_map(w, 1);
    m.insert(w, "k", 1.0);
  }
  auto r = d.read();
  std::vector<std::string> got;
  a.for_each(r, [&](std::uint32_t, const Value& v) {
    got.push_back(v.kind() == ValueKind::String ? std::string(v.as_string()) : "map");
  });
  EXPECT_EQ(got, (std::vector<std::string>{"b", "map", "x", "c", "d", "z"}));
  EXPECT_EQ(a.length(r), 6u);
  EXPECT_EQ(a.get(r, 5)->as_string(), "z");
  EXPECT_FALSE(a.get(r, 6));
}

TEST(DocArray, OutOfRangeEditsPanic) {
  Doc d(1);
  auto w = d.write();
  ArrayRef a = w.get_or_create_array("list");
  a.push(w, 1.0);
  EXPECT_NE(panic_message([&] { a.insert(w, 5, 1.0); }), "");
  EXPECT_NE(panic_message([&] { a.remove_range(w, 0, 2); }), "");
}

TEST(DocArray, AppendsOfOneClientSquashIntoOneStruct) {
  Doc d(1);
  ArrayRef a;
  {
    auto w = d.write();
    a = w.get_or_create_array("list");
  }
  for (int i = 0; i < 200; ++i) {
    auto w = d.write();
    a.push(w, InValue::number(i));
  }
  {
    auto w = d.write();
    for (int i = 0; i < 200; ++i) a.push(w, InValue::number(i));
  }
  EXPECT_EQ(Update::decode(full_state(d))->struct_count(), 1u);
  auto r = d.read();
  EXPECT_EQ(a.length(r), 400u);
  EXPECT_EQ(a.get(r, 399)->as_double(), 199.0);
}

TEST(DocSync, DiffCarriesOnlyWhatTheOtherSideLacks) {
  Doc a(1), b(2);
  {
    auto w = a.write();
    w.get_or_create_map("workbook").insert(w, "x", 1.0);
  }
  apply_bytes(b, full_state(a));
  {
    auto w = a.write();
    w.get_or_create_map("workbook").insert(w, "y", 2.0);
  }
  auto diff = a.read().encode_diff(b.read().state_vector());
  EXPECT_EQ(Update::decode(diff)->struct_count(), 1u);  // y only
  apply_bytes(b, diff);
  EXPECT_EQ(render_doc(a), render_doc(b));
  auto sv = StateVector::decode(a.read().state_vector().encode());
  ASSERT_TRUE(sv);
  EXPECT_EQ(sv->get(1), 2u);
}

TEST(DocSync, PendingStructsWaitForTheirDependencies) {
  Doc a(1);
  std::vector<std::vector<std::uint8_t>> updates;
  auto sub = a.observe_updates([&](std::span<const std::uint8_t> u) { updates.emplace_back(u.begin(), u.end()); });
  MapRef m = a.root_map("workbook");
  {
    auto w = a.write();
    m.insert_map(w, "inner");
  }
  {
    auto w = a.write();
    m.get(w, "inner")->as_map().insert(w, "k", 1.0);
  }
  {
    auto w = a.write();
    m.remove(w, "inner");
  }
  ASSERT_EQ(updates.size(), 3u);
  Doc b(2);
  apply_bytes(b, updates[2]);
  apply_bytes(b, updates[1]);
  EXPECT_EQ(render_doc(b), "{}");
  apply_bytes(b, updates[0]);
  EXPECT_EQ(render_doc(b), render_doc(a));
}

// A pending struct that the other side holds in part goes out cut where the
// other side's state ends: text (a surrogate pair cut in two becomes U+FFFD
// on both sides, as when the struct itself is cut) and plain values.
TEST(DocSync, PendingStructsGoOutCutWhereTheOtherSideHoldsTheirStart) {
  // Structs of client 7 from `clock`, one after the other: the first in the
  // root when it starts at clock 0, else after clock - 1.
  struct Piece {
    std::uint8_t content;  // 4 text, 8 values
    std::vector<std::uint8_t> body;
    std::uint8_t length;  // in clocks
  };
  auto update = [](std::string_view root, std::uint8_t clock, const std::vector<Piece>& pieces) {
    std::vector<std::uint8_t> u = {1, static_cast<std::uint8_t>(pieces.size()), 7, clock};
    for (const Piece& p : pieces) {
      if (clock == 0) {
        u.insert(u.end(), {p.content, 1, static_cast<std::uint8_t>(root.size())});
        u.insert(u.end(), root.begin(), root.end());
      } else {
        u.insert(u.end(), {static_cast<std::uint8_t>(p.content | 0x80), 7, static_cast<std::uint8_t>(clock - 1)});
      }
      u.insert(u.end(), p.body.begin(), p.body.end());
      clock = static_cast<std::uint8_t>(clock + p.length);
    }
    u.push_back(0);  // no deletions
    return u;
  };
  auto text = [](std::string_view t, std::uint8_t utf16_length) {
    Piece p{4, {static_cast<std::uint8_t>(t.size())}, utf16_length};
    p.body.insert(p.body.end(), t.begin(), t.end());
    return p;
  };
  auto numbers = [](std::initializer_list<std::uint8_t> v) {
    Piece p{8, {static_cast<std::uint8_t>(v.size())}, static_cast<std::uint8_t>(v.size())};
    for (std::uint8_t n : v) p.body.insert(p.body.end(), {125, n});
    return p;
  };
  const std::string pair = "\xF0\x9F\x98\x80", replaced = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> held;     // what the other side holds of client 7
    std::vector<std::uint8_t> pending;  // the struct waiting here
    std::string want;
  } cases[] = {
      {"text cut between characters", update("text", 0, {text("xy", 2), text("ab", 2)}),
       update("text", 2, {text("ab" + pair + "cd", 6)}), "{\"text\":{\"$text\":\"xyab" + pair + "cd\"}}"},
      {"text cut inside a surrogate pair", update("text", 0, {text("xy", 2), text("ab" + replaced, 3)}),
       update("text", 2, {text("ab" + pair + "cd", 6)}),
       "{\"text\":{\"$text\":\"xyab" + replaced + replaced + "cd\"}}"},
      {"values", update("list", 0, {numbers({1, 2}), numbers({3, 4})}), update("list", 2, {numbers({3, 4, 5, 6})}),
       "{\"list\":{\"$array\":[1,2,3,4,5,6]}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc here(1), there(2), direct(3);
    apply_bytes(here, c.pending);
    EXPECT_EQ(render_doc(here), "{}");
    apply_bytes(there, c.held);
    apply_bytes(direct, c.held);
    apply_bytes(direct, c.pending);
    StateVector sv = there.read().state_vector();
    apply_bytes(there, here.read().encode_diff(sv));
    EXPECT_EQ(render_doc(there), c.want);
    EXPECT_EQ(render_doc(direct), c.want);
    // The whole pending struct goes to a side that holds nothing of it.
    Doc fresh(4);
    apply_bytes(fresh, here.read().encode_state());
    apply_bytes(fresh, c.held);
    EXPECT_EQ(render_doc(fresh), render_doc(direct));
  }
}

TEST(DocTxn, ReadersRunTogetherAndWritersWaitOrFailAtOnce) {
  Doc d(1);
  MapRef m = d.root_map("workbook");
  {
    auto w = d.write();
    for (int i = 0; i < 100; ++i) m.insert(w, std::to_string(i), InValue::number(i));
  }
  std::atomic<int> sum{0};
  std::vector<std::thread> threads;
  auto held = d.read();
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      auto r = d.read();
      double s = 0;
      m.for_each(r, [&](std::string_view, const Value& v) { s += v.as_double(); });
      sum += static_cast<int>(s);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(sum.load(), 4 * 4950);
  EXPECT_FALSE(d.try_write("user"));
  {
    ReadTxn gone = std::move(held);
  }
  EXPECT_TRUE(d.try_write("user"));
}

TEST(DocTxn, SubscribingInsideATransactionPanics) {
  Doc d(1);
  MapRef m = d.root_map("workbook");
  {
    auto r = d.read();
    EXPECT_EQ(panic_message([&] { d.observe_updates([](auto) {}); }),
              "subscribe_update_v1 must be called outside any active transaction of the document "
              "(typically from engine construction)");
    EXPECT_NE(panic_message([&] { d.observe_deep(m, [](const Txn&, auto) {}); }), "");
  }
  // From inside a commit: the panic reaches the committer once the commit is complete.
  auto sub = d.observe_updates([&](auto) { d.observe_updates([](auto) {}); });
  EXPECT_NE(panic_message([&] {
              auto w = d.write();
              m.insert(w, "k", 1.0);
              w.commit();
            }),
            "");
  auto r = d.read();
  EXPECT_EQ(m.get(r, "k")->as_double(), 1.0);
}

TEST(DocUpdates, OneUpdatePerChangingTransactionInCommitOrder) {
  Doc d(1);
  std::vector<std::vector<std::uint8_t>> updates;
  auto sub = d.observe_updates([&](std::span<const std::uint8_t> u) { updates.emplace_back(u.begin(), u.end()); });
  MapRef m = d.root_map("workbook");
  { auto w = d.write("user"); m.insert(w, "a", 1.0); }
  { auto w = d.write("formula"); m.insert(w, "b", 2.0); }
  { auto w = d.write("user"); m.remove(w, "missing"); }  // no change, no update
  { auto w = d.write(); m.remove(w, "a"); }
  ASSERT_EQ(updates.size(), 3u);
  Doc e(2);
  for (auto& u : updates) apply_bytes(e, u);
  EXPECT_EQ(render_doc(e), render_doc(d));
  sub.reset();
  { auto w = d.write(); m.insert(w, "c", 3.0); }
  EXPECT_EQ(updates.size(), 3u);
}

// Texts of many lengths rewritten over and over, and text values equal to
// long keys (a cell id keying one map and naming it in another): storage
// given back is reused, and no live text or key is ever overwritten.
TEST(DocStorage, ReusedStorageNeverOverwritesLiveTextsOrKeys) {
  Doc d(1);
  std::mt19937 rng(3);
  std::map<std::string, std::string> texts;  // key -> live text under "t"
  std::vector<std::string> cell_keys;
  for (int round = 0; round < 60; ++round) {
    auto w = d.write();
    MapRef t = w.get_or_create_map("t");
    MapRef cells = w.get_or_create_map("cells"), pos = w.get_or_create_map("pos"), ids = w.get_or_create_map("ids");
    for (int k = 0; k < 12; ++k) {
      std::string key = fmt::format("t{}", rng() % 20);
      std::string text(1 + rng() % (rng() % 4 == 0 ? 3000 : 90), static_cast<char>('a' + round % 26));
      text.back() = static_cast<char>('A' + k);
      t.insert(w, key, text);
      texts[key] = text;
    }
    // As the workbook writes a cell: its id keys `cells` and `ids` and is the
    // value under its position in `pos`. The previous round's position goes.
    std::string cell = fmt::format("{:032x}", 0x1000 + round), at = fmt::format("{:032x}:{:032x}", round, round + 1);
    cells.insert(w, cell, InValue::number(round));
    pos.insert(w, at, cell);
    ids.insert(w, cell, at);
    if (round > 0) {
      pos.remove(w, fmt::format("{:032x}:{:032x}", round - 1, round));
      ids.remove(w, cell_keys.back());
    }
    cell_keys.push_back(cell);
  }
  auto check = [&](Doc& doc) {
    auto r = doc.read();
    MapRef t = *doc.find_map(r, "t");
    for (const auto& [key, text] : texts) EXPECT_EQ(t.get(r, key)->as_string(), text) << key;
    std::vector<std::string> keys;
    doc.find_map(r, "cells")->for_each(r, [&](std::string_view k, const Value&) { keys.emplace_back(k); });
    EXPECT_EQ(keys, cell_keys);
    EXPECT_EQ(doc.find_map(r, "pos")->get(r, fmt::format("{:032x}:{:032x}", 59, 60))->as_string(), cell_keys.back());
    EXPECT_EQ(doc.find_map(r, "ids")->get(r, cell_keys.back())->as_string(), fmt::format("{:032x}:{:032x}", 59, 60));
  };
  check(d);
  Doc e(2);
  apply_bytes(e, full_state(d));
  check(e);
}

}  // namespace
}  // namespace vek::collab

namespace vek::collab {
namespace {

// Deleted content gives its storage back; what is written after reads right.
TEST(DocStorage, RewritesReuseTheStorageOfDeletedContent) {
  Doc d(1);
  ArrayRef order;
  MapRef m = d.root_map("workbook");
  {
    auto w = d.write();
    order = w.get_or_create_array("list");
  }
  for (int round = 0; round < 40; ++round) {
    auto w = d.write("structure");
    order.remove_range(w, 0, order.length(w));
    std::vector<std::string> ids;
    for (int i = 0; i < 500; ++i) ids.push_back(fmt::format("{:032x}", round * 1000 + i));
    std::vector<InValue> vals(ids.begin(), ids.end());
    order.insert_list(w, 0, vals);
    const std::string text = fmt::format("text {}", round);
    const std::string longer = fmt::format("a longer value that needs more than sixty-four bytes, round {}", round);
    InValue inner[] = {InValue::number(round), text, InValue::list({})};
    InEntry e[] = {{"round", InValue::number(round)}, {"list", InValue::list(inner)}};
    m.insert(w, "record", InValue::object(e));
    m.insert(w, fmt::format("k{}", round % 3), longer);
  }
  auto check = [](Doc& doc) {
    auto r = doc.read();
    ArrayRef a = doc.find_root(r, "list")->as_array();
    ASSERT_EQ(a.length(r), 500u);
    EXPECT_EQ(a.get(r, 0)->as_string(), fmt::format("{:032x}", 39000));
    EXPECT_EQ(a.get(r, 499)->as_string(), fmt::format("{:032x}", 39499));
    MapRef wb = *doc.find_map(r, "workbook");
    Value rec = *wb.get(r, "record");
    EXPECT_EQ(rec.find("round")->as_double(), 39);
    EXPECT_EQ(rec.find("list")->at(1).as_string(), "text 39");
    EXPECT_EQ(wb.get(r, "k0")->as_string(), "a longer value that needs more than sixty-four bytes, round 39");
    EXPECT_EQ(wb.get(r, "k2")->as_string(), "a longer value that needs more than sixty-four bytes, round 38");
  };
  check(d);
  Doc e(2);
  apply_bytes(e, full_state(d));
  check(e);
}

}  // namespace
}  // namespace vek::collab
