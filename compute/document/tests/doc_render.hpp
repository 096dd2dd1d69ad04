#pragma once
// Canonical JSON text of a document's content, written as the Node.js yjs
// peer (tests/node/yjs_peer.js) renders a yjs document: roots by name (maps),
// map keys sorted by bytes, integral doubles as integers and other doubles as
// "f:" and their bits, 64-bit integers as {"$bigint":...}.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "vek/collab/doc.hpp"

namespace vek::document::testing {

inline std::string render_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

inline std::string render_number(double d) {
  if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0 && !(d == 0 && std::signbit(d)))
    return fmt::format("{}", static_cast<std::int64_t>(d));
  return fmt::format("\"f:{:016x}\"", std::bit_cast<std::uint64_t>(d));
}

std::string render_value(const collab::Txn& txn, const collab::Value& v);

inline std::string render_map(const collab::Txn& txn, const collab::MapRef& m) {
  std::vector<std::pair<std::string, std::string>> entries;
  m.for_each(txn, [&](std::string_view k, const collab::Value& v) {
    entries.emplace_back(std::string(k), render_value(txn, v));
  });
  std::sort(entries.begin(), entries.end());
  std::string out = "{";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ",";
    out += render_string(entries[i].first) + ":" + entries[i].second;
  }
  return out + "}";
}

inline std::string render_value(const collab::Txn& txn, const collab::Value& v) {
  using collab::ValueKind;
  switch (v.kind()) {
    case ValueKind::Null: return "null";
    case ValueKind::Bool: return v.as_bool() ? "true" : "false";
    case ValueKind::Double: return render_number(v.as_double());
    case ValueKind::Int64: return "{\"$bigint\":" + render_string(std::to_string(v.as_int64())) + "}";
    case ValueKind::String: return render_string(v.as_string());
    case ValueKind::Bytes: {
      std::string hex;
      for (auto b : v.as_bytes()) hex += fmt::format("{:02x}", b);
      return "{\"$bytes\":" + render_string(hex) + "}";
    }
    case ValueKind::Map: return "{\"$map\":" + render_map(txn, v.as_map()) + "}";
    case ValueKind::Array: {
      std::string out = "{\"$array\":[";
      bool first = true;
      v.as_array().for_each(txn, [&](std::uint32_t, const collab::Value& e) {
        if (!first) out += ",";
        first = false;
        out += render_value(txn, e);
      });
      return out + "]}";
    }
    default: return "{\"$other\":true}";
  }
}

// The whole document: the named root maps that hold something.
inline std::string render_doc(const collab::Doc& doc, std::initializer_list<std::string_view> roots) {
  auto txn = doc.read();
  std::vector<std::string_view> names(roots);
  std::sort(names.begin(), names.end());
  std::string out = "{";
  bool first = true;
  for (std::string_view name : names) {
    auto m = doc.find_map(txn, name);
    if (!m || m->size(txn) == 0) continue;
    if (!first) out += ",";
    first = false;
    out += render_string(name) + ":{\"$map\":" + render_map(txn, *m) + "}";
  }
  return out + "}";
}

}  // namespace vek::document::testing
