// Bad input: random, truncated and mutated byte strings never crash, hang or
// leak. Whatever decodes applies; whatever does not gives the decode error.
#include <gtest/gtest.h>

#include <random>

#include "vek/collab/testing/render.hpp"

namespace vek::collab {
namespace {

using testing::render_doc;

// Updates of every shape our side writes: maps, arrays, nesting, every value
// kind, deletions, concurrent clients.
std::vector<std::vector<std::uint8_t>> seed_updates() {
  std::vector<std::vector<std::uint8_t>> out;
  Doc a(11), b(22);
  auto sa = a.observe_updates([&](std::span<const std::uint8_t> u) { out.emplace_back(u.begin(), u.end()); });
  const std::uint8_t raw[] = {9, 8, 7};
  {
    auto w = a.write("user");
    MapRef m = w.get_or_create_map("m");
    m.insert(w, "d", 1.5);
    m.insert(w, "i", InValue::integer(-3));
    m.insert(w, "s", "text 😀");
    m.insert(w, "b", InValue::bytes(raw));
    m.insert(w, "n", InValue::null());
    InValue l[] = {InValue::number(1), "x", InValue::boolean(true)};
    InEntry o[] = {{"k", InValue::list(l)}};
    m.insert(w, "o", InValue::object(o));
    MapRef nested = m.insert_map(w, "0123456789abcdef0123456789abcdef");
    nested.insert(w, "v", 2.0);
    ArrayRef arr = m.insert_array(w, "arr");
    std::vector<InValue> vals;
    for (int i = 0; i < 10; ++i) vals.push_back(InValue::number(i));
    arr.insert_list(w, 0, vals);
  }
  {
    auto w = a.write("user");
    MapRef m = w.get_or_create_map("m");
    ArrayRef arr = m.get(w, "arr")->as_array();
    arr.insert(w, 3, "mid");
    arr.remove_range(w, 5, 2);
    arr.push_map(w).insert(w, "deep", 1.0);
    m.remove(w, "s");
    m.insert(w, "d", 2.5);
  }
  testing::apply_bytes(b, a.read().encode_state());
  {
    auto w = b.write();
    MapRef m = w.get_or_create_map("m");
    m.insert(w, "d", 9.0);
    m.get(w, "arr")->as_array().insert(w, 1, "b's");
    m.remove(w, "0123456789abcdef0123456789abcdef");
  }
  out.push_back(b.read().encode_diff(a.read().state_vector()));
  out.push_back(b.read().encode_state());
  // A hand-written update with a Text, an XmlElement and a Format.
  out.push_back({1, 4, 5, 0,
                 0x07, 1, 1, 't', 2,                    // a Text in root "t"
                 0x04, 1, 1, 'x', 3, 'a', 'b', 'c',     // string content in root "x"
                 0x06, 1, 1, 'x', 1, 'b', 4, 't', 'r', 'u', 'e',  // format
                 0x07, 1, 1, 'x', 3, 1, 'p',            // XmlElement "p"
                 0});
  return out;
}

TEST(Fuzz, MutatedUpdatesNeverCrashAndDecodeOrFailCleanly) {
  auto seeds = seed_updates();
  for (const auto& s : seeds) ASSERT_TRUE(Update::decode(s)) << "seed must decode";
  std::mt19937_64 rng(20240601);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
  int decoded = 0, rejected = 0;
  for (int iter = 0; iter < 6000; ++iter) {
    std::vector<std::uint8_t> u = seeds[pick(seeds.size())];
    int mutations = 1 + static_cast<int>(pick(4));
    for (int m = 0; m < mutations && !u.empty(); ++m) {
      switch (pick(6)) {
        case 0:  // flip a bit
          u[pick(u.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
          break;
        case 1:  // replace a byte, favouring boundary values
          u[pick(u.size())] = std::array<std::uint8_t, 8>{0, 1, 0x7F, 0x80, 0xFF, 116, 122, 127}[pick(8)];
          break;
        case 2:  // truncate
          u.resize(pick(u.size()));
          break;
        case 3:  // insert random bytes
          u.insert(u.begin() + static_cast<long>(pick(u.size() + 1)), static_cast<std::uint8_t>(rng()));
          break;
        case 4:  // delete a byte
          u.erase(u.begin() + static_cast<long>(pick(u.size())));
          break;
        case 5: {  // splice the tail of another seed
          const auto& o = seeds[pick(seeds.size())];
          std::size_t cut = pick(u.size()), from = pick(o.size());
          u.resize(cut);
          u.insert(u.end(), o.begin() + static_cast<long>(from), o.end());
          break;
        }
      }
    }
    auto up = Update::decode(u);
    if (!up) {
      ++rejected;
      ASSERT_TRUE(up.error().display().starts_with("Failed to decode update: "));
      continue;
    }
    ++decoded;
    // Apply into an empty document and into one that already holds content,
    // with observers running; then everything must still read and encode.
    for (int base = 0; base < 2; ++base) {
      Doc d(99);
      if (base) testing::apply_bytes(d, seeds[0]);
      int events = 0;
      std::size_t update_bytes = 0;
      auto root = d.root_map("m");
      auto so = d.observe_deep(root, [&](const Txn&, std::span<const Event> ev) { events += static_cast<int>(ev.size()); });
      auto su = d.observe_updates([&](std::span<const std::uint8_t> b) { update_bytes += b.size(); });
      {
        auto copy = Update::decode(u);
        auto w = d.write();
        ASSERT_TRUE(w.apply_update(std::move(*copy)));
      }
      std::string content = render_doc(d);
      auto state = d.read().encode_state();
      auto again = Update::decode(state);
      ASSERT_TRUE(again) << "our own encoding must decode: " << again.error().display();
      Doc e(98);
      testing::apply_bytes(e, state);
      EXPECT_EQ(render_doc(e), content) << "iteration " << iter;
    }
  }
  // Both roads were taken often.
  EXPECT_GT(decoded, 500);
  EXPECT_GT(rejected, 500);
}

TEST(Fuzz, RandomBytesAndStateVectorsFailCleanly) {
  std::mt19937_64 rng(7);
  for (int iter = 0; iter < 5000; ++iter) {
    std::vector<std::uint8_t> b(rng() % 64);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    auto u = Update::decode(b);
    if (u) {
      Doc d(1);
      auto w = d.write();
      ASSERT_TRUE(w.apply_update(std::move(*u)));
    } else {
      EXPECT_EQ(u.error().kind, DocErrorKind::DecodeUpdate);
    }
    auto sv = StateVector::decode(b);
    if (!sv) {
      EXPECT_TRUE(sv.error().display().starts_with("Failed to decode state vector: "));
    }
  }
}

}  // namespace
}  // namespace vek::collab
