// Replicas editing the same maps and arrays at random, exchanging updates in
// random pairs and orders, converge to the same content.
#include <gtest/gtest.h>

#include <random>

#include "vek/collab/testing/render.hpp"
#include "vek/collab/undo_manager.hpp"

namespace vek::collab {
namespace {

using testing::apply_bytes;
using testing::render_doc;

void sync(Doc& from, Doc& to) {
  if (&from == &to) return;
  StateVector sv = to.read().state_vector();
  std::vector<std::uint8_t> diff = from.read().encode_diff(sv);
  apply_bytes(to, diff);
}

void random_edit(Doc& d, std::mt19937_64& rng, int round) {
  auto pick = [&](std::uint64_t n) { return static_cast<std::uint32_t>(rng() % n); };
  auto w = d.write("user");
  MapRef wb = w.get_or_create_map("workbook");
  ArrayRef list = w.get_or_create_array("list");
  std::string tag = fmt::format("{}:{}", d.client_id(), round);
  switch (pick(9)) {
    case 0:
      wb.insert(w, fmt::format("k{}", pick(5)), InValue::number(pick(100)));
      break;
    case 1:
      wb.remove(w, fmt::format("k{}", pick(5)));
      break;
    case 2: {
      InEntry e[] = {{"v", InValue::number(pick(100))}, {"who", tag}};
      wb.insert(w, fmt::format("m{}", pick(3)), InValue::map(e));
      break;
    }
    case 3: {
      auto m = wb.get(w, fmt::format("m{}", pick(3)));
      if (m && m->kind() == ValueKind::Map) m->as_map().insert(w, fmt::format("x{}", pick(3)), tag);
      break;
    }
    case 4: {
      std::vector<std::string> ids;
      for (std::uint32_t i = 0, n = 1 + pick(4); i < n; ++i) ids.push_back(fmt::format("{}:{}", tag, i));
      std::vector<InValue> vals(ids.begin(), ids.end());
      list.insert_list(w, pick(list.length(w) + 1), vals);
      break;
    }
    case 5: {
      std::uint32_t len = list.length(w);
      if (len == 0) break;
      std::uint32_t at = pick(len);
      list.remove_range(w, at, std::min(len - at, 1 + pick(4)));
      break;
    }
    case 6:
      list.push(w, tag);
      break;
    case 7: {
      MapRef m = list.insert_map(w, pick(list.length(w) + 1));
      m.insert(w, "tag", tag);
      break;
    }
    case 8: {
      // Edit inside a map that sits in the array, if any.
      std::uint32_t len = list.length(w);
      for (std::uint32_t i = 0; i < len; ++i) {
        auto v = list.get(w, i);
        if (v && v->kind() == ValueKind::Map) {
          v->as_map().insert(w, "tag", tag);
          break;
        }
      }
      break;
    }
  }
}

TEST(Convergence, RandomConcurrentEditsConvergeInAnyDeliveryOrder) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    std::vector<std::unique_ptr<Doc>> docs;
    for (ClientId id : {ClientId(5), ClientId(7), ClientId(1) << 40, ClientId(3)}) docs.push_back(std::make_unique<Doc>(id));
    std::vector<std::vector<std::uint8_t>> updates;
    std::vector<Subscription> subs;
    for (auto& d : docs)
      subs.push_back(d->observe_updates([&](std::span<const std::uint8_t> u) { updates.emplace_back(u.begin(), u.end()); }));
    // One replica also undoes now and then.
    UndoManager um(*docs[1], {docs[1]->root_map("workbook")}, UndoOptions{{"user"}, {}, 0});
    for (int round = 0; round < 600; ++round) {
      Doc& d = *docs[rng() % docs.size()];
      random_edit(d, rng, round);
      if (rng() % 10 == 0) {
        ASSERT_TRUE(um.undo().has_value());
      }
      if (rng() % 3 == 0) sync(*docs[rng() % docs.size()], *docs[rng() % docs.size()]);
    }
    for (auto& a : docs) {
      for (auto& b : docs) {
        if (a != b) sync(*a, *b);
      }
    }
    const std::string want = render_doc(*docs[0]);
    for (auto& d : docs) EXPECT_EQ(render_doc(*d), want);
    subs.clear();
    // Every update, delivered in reverse and in shuffled order.
    Doc reversed(100);
    for (auto it = updates.rbegin(); it != updates.rend(); ++it) apply_bytes(reversed, *it);
    EXPECT_EQ(render_doc(reversed), want);
    std::shuffle(updates.begin(), updates.end(), rng);
    Doc shuffled(101);
    for (const auto& u : updates) apply_bytes(shuffled, u);
    EXPECT_EQ(render_doc(shuffled), want);
    // And the full states re-encode to the same content.
    Doc again(102);
    apply_bytes(again, shuffled.read().encode_state());
    EXPECT_EQ(render_doc(again), want);
  }
}

}  // namespace
}  // namespace vek::collab
