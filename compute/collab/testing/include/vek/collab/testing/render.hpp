#pragma once
// Canonical JSON rendering of a document's content, the same text that the
// Node.js peer (tests/node/yjs_peer.js) writes for a yjs document.
// Part of the collab testing target (vek::collab_testing), which the tests of
// the libraries above collab link as well.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vek/collab/doc.hpp"

namespace vek::collab::testing {

inline std::string json_string(std::string_view s) {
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
        if (c < 0x20) out += fmt::format("\\u{:04x}", c);
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

inline std::string json_number(double d) {
  if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0 && !(d == 0 && std::signbit(d)))
    return fmt::format("{}", static_cast<std::int64_t>(d));
  return fmt::format("\"f:{:016x}\"", std::bit_cast<std::uint64_t>(d));
}

std::string render(const Txn& txn, const Value& v);

inline std::string render_map_part(const Txn& txn, const MapRef& m) {
  std::vector<std::pair<std::string, std::string>> entries;
  m.for_each(txn, [&](std::string_view k, const Value& v) { entries.emplace_back(std::string(k), render(txn, v)); });
  std::sort(entries.begin(), entries.end());
  std::string out = "{";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ",";
    out += json_string(entries[i].first) + ":" + entries[i].second;
  }
  return out + "}";
}

inline std::string render_list_part(const Txn& txn, const ArrayRef& a) {
  std::string out = "[";
  bool first = true;
  a.for_each(txn, [&](std::uint32_t, const Value& v) {
    if (!first) out += ",";
    first = false;
    out += render(txn, v);
  });
  return out + "]";
}

inline std::string render(const Txn& txn, const Value& v) {
  switch (v.kind()) {
    case ValueKind::Undefined: return "{\"$undefined\":true}";
    case ValueKind::Null: return "null";
    case ValueKind::Bool: return v.as_bool() ? "true" : "false";
    case ValueKind::Double: return json_number(v.as_double());
    case ValueKind::Int64: return "{\"$bigint\":" + json_string(std::to_string(v.as_int64())) + "}";
    case ValueKind::String: return json_string(v.as_string());
    case ValueKind::Bytes: {
      std::string hex;
      for (auto b : v.as_bytes()) hex += fmt::format("{:02x}", b);
      return "{\"$bytes\":" + json_string(hex) + "}";
    }
    case ValueKind::List: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + render(txn, v.at(i));
      return out + "]";
    }
    case ValueKind::Object: {
      std::vector<std::pair<std::string, std::string>> e;
      for (std::size_t i = 0; i < v.size(); ++i) e.emplace_back(std::string(v.key_at(i)), render(txn, v.at(i)));
      std::sort(e.begin(), e.end());
      std::string out = "{";
      for (std::size_t i = 0; i < e.size(); ++i) out += (i ? "," : "") + json_string(e[i].first) + ":" + e[i].second;
      return out + "}";
    }
    case ValueKind::Json: return "{\"$json\":" + json_string(v.as_string()) + "}";
    case ValueKind::Map: return "{\"$map\":" + render_map_part(txn, v.as_map()) + "}";
    case ValueKind::Array: return "{\"$array\":" + render_list_part(txn, v.as_array()) + "}";
    case ValueKind::Text: return "{\"$text\":" + json_string(v.text(txn)) + "}";
    case ValueKind::XmlText:
      return "{\"$xmltext\":" + json_string(v.text(txn)) + ",\"attrs\":" + render_map_part(txn, v.as_map()) + "}";
    case ValueKind::XmlElement:
      return "{\"$xmlelement\":" + json_string(v.as_string()) + ",\"attrs\":" + render_map_part(txn, v.as_map()) +
             ",\"children\":" + render_list_part(txn, v.as_array()) + "}";
    case ValueKind::XmlHook:
      return "{\"$xmlhook\":" + json_string(v.as_string()) + ",\"map\":" + render_map_part(txn, v.as_map()) + "}";
    case ValueKind::XmlFragment: return "{\"$xmlfragment\":" + render_list_part(txn, v.as_array()) + "}";
    case ValueKind::Doc: return "{\"$doc\":" + json_string(v.as_string()) + "}";
  }
  return "?";
}

// The roots the tests use, rendered as the peer renders a document.
inline std::string render_doc(const Doc& doc) {
  auto txn = doc.read();
  std::string out = "{";
  bool first = true;
  for (const char* name : {"list", "security", "sheets", "text", "workbook", "xml"}) {
    auto root = doc.find_root(txn, name);
    if (!root) continue;
    std::string body;
    std::string_view n = name;
    if (n == "list") body = "{\"$array\":" + render_list_part(txn, root->as_array()) + "}";
    else if (n == "text") body = "{\"$text\":" + json_string(root->text(txn)) + "}";
    else if (n == "xml") body = "{\"$xmlfragment\":" + render_list_part(txn, root->as_array()) + "}";
    else body = "{\"$map\":" + render_map_part(txn, root->as_map()) + "}";
    if (body == "{\"$map\":{}}" || body == "{\"$array\":[]}") continue;
    if (!first) out += ",";
    first = false;
    out += json_string(name) + ":" + body;
  }
  return out + "}";
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::string& path, std::string_view text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline std::vector<std::vector<std::uint8_t>> unpack_updates(const std::vector<std::uint8_t>& buf) {
  std::vector<std::vector<std::uint8_t>> out;
  auto u32 = [&](std::size_t p) {
    return std::uint32_t(buf[p]) | std::uint32_t(buf[p + 1]) << 8 | std::uint32_t(buf[p + 2]) << 16 |
           std::uint32_t(buf[p + 3]) << 24;
  };
  if (buf.size() < 4) return out;
  std::size_t p = 4;
  for (std::uint32_t i = 0, n = u32(0); i < n; ++i) {
    std::uint32_t len = u32(p);
    out.emplace_back(buf.begin() + static_cast<long>(p + 4), buf.begin() + static_cast<long>(p + 4 + len));
    p += 4 + len;
  }
  return out;
}

inline std::vector<std::uint8_t> pack_updates(const std::vector<std::vector<std::uint8_t>>& updates) {
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(static_cast<std::uint32_t>(updates.size()));
  for (const auto& u : updates) {
    put(static_cast<std::uint32_t>(u.size()));
    out.insert(out.end(), u.begin(), u.end());
  }
  return out;
}

// Decodes and applies, failing the test on an error.
inline void apply_bytes(Doc& doc, std::span<const std::uint8_t> bytes) {
  auto u = Update::decode(bytes);
  if (!u) throw std::runtime_error(u.error().display());
  auto w = doc.write();
  auto r = w.apply_update(std::move(*u));
  if (!r) throw std::runtime_error(r.error().display());
}

}  // namespace vek::collab::testing
