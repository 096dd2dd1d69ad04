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

// The number of leading bytes of s that need no escape.
std::size_t plain_prefix(const char* s, std::size_t n) noexcept {
  std::size_t i = 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  while (n - i >= 8) {
    std::uint64_t w;
    std::memcpy(&w, s + i, 8);
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t slash = w ^ (kOnes * '\\');
    const std::uint64_t hit = ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) |
                              ((w - kOnes * 0x20) & ~w);
    if (hit & kHigh) break;
    i += 8;
  }
  while (i < n && kEscape[static_cast<unsigned char>(s[i])] == 0) ++i;
  return i;
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out.push_back('"');
  if (s.empty()) {
    out.push_back('"');
    return;
  }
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

namespace {

// Writes the text of d (see writer.hpp) into p, which has room for 32
// bytes; returns the end.
char* write_double(char* p, double d) {
  if (!std::isfinite(d)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  if (d == 0) {
    if (std::signbit(d)) {
      std::memcpy(p, "-0.0", 4);
      return p + 4;
    }
    std::memcpy(p, "0.0", 3);
    return p + 3;
  }
  // Integral values below 1e16 are their integer digits and ".0".
  if (std::fabs(d) < 1e16 && d == std::trunc(d)) {
    char* e = std::to_chars(p, p + 24, static_cast<std::int64_t>(d)).ptr;
    e[0] = '.';
    e[1] = '0';
    return e + 2;
  }
  // From 1e-5 up to 1e16 the fixed notation of the shortest round-trip
  // digits is the form.
  const double magnitude = std::fabs(d);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    return std::to_chars(p, p + 32, d, std::chars_format::fixed).ptr;
  }
  // Shortest round-trip digits, as d.ddde[+-]XX.
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
  const char* q = sci;
  const char* const end = r.ptr;
  const bool negative = *q == '-';
  if (negative) ++q;
  char digits[24];
  int n = 0;
  for (; q != end && *q != 'e'; ++q) {
    if (*q != '.') digits[n++] = *q;
  }
  int exponent = 0;
  std::from_chars(q + 1 + (q[1] == '+'), end, exponent);

  char* o = p;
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
    o = std::to_chars(o, o + 4, exponent < 0 ? -exponent : exponent).ptr;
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
    // Integral values from 1e16 take the exponent form above, so this holds
    // at most 16 digits.
    std::memcpy(o, digits, static_cast<std::size_t>(n));
    o += n;
    for (int i = 0; i < exponent - n + 1; ++i) *o++ = '0';
    *o++ = '.';
    *o++ = '0';
  }
  return o;
}

}  // namespace

void append_double(std::string& out, double d) {
  char buf[32];
  out.append(buf, static_cast<std::size_t>(write_double(buf, d) - buf));
}

std::string format_double(double d) {
  std::string s;
  append_double(s, d);
  return s;
}

void Writer::grow(std::size_t n) {
  std::size_t size = out_.size() * 2;
  if (size < len_ + n) size = len_ + n;
  if (size < 256) size = 256;
  // The new bytes are written before the text is read; no need to clear them.
  out_.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
}

void Writer::u64(std::uint64_t n) {
  sep();
  char* p = room(24);
  len_ += static_cast<std::size_t>(std::to_chars(p, p + 24, n).ptr - p);
}

void Writer::i64(std::int64_t n) {
  sep();
  char* p = room(24);
  len_ += static_cast<std::size_t>(std::to_chars(p, p + 24, n).ptr - p);
}

void Writer::f64(double d) {
  sep();
  char* p = room(32);
  len_ += static_cast<std::size_t>(write_double(p, d) - p);
}

void Writer::quoted(std::string_view s) {
  const std::size_t plain = plain_prefix(s.data(), s.size());
  if (plain == s.size()) {
    char* p = room(s.size() + 2);
    p[0] = '"';
    if (!s.empty()) std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
    len_ += s.size() + 2;
    return;
  }
  std::string tmp;
  tmp.reserve(s.size() + 16);
  append_quoted(tmp, s);
  put(tmp.data(), tmp.size());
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
  {
    Writer w(out);
    w.value(v);
  }
  return out;
}

}  // namespace vek::json
