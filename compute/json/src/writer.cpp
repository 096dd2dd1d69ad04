#include "vek/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "vek/json/value.hpp"

namespace vek::json {

namespace {

// For each byte: 0 when it is copied as it is, else the letter of its escape
// ('u' for \u00XX).
constexpr std::array<char, 256> kEscape = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}();

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out.push_back('"');
  const char* p = s.data();
  const char* const end = p + s.size();
  const char* run = p;
  for (; p != end; ++p) {
    const char esc = kEscape[static_cast<unsigned char>(*p)];
    if (esc == 0) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    if (esc == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto c = static_cast<unsigned char>(*p);
      const char buf[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(buf, 6);
    } else {
      const char buf[2] = {'\\', esc};
      out.append(buf, 2);
    }
    run = p + 1;
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out.push_back('"');
}

void append_u64(std::string& out, std::uint64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_i64(std::string& out, std::int64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out.append("null", 4);
    return;
  }
  if (d == 0) {
    if (std::signbit(d)) {
      out.append("-0.0", 4);
    } else {
      out.append("0.0", 3);
    }
    return;
  }
  // Integral values below 1e16 are their integer digits and ".0".
  if (std::fabs(d) < 1e16 && d == std::trunc(d)) {
    append_i64(out, static_cast<std::int64_t>(d));
    out.append(".0", 2);
    return;
  }
  // Shortest round-trip digits, as d.ddde[+-]XX.
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
  const char* p = sci;
  const char* const end = r.ptr;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[24];
  int n = 0;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);

  char buf[48];
  char* o = buf;
  if (negative) *o++ = '-';
  if (exponent < -5 || exponent > 15) {
    *o++ = digits[0];
    if (n > 1) {
      *o++ = '.';
      std::memcpy(o, digits + 1, static_cast<std::size_t>(n - 1));
      o += n - 1;
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    o = std::to_chars(o, buf + sizeof buf, exponent < 0 ? -exponent : exponent).ptr;
  } else if (exponent < 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
    std::memcpy(o, digits, static_cast<std::size_t>(n));
    o += n;
  } else if (exponent < n - 1) {
    std::memcpy(o, digits, static_cast<std::size_t>(exponent + 1));
    o += exponent + 1;
    *o++ = '.';
    std::memcpy(o, digits + exponent + 1, static_cast<std::size_t>(n - exponent - 1));
    o += n - exponent - 1;
  } else {
    std::memcpy(o, digits, static_cast<std::size_t>(n));
    o += n;
    for (int i = 0; i < exponent - n + 1; ++i) *o++ = '0';
    *o++ = '.';
    *o++ = '0';
  }
  out.append(buf, static_cast<std::size_t>(o - buf));
}

std::string format_double(double d) {
  std::string s;
  append_double(s, d);
  return s;
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: null(); break;
    case Value::Kind::boolean: boolean(v.as_bool()); break;
    case Value::Kind::uint: u64(v.as_uint()); break;
    case Value::Kind::int_: i64(v.as_int()); break;
    case Value::Kind::floating: f64(v.as_floating()); break;
    case Value::Kind::string: string(v.as_string()); break;
    case Value::Kind::array:
      begin_array();
      for (const Value& e : v.as_array()) value(e);
      end_array();
      break;
    case Value::Kind::object:
      begin_object();
      for (const auto& [k, e] : v.as_object()) {
        key(k);
        value(e);
      }
      end_object();
      break;
  }
}

std::string to_text(const Value& v) {
  std::string out;
  out.reserve(128);
  Writer w(out);
  w.value(v);
  return out;
}

}  // namespace vek::json
