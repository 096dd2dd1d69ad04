// Traces that yjs wrote and that once broke this library, kept beside the
// project (../shared/repro): each applies in order, in another order and as
// one full state, and shows what yjs showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vek/collab/testing/render.hpp"
#include "vek/json/reader.hpp"

namespace vek::collab {
namespace {

std::vector<std::uint8_t> base64(std::string_view s) {
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int d = digit(c);
    if (d < 0) continue;  // padding
    acc = (acc << 6) | static_cast<std::uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  return out;
}

// A shared value as plain JSON, the form yjs's toJSON() gives.
json::Value plain(const Txn& txn, const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null:
    case ValueKind::Undefined:
      return json::Value();
    case ValueKind::Bool:
      return json::Value(v.as_bool());
    case ValueKind::Double:
      return json::Value(v.as_double());
    case ValueKind::String:
      return json::Value(v.as_string());
    case ValueKind::List: {
      json::Array a;
      for (std::size_t i = 0; i < v.size(); ++i) a.push_back(plain(txn, v.at(i)));
      return json::Value(std::move(a));
    }
    case ValueKind::Object: {
      json::Object o;
      for (std::size_t i = 0; i < v.size(); ++i) o.insert(v.key_at(i), plain(txn, v.at(i)));
      return json::Value(std::move(o));
    }
    case ValueKind::Map: {
      json::Object o;
      v.as_map().for_each(txn, [&](std::string_view k, const Value& e) { o.insert(k, plain(txn, e)); });
      return json::Value(std::move(o));
    }
    case ValueKind::Array: {
      json::Array a;
      v.as_array().for_each(txn, [&](std::uint32_t, const Value& e) { a.push_back(plain(txn, e)); });
      return json::Value(std::move(a));
    }
    default:
      return json::Value("<" + std::to_string(static_cast<int>(v.kind())) + ">");
  }
}

// Numbers as doubles, object members by key in any order.
bool same(const json::Value& a, const json::Value& b) {
  if (a.is_number() && b.is_number()) return a.as_double() == b.as_double();
  if (a.kind() != b.kind()) return false;
  if (a.is_array()) {
    if (a.as_array().size() != b.as_array().size()) return false;
    for (std::size_t i = 0; i < a.as_array().size(); ++i)
      if (!same(a.as_array()[i], b.as_array()[i])) return false;
    return true;
  }
  if (a.is_object()) {
    if (a.as_object().size() != b.as_object().size()) return false;
    for (const auto& [k, v] : a.as_object()) {
      const json::Value* o = b.find(k);
      if (!o || !same(v, *o)) return false;
    }
    return true;
  }
  return a == b;
}

json::Value sheets_of(const Doc& d) {
  auto txn = d.read();
  auto root = d.find_root(txn, "sheets");
  return root ? plain(txn, *root) : json::Value(json::Object());
}

TEST(RecordedTrace, ConcurrentNestedMapsAndArrayDeletedWithItsContent) {
  auto text = testing::read_file(std::string(VEK_REPRO_DIR) + "/collab-merge-crash.json");
  ASSERT_FALSE(text.empty()) << "missing " VEK_REPRO_DIR "/collab-merge-crash.json";
  auto file = json::parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  ASSERT_TRUE(file) << file.error().message();
  const json::Value& expected = *file->find("expected");
  std::vector<std::vector<std::uint8_t>> updates;
  for (const json::Value& u : file->find("updates")->as_array()) updates.push_back(base64(u.as_string()));
  std::vector<std::size_t> shuffled;
  for (const json::Value& i : file->find("shuffled")->as_array()) shuffled.push_back(i.as_uint());
  ASSERT_EQ(shuffled.size(), updates.size());

  Doc in_order(1);
  for (const auto& u : updates) testing::apply_bytes(in_order, u);
  Doc other_order(2);
  for (std::size_t i : shuffled) testing::apply_bytes(other_order, updates.at(i));
  Doc full(3);
  testing::apply_bytes(full, base64(file->find("full")->as_string()));
  for (const Doc* d : {&in_order, &other_order, &full}) {
    EXPECT_TRUE(same(sheets_of(*d), expected)) << "client " << d->client_id();
    EXPECT_EQ(testing::render_doc(*d), testing::render_doc(full));
  }
}

}  // namespace
}  // namespace vek::collab
