#pragma once
// Small Unicode helpers for the value helpers: UTF-8 walking, White_Space,
// Alphabetic and the full (one-to-many) lower- and upper-case mappings.
#include <cstddef>
#include <string>
#include <string_view>

namespace vek::types::uprops {

// A byte that is not part of valid UTF-8 decodes as kRawByteBase plus the
// byte: a value outside Unicode that equals only the same byte, has no
// properties and no case mappings, and is written back as that byte.
inline constexpr char32_t kRawByteBase = 0x110000;

// Decodes the character at byte position i and advances i past it. Malformed
// sequences decode one byte at a time as raw bytes (see kRawByteBase).
char32_t next_char(std::string_view s, std::size_t& i);
// Appends c as UTF-8, or a raw byte as itself.
void append_utf8(std::string& out, char32_t c);
bool is_ascii(std::string_view s);

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
// Trims White_Space characters from both ends.
std::string_view trim_white_space(std::string_view s);

// Full case mappings of one character: writes up to three characters to out
// and returns how many. The only lower-case mapping to several characters is
// U+0130's (i and a combining dot above); raw bytes map to themselves.
int lower_full(char32_t c, char32_t* out);
int upper_full(char32_t c, char32_t* out);
// First character of the full mappings (the simple mappings).
char32_t lower_first(char32_t c);
char32_t upper_first(char32_t c);

// The full lower- (upper-) case form of a text, character by character;
// bytes that are not valid UTF-8 pass through unchanged.
std::string to_lower_full(std::string_view s);
void append_lower_full(std::string& out, std::string_view s);
std::string to_upper_full(std::string_view s);

// Walks the full lower-case characters of a text without allocating. A copy
// of a cursor is a saved position that can be resumed.
class LowerCursor {
 public:
  explicit LowerCursor(std::string_view s) : s_(s) { load(); }
  // The current character, or false at the end.
  bool peek(char32_t& c) const {
    if (pos_ >= len_) return false;
    c = buf_[pos_];
    return true;
  }
  void advance() {
    if (++pos_ >= len_) load();
  }

 private:
  void load() {
    pos_ = 0;
    len_ = 0;
    if (i_ >= s_.size()) return;
    const auto b = static_cast<unsigned char>(s_[i_]);
    if (b < 0x80) {
      ++i_;
      buf_[0] = (b >= 'A' && b <= 'Z') ? char32_t(b | 0x20) : char32_t(b);
      len_ = 1;
      return;
    }
    len_ = static_cast<unsigned char>(lower_full(next_char(s_, i_), buf_));
  }

  std::string_view s_;
  std::size_t i_ = 0;
  char32_t buf_[3] = {};
  unsigned char len_ = 0;
  unsigned char pos_ = 0;
};

// Orders two texts by their full lower-case character sequences in code-point
// order, a prefix first; allocates nothing. Returns <0, 0 or >0.
int compare_lower(std::string_view a, std::string_view b);

// Equality of the full lower-case forms (ASCII texts compare byte by byte with
// A to Z folded).
bool equal_lower(std::string_view a, std::string_view b);

}  // namespace vek::types::uprops
