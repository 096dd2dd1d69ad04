// The update entry points (decoding updates and state vectors, applying
// updates) under hostile input and failing memory: nothing escapes them as an
// exception, declared sizes allocate nothing before their bytes exist, and a
// failure part way through leaves a document that takes the update again.
#include <gtest/gtest.h>

#include <random>

#include "vek/collab/testing/render.hpp"
#include "vek/testing/failing_allocation.hpp"

namespace vek::collab {
namespace {

using testing::apply_bytes;
using testing::render_doc;

// Runs `fn` with the n-th allocation failing (none when n < 0); returns how
// many of the budget it used (n + 1 when the failure came).
template <class F>
long with_failing_allocation(long n, F&& fn) {
  if (n < 0) {
    fn();
    return 0;
  }
  vek::testing::FailingAllocation failing(static_cast<std::size_t>(n));
  fn();
  return failing.fired() ? n + 1 : static_cast<long>(failing.count());
}

// Updates of five replicas editing maps (two deep, keys short and long) and
// arrays concurrently, with partial syncs between them.
std::vector<std::vector<std::uint8_t>> concurrent_updates() {
  std::vector<std::unique_ptr<Doc>> docs;
  for (ClientId id : {ClientId(3), ClientId(40), ClientId(1) << 35, ClientId(7), ClientId(99)})
    docs.push_back(std::make_unique<Doc>(id));
  std::vector<std::vector<std::uint8_t>> out;
  std::vector<Subscription> subs;
  for (auto& d : docs)
    subs.push_back(d->observe_updates([&](std::span<const std::uint8_t> u) { out.emplace_back(u.begin(), u.end()); }));
  std::mt19937_64 rng(5);
  auto pick = [&](std::uint64_t n) { return static_cast<std::uint32_t>(rng() % n); };
  for (int step = 0; step < 100; ++step) {
    Doc& d = *docs[pick(docs.size())];
    {
      auto w = d.write();
      MapRef sheets = w.get_or_create_map("sheets");
      ArrayRef list = w.get_or_create_array("list");
      std::string key = pick(3) ? fmt::format("k{}", pick(16)) : fmt::format("{:032x}", pick(6));
      switch (pick(5)) {
        case 0: {
          MapRef m = sheets.insert_map(w, key);
          m.insert(w, "v", InValue::number(step));
          break;
        }
        case 1:
          if (auto m = sheets.get(w, key); m && m->kind() == ValueKind::Map)
            m->as_map().insert_map(w, fmt::format("c{}", pick(3))).insert(w, "x", fmt::format("s{}", step));
          else
            sheets.remove(w, key);
          break;
        case 2: {
          std::vector<InValue> vals;
          for (std::uint32_t i = 0, n = 1 + pick(6); i < n; ++i) vals.push_back(InValue::number(step * 10 + i));
          list.insert_list(w, pick(list.length(w) + 1), vals);
          break;
        }
        case 3:
          if (std::uint32_t len = list.length(w); len > 0) {
            std::uint32_t at = pick(len);
            list.remove_range(w, at, 1 + pick(len - at));
          }
          break;
        case 4:
          list.insert_map(w, pick(list.length(w) + 1)).insert(w, key, "in a list");
          break;
      }
    }
    if (pick(2)) {
      Doc& from = *docs[pick(docs.size())];
      Doc& to = *docs[pick(docs.size())];
      if (&from != &to) {
        StateVector sv = to.read().state_vector();
        apply_bytes(to, from.read().encode_diff(sv));
      }
    }
  }
  return out;
}

TEST(HostileInput, MemoryFailureAtAnyAllocationLeavesADocumentThatTakesTheUpdatesAgain) {
  const auto updates = concurrent_updates();
  Doc whole(1);
  for (const auto& u : updates) apply_bytes(whole, u);
  const std::string want = render_doc(whole);
  // Reversed, most structs wait for others: pending ones are in play too.
  const std::vector<std::vector<std::uint8_t>> reversed(updates.rbegin(), updates.rend());
  for (const auto* order : {&updates, &reversed}) {
    // A failure at the n-th allocation of the whole run, for every n up to
    // the run's count (every few n for speed).
    long total = 0;
    for (long n = 0;; n += 1 + n / 50) {
      SCOPED_TRACE(n);
      Doc d(2);
      long used = 0;
      bool failed = false;
      for (const auto& u : *order) {
        auto w = d.write();
        long budget = failed ? -1 : n - used;
        std::expected<void, DocError> applied;
        used += with_failing_allocation(budget, [&] {
          auto decoded = Update::decode(u);
          applied = decoded ? w.apply_update(std::move(*decoded)) : std::unexpected(decoded.error());
        });
        if (!applied) {
          EXPECT_TRUE(applied.error().message == "out of memory") << applied.error().display();
          failed = true;
        }
      }
      if (!failed) {
        total = used;
        break;
      }
      // Everything once more, without failures: the same content as without.
      for (const auto& u : *order) apply_bytes(d, u);
      ASSERT_EQ(render_doc(d), want);
      Doc copy(3);
      apply_bytes(copy, d.read().encode_state());
      ASSERT_EQ(render_doc(copy), want);
    }
    EXPECT_GT(total, 100);
  }
  // State vectors too.
  auto sv = whole.read().state_vector().encode();
  for (long n = 0; n < 4; ++n) {
    std::expected<StateVector, DocError> got;
    with_failing_allocation(n, [&] { got = StateVector::decode(sv); });
    if (!got) {
      EXPECT_EQ(got.error().display(), "Failed to decode state vector: out of memory");
    }
  }
}

// A varuint in lib0's form.
void put(std::vector<std::uint8_t>& out, std::uint64_t v) {
  while (v > 0x7F) {
    out.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

std::vector<std::uint8_t> bytes(std::initializer_list<std::uint64_t> varuints) {
  std::vector<std::uint8_t> out;
  for (std::uint64_t v : varuints) put(out, v);
  return out;
}

TEST(HostileInput, DeclaredCountsAndLengthsAllocateOnlyForBytesPresent) {
  constexpr std::uint64_t kHuge = std::uint64_t(1) << 50;
  constexpr std::uint64_t kBig = std::uint64_t(1) << 31;
  constexpr std::size_t kChunks = std::size_t(1) << 21;
  // A root "m" struct header: info, parent kind 1 (root), name, key "k".
  auto item = [](std::uint8_t content) {
    return std::vector<std::uint64_t>{std::uint64_t(content | 0x20), 1, 1, 'm', 1, 'k'};
  };
  auto cat = [](std::vector<std::uint64_t> a, std::initializer_list<std::uint64_t> b) {
    a.insert(a.end(), b);
    std::vector<std::uint8_t> out;
    for (std::uint64_t v : a) put(out, v);
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> update;
    bool decodes;
  } cases[] = {
      {"client count", bytes({kHuge, 1, 1, 0}), false},
      {"struct count", bytes({1, kHuge, 1, 0, 0, 1}), false},
      {"string length", cat({1, 1, 5, 0}, {4, 1, 1, 'm', kHuge, 'a'}), false},
      {"any value count", cat({1, 1, 5, 0}, {8, 1, 1, 'm', kHuge, 125, 1}), false},
      {"json value count", cat({1, 1, 5, 0}, {2, 1, 1, 'm', kHuge, 1, 'a'}), false},
      {"list inside a value", cat({1, 1, 5, 0}, {8, 1, 1, 'm', 1, 117, kHuge, 125, 1}), false},
      {"object inside a value", cat({1, 1, 5, 0}, {8, 1, 1, 'm', 1, 118, kHuge, 1, 'a', 125, 1}), false},
      {"delete set clients", bytes({0, kHuge, 1, 1, 0, 1}), false},
      {"delete ranges", bytes({0, 1, 5, kHuge, 0, 1}), false},
      {"binary length", cat(item(3), {kHuge}), false},
      // Lengths that cost nothing to hold decode and apply.
      {"deleted content", [&] {
         auto u = bytes({1, 1, 5, 0});
         auto rest = cat(item(1), {kBig});
         u.insert(u.end(), rest.begin(), rest.end());
         put(u, 1);  // the delete set: client 5, one range over it all
         put(u, 5);
         put(u, 1);
         put(u, 0);
         put(u, kBig);
         return u;
       }(), true},
      {"collected struct", bytes({1, 1, 5, 0, 0, kBig, 0}), true},
      {"skip then struct", cat({1, 2, 5, 0, 10, kBig}, {0x28, 1, 1, 'm', 1, 'k', 1, 125, 1, 0}), true},
      {"deletion far beyond the state", bytes({0, 1, 5, 1, kBig - 10, kBig}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(1);
    std::size_t largest = 0;
    std::expected<Update, DocError> u;
    {
      vek::testing::LargestAllocation watch;
      u = Update::decode(c.update);
      if (u) {
        auto w = d.write();
        EXPECT_TRUE(w.apply_update(std::move(*u)));
      }
      largest = watch.size();
    }
    EXPECT_EQ(u.has_value(), c.decodes) << (u ? "" : u.error().display());
    // The document's storage comes in chunks of up to 1 MiB, whatever the input.
    EXPECT_LT(largest, kChunks + 64 * c.update.size());
    // What applied reads, encodes and loads again.
    Doc again(2);
    apply_bytes(again, d.read().encode_state());
    EXPECT_EQ(render_doc(again), render_doc(d));
  }
  // A state vector that declares more entries than it has bytes for.
  vek::testing::LargestAllocation watch;
  auto sv = StateVector::decode(bytes({kHuge, 1, 1}));
  EXPECT_FALSE(sv);
  EXPECT_LT(watch.size(), 4096u);
}

}  // namespace
}  // namespace vek::collab
