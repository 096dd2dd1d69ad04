#pragma once
// The text layer every library reads and writes UTF-8 through: decoding and
// encoding characters, Unicode white space and trimming, letters, ASCII and
// full Unicode case folding, and UTF-16 offsets.
//
// Decoding is strict: a byte that does not start a well-formed character (a
// stray continuation byte, a sequence cut short, an overlong form, an encoded
// surrogate, a value past U+10FFFF) decodes alone, as a raw byte. A raw byte
// is a value outside Unicode (kRawByteBase plus the byte): it equals only the
// same byte, has no properties and no case mappings, and is written back as
// that byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vek::types {

// ---------------------------------------------------------------- decoding

inline constexpr char32_t kRawByteBase = 0x110000;

constexpr bool is_raw_byte(char32_t c) noexcept { return c >= kRawByteBase; }

namespace detail {
char32_t next_char_multibyte(std::string_view s, std::size_t& i) noexcept;
}  // namespace detail

// Decodes the character at byte position `i` (which must lie inside `s`) and
// advances `i` past it; an ill-formed byte decodes as a raw byte, one byte.
inline char32_t next_char(std::string_view s, std::size_t& i) noexcept {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  return detail::next_char_multibyte(s, i);
}

// Start of the character that ends at byte `end` (0 < end <= size): the lead
// byte of the well-formed character ending there, else end - 1 (a raw byte).
std::size_t previous_char_start(std::string_view s, std::size_t end) noexcept;

// The largest character boundary at or before byte `limit`: `limit` itself
// unless it falls inside a well-formed character, then that character's
// start; the size of the text when `limit` lies past its end. Cutting a text
// there never splits a character.
std::size_t char_boundary_at_or_before(std::string_view s, std::size_t limit) noexcept;

// The number of characters of a text (a raw byte counts as one).
std::size_t char_count(std::string_view s) noexcept;

// The byte offset after the first `chars` characters; the size of the text
// when it has fewer.
std::size_t char_offset(std::string_view s, std::size_t chars) noexcept;

// True when the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view s) noexcept;
bool is_ascii(std::string_view s) noexcept;

// ---------------------------------------------------------------- encoding

// Appends a Unicode scalar value (at most U+10FFFF, no surrogate) as UTF-8,
// or a raw byte as that byte.
void append_utf8(std::string& out, char32_t c);

// ---------------------------------------------------------------- white space

// The Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
constexpr bool is_white_space(char32_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Bytes of the run of white space starting at byte `i` (0 when none).
std::size_t white_space_run(std::string_view s, std::size_t i) noexcept;

// The text without white space at either end.
std::string_view trim_white_space(std::string_view s) noexcept;

// ---------------------------------------------------------------- letters

// The Unicode Alphabetic property (ASCII letters included).
bool is_alphabetic(char32_t c) noexcept;

// ---------------------------------------------------------------- ASCII case

constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}
constexpr char ascii_upper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

// Equality with A-Z folded to a-z; every other byte compares as it is.
bool eq_ignore_ascii_case(std::string_view a, std::string_view b) noexcept;
// The same for two texts of one length of at least 16 bytes, compared in
// 16-byte blocks.
bool eq_ignore_ascii_case_simd(std::string_view a, std::string_view b) noexcept;
// The order of two texts with A-Z folded to a-z, byte by byte (unsigned),
// a proper prefix first: negative, zero or positive.
int compare_ignore_ascii_case(std::string_view a, std::string_view b) noexcept;
// True when `text` starts with `prefix`, A-Z folded.
bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) noexcept;

// ---------------------------------------------------------------- Unicode case

// Full case mappings of one character: writes up to three characters to
// `out` and returns how many. The only lower-case mapping to several
// characters is U+0130's (i and a combining dot above); raw bytes map to
// themselves.
int lower_full(char32_t c, char32_t* out);
int upper_full(char32_t c, char32_t* out);
// The first character of the full mappings (the simple mappings).
char32_t lower_first(char32_t c);
char32_t upper_first(char32_t c);

// The full lower- (upper-) case form of a text, character by character;
// bytes that are not well-formed UTF-8 pass through unchanged.
std::string unicode_lowercase(std::string_view text);
void append_unicode_lowercase(std::string& out, std::string_view text);
std::string unicode_uppercase(std::string_view text);

// The full lower-case form of a whole text, as the text functions lower
// it: each character by its full mapping, except that a capital sigma
// becomes the final form U+03C2 where it ends a word (a cased letter
// precedes it, case-ignorable characters skipped, and no cased letter
// follows it in the same way) and U+03C3 elsewhere.
std::string lowercase_text(std::string_view text);
void append_lowercase_text(std::string& out, std::string_view text);

// The characters of lowercase_text(text), each with the byte range of the
// character of `text` it comes from (the two characters of a dotted capital
// I share one range).
struct LoweredChar {
  char32_t c;
  std::size_t from;
  std::size_t to;
};
std::vector<LoweredChar> lowercase_text_chars(std::string_view text);

// The Unicode properties Cased and Case_Ignorable.
bool is_cased(char32_t c) noexcept;
bool is_case_ignorable(char32_t c) noexcept;

// Equality of the full lower-case forms (ASCII texts compare byte by byte
// with A to Z folded).
bool equal_ignore_case_unicode(std::string_view a, std::string_view b);

// Orders two texts by their full lower-case character sequences in code-point
// order, a prefix first; allocates nothing. Returns <0, 0 or >0.
int compare_ignore_case_unicode(std::string_view a, std::string_view b);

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
      buf_[0] = static_cast<unsigned char>(ascii_lower(static_cast<char>(b)));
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

// ---------------------------------------------------------------- UTF-16

// UTF-16 code units of the text: two for a character past U+FFFF, one for
// every other character and for every raw byte.
std::uint64_t utf16_length(std::string_view s) noexcept;

// UTF-16 code units before byte offset `byte_offset`; -1 when the offset
// lies past the end or inside a character.
std::int64_t utf16_units_before(std::string_view s, std::size_t byte_offset) noexcept;

// The byte offset after the first `units` UTF-16 code units (the end when the
// text has fewer). When the count ends between the two units of a character
// past U+FFFF, `split_pair` (when given) is set and the offset is that
// character's start.
std::size_t utf16_to_byte_offset(std::string_view s, std::uint64_t units,
                                 bool* split_pair = nullptr) noexcept;

}  // namespace vek::types
