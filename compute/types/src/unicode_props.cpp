#include "unicode_props.hpp"

#include <utf8proc.h>

#include <algorithm>

#include "unicode_props_tables.hpp"
#include "vek/types/utf8.hpp"

namespace vek::types::uprops {

namespace {

bool is_raw_byte(char32_t c) { return c >= kRawByteBase; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

}  // namespace

char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kRawByteBase + b0;
  }
  if (i + len > s.size()) {
    ++i;
    return kRawByteBase + b0;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kRawByteBase + b0;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kRawByteBase + b0;
  }
  i += len;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (is_raw_byte(c)) {
    out.push_back(static_cast<char>(c - kRawByteBase));
  } else {
    types::append_utf8(out, c);
  }
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  const AlphaRange* end = kAlphabeticRanges + kAlphabeticRangeCount;
  const AlphaRange* it =
      std::upper_bound(kAlphabeticRanges, end, c, [](char32_t v, const AlphaRange& r) { return v < r.first; });
  if (it == kAlphabeticRanges) return false;
  --it;
  return c < it->last;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t i = start;
    if (!is_white_space(next_char(s, i))) break;
    start = i;
  }
  std::size_t end = s.size();
  while (end > start) {
    // Step back to the first byte of the last character.
    std::size_t b = end - 1;
    while (b > start && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80 && end - b < 4) --b;
    std::size_t i = b;
    const char32_t c = next_char(s, i);
    if (i != end || !is_white_space(c)) break;
    end = b;
  }
  return s.substr(start, end - start);
}

int lower_full(char32_t c, char32_t* out) {
  if (is_raw_byte(c)) {
    out[0] = c;
    return 1;
  }
  if (c == 0x0130) {  // capital I with dot above: i and a combining dot
    out[0] = 'i';
    out[1] = 0x0307;
    return 2;
  }
  out[0] = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
  return 1;
}

int upper_full(char32_t c, char32_t* out) {
  if (is_raw_byte(c)) {
    out[0] = c;
    return 1;
  }
  if (c >= 0xDF) {
    const SpecialUpper* end = kSpecialUpper + kSpecialUpperCount;
    const SpecialUpper* it =
        std::lower_bound(kSpecialUpper, end, c, [](const SpecialUpper& e, char32_t v) { return e.code < v; });
    if (it != end && it->code == c) {
      std::copy(it->upper, it->upper + it->count, out);
      return it->count;
    }
  }
  out[0] = static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
  return 1;
}

char32_t lower_first(char32_t c) {
  char32_t buf[3];
  lower_full(c, buf);
  return buf[0];
}

char32_t upper_first(char32_t c) {
  char32_t buf[3];
  upper_full(c, buf);
  return buf[0];
}

void append_lower_full(std::string& out, std::string_view s) {
  std::size_t i = 0;
  char32_t buf[3];
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(ascii_lower(static_cast<char>(b)));
      ++i;
      continue;
    }
    const int n = lower_full(next_char(s, i), buf);
    for (int k = 0; k < n; ++k) append_utf8(out, buf[k]);
  }
}

std::string to_lower_full(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_lower_full(out, s);
  return out;
}

std::string to_upper_full(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  char32_t buf[3];
  while (i < s.size()) {
    const int n = upper_full(next_char(s, i), buf);
    for (int k = 0; k < n; ++k) append_utf8(out, buf[k]);
  }
  return out;
}

int compare_lower(std::string_view a, std::string_view b) {
  LowerCursor sa(a);
  LowerCursor sb(b);
  for (;;) {
    char32_t ca = 0;
    char32_t cb = 0;
    const bool ha = sa.peek(ca);
    const bool hb = sb.peek(cb);
    if (!ha || !hb) return ha ? 1 : (hb ? -1 : 0);
    if (ca != cb) return ca < cb ? -1 : 1;
    sa.advance();
    sb.advance();
  }
}

bool equal_lower(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
  }
  return compare_lower(a, b) == 0;
}

}  // namespace vek::types::uprops
