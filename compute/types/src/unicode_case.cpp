#include "vek/types/unicode_case.hpp"

#include <utf8proc.h>

#include <cstdint>

namespace vek::types {
namespace {

// Marks a byte that is not part of valid UTF-8, so that it compares only
// with the same byte.
constexpr std::int32_t kRawByteBase = 0x110000;

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Reads the next character and yields its lower-case mapping (one or two
// code points). Returns the number of code points written to out.
int next_lower(std::string_view s, std::size_t& pos, std::int32_t out[2]) {
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
                            static_cast<utf8proc_ssize_t>(s.size() - pos), &cp);
  if (n <= 0) {
    out[0] = kRawByteBase + static_cast<unsigned char>(s[pos]);
    pos += 1;
    return 1;
  }
  pos += static_cast<std::size_t>(n);
  if (cp == 0x0130) {  // LATIN CAPITAL LETTER I WITH DOT ABOVE: i + combining dot above
    out[0] = 0x69;
    out[1] = 0x307;
    return 2;
  }
  out[0] = utf8proc_tolower(cp);
  return 1;
}

class LowerStream {
 public:
  explicit LowerStream(std::string_view s) : s_(s) {}
  // False at the end.
  bool next(std::int32_t& cp) {
    if (index_ == count_) {
      if (pos_ >= s_.size()) return false;
      count_ = next_lower(s_, pos_, buf_);
      index_ = 0;
    }
    cp = buf_[index_++];
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  std::int32_t buf_[2] = {0, 0};
  int count_ = 0;
  int index_ = 0;
};

}  // namespace

void append_unicode_lowercase(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  std::int32_t cps[2];
  while (pos < text.size()) {
    int n = next_lower(text, pos, cps);
    for (int i = 0; i < n; ++i) {
      if (cps[i] >= kRawByteBase) {
        out.push_back(static_cast<char>(cps[i] - kRawByteBase));
        continue;
      }
      utf8proc_uint8_t buf[4];
      auto len = utf8proc_encode_char(cps[i], buf);
      out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
    }
  }
}

std::string unicode_lowercase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_unicode_lowercase(out, text);
  return out;
}

bool equal_ignore_case_unicode(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
  }
  LowerStream sa(a);
  LowerStream sb(b);
  while (true) {
    std::int32_t ca = 0;
    std::int32_t cb = 0;
    bool ha = sa.next(ca);
    bool hb = sb.next(cb);
    if (ha != hb) return false;
    if (!ha) return true;
    if (ca != cb) return false;
  }
}

}  // namespace vek::types
