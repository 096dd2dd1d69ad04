#include "vek/types/text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "text_tables.hpp"

namespace vek::types {

// ---------------------------------------------------------------- decoding

char32_t detail::next_char_multibyte(std::string_view s, std::size_t& i) noexcept {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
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
  if (len > s.size() - i) {
    ++i;
    return kRawByteBase + b0;
  }
  for (std::size_t k = 1; k < len; ++k) {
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

std::size_t previous_char_start(std::string_view s, std::size_t end) noexcept {
  std::size_t back = end - 1;
  while (back > 0 && end - back < 4 && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80) --back;
  std::size_t i = back;
  next_char(s, i);
  return i == end ? back : end - 1;
}

std::size_t char_boundary_at_or_before(std::string_view s, std::size_t limit) noexcept {
  if (limit >= s.size()) return s.size();
  // Only a well-formed character can hold `limit` past its first byte; it
  // starts at most three bytes before. A continuation byte decodes alone.
  for (std::size_t start = limit >= 3 ? limit - 3 : 0; start < limit; ++start) {
    std::size_t i = start;
    next_char(s, i);
    if (i > limit) return start;
  }
  return limit;
}

bool is_valid_utf8(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    if (is_raw_byte(next_char(s, i))) return false;
  }
  return true;
}

std::size_t char_count(std::string_view s) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) next_char(s, i);
  return n;
}

std::size_t char_offset(std::string_view s, std::size_t chars) noexcept {
  std::size_t i = 0;
  for (std::size_t n = 0; n < chars && i < s.size(); ++n) next_char(s, i);
  return i;
}

bool is_ascii(std::string_view s) noexcept {
  return std::all_of(s.begin(), s.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// ---------------------------------------------------------------- encoding

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (!is_raw_byte(c)) {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(c - kRawByteBase));
  }
}

// ---------------------------------------------------------------- white space

std::size_t white_space_run(std::string_view s, std::size_t i) noexcept {
  const std::size_t start = i;
  while (i < s.size()) {
    std::size_t next = i;
    if (!is_white_space(next_char(s, next))) break;
    i = next;
  }
  return i - start;
}

std::string_view trim_white_space(std::string_view s) noexcept {
  std::size_t start = white_space_run(s, 0);
  std::size_t end = s.size();
  while (end > start) {
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) {
      if (!is_white_space(last)) break;
      --end;
      continue;
    }
    std::size_t back = previous_char_start(s, end);
    std::size_t i = back;
    if (!is_white_space(next_char(s, i))) break;
    end = back;
  }
  return s.substr(start, end - start);
}

// ---------------------------------------------------------------- letters

bool is_alphabetic(char32_t c) noexcept {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  using detail::AlphaRange;
  const AlphaRange* begin = detail::kAlphabeticRanges;
  const AlphaRange* end = begin + detail::kAlphabeticRangeCount;
  const AlphaRange* it =
      std::upper_bound(begin, end, c, [](char32_t v, const AlphaRange& r) { return v < r.first; });
  if (it == begin) return false;
  --it;
  return c < it->last;
}

// ---------------------------------------------------------------- ASCII case

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Sets bit 0x20 of every byte 'A'..'Z'; other bytes are unchanged.
std::uint64_t fold_ascii_upper(std::uint64_t x) noexcept {
  std::uint64_t low7 = x & (0x7F * kOnes);
  std::uint64_t at_least_a = low7 + (0x80 - 'A') * kOnes;
  std::uint64_t above_z = low7 + (0x80 - 'Z' - 1) * kOnes;
  std::uint64_t upper = at_least_a & ~above_z & ~x & (0x80 * kOnes);
  return x | (upper >> 2);
}

bool blocks_equal_folded(const char* a, const char* b) noexcept {
  std::uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a, 8);
  std::memcpy(&a1, a + 8, 8);
  std::memcpy(&b0, b, 8);
  std::memcpy(&b1, b + 8, 8);
  return fold_ascii_upper(a0) == fold_ascii_upper(b0) && fold_ascii_upper(a1) == fold_ascii_upper(b1);
}

}  // namespace

bool eq_ignore_ascii_case_simd(std::string_view a, std::string_view b) noexcept {
  std::size_t n = a.size();
  // Outside the callers' guarantee: answer with the plain loop rather than
  // read beyond either text.
  if (n < 16 || b.size() != n) return eq_ignore_ascii_case(a, b);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16)
    if (!blocks_equal_folded(a.data() + i, b.data() + i)) return false;
  if (i < n && !blocks_equal_folded(a.data() + n - 16, b.data() + n - 16)) return false;
  return true;
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  if (a.size() >= 16) return eq_ignore_ascii_case_simd(a, b);
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

int compare_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ascii_lower(a[i]));
    const auto y = static_cast<unsigned char>(ascii_lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && eq_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

// ---------------------------------------------------------------- Unicode case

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
    using detail::SpecialUpper;
    const SpecialUpper* begin = detail::kSpecialUpper;
    const SpecialUpper* end = begin + detail::kSpecialUpperCount;
    const SpecialUpper* it = std::lower_bound(
        begin, end, c, [](const SpecialUpper& e, char32_t v) { return e.code < v; });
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

void append_unicode_lowercase(std::string& out, std::string_view s) {
  std::size_t i = 0;
  char32_t buf[3];
  while (i < s.size()) {
    // A run of ASCII bytes is lowered in place, without growing byte by byte.
    std::size_t j = i;
    while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80) ++j;
    if (j > i) {
      const std::size_t at = out.size();
      out.resize(at + (j - i));
      for (std::size_t k = i; k < j; ++k) out[at + (k - i)] = ascii_lower(s[k]);
      i = j;
      continue;
    }
    const int n = lower_full(next_char(s, i), buf);
    for (int k = 0; k < n; ++k) append_utf8(out, buf[k]);
  }
}

std::string unicode_lowercase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_unicode_lowercase(out, s);
  return out;
}

namespace {

struct CodeRange {
  char32_t first;
  char32_t last;  // inclusive
};

// Other_Lowercase and Other_Uppercase: the cased characters outside the
// letter categories Lu, Ll and Lt.
constexpr CodeRange kOtherCased[] = {
    {0x00AA, 0x00AA},   {0x00BA, 0x00BA},   {0x02B0, 0x02B8},   {0x02C0, 0x02C1},   {0x02E0, 0x02E4},
    {0x0345, 0x0345},   {0x037A, 0x037A},   {0x10FC, 0x10FC},   {0x1D2C, 0x1D6A},   {0x1D78, 0x1D78},
    {0x1D9B, 0x1DBF},   {0x2071, 0x2071},   {0x207F, 0x207F},   {0x2090, 0x209C},   {0x2160, 0x217F},
    {0x24B6, 0x24E9},   {0x2C7C, 0x2C7D},   {0xA69C, 0xA69D},   {0xA770, 0xA770},   {0xA7F8, 0xA7F9},
    {0xAB5C, 0xAB5F},   {0x10780, 0x10780}, {0x10783, 0x10785}, {0x10787, 0x107B0}, {0x107B2, 0x107BA},
    {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F189},
};

// The Word_Break classes MidLetter, MidNumLet and Single_Quote, which are
// case-ignorable whatever their category.
constexpr char32_t kMidWord[] = {0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x055F, 0x05F4, 0x2018, 0x2019,
                                 0x2024, 0x2027, 0xFE13, 0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

}  // namespace

bool is_cased(char32_t c) noexcept {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  if (is_raw_byte(c)) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
      return true;
    default:
      break;
  }
  return std::any_of(std::begin(kOtherCased), std::end(kOtherCased),
                     [c](const CodeRange& r) { return c >= r.first && c <= r.last; });
}

bool is_case_ignorable(char32_t c) noexcept {
  if (is_raw_byte(c)) return false;
  if (std::find(std::begin(kMidWord), std::end(kMidWord), c) != std::end(kMidWord)) return true;
  if (c < 0x80) return c == '^' || c == '`';  // the ASCII modifier symbols (Sk)
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      return false;
  }
}

namespace {

// Whether the capital sigma at `k` ends a word: a cased letter before it and
// none after it, case-ignorable characters skipped on both sides.
bool sigma_is_final(const std::vector<char32_t>& chars, std::size_t k) {
  std::size_t before = k;
  while (before > 0 && is_case_ignorable(chars[before - 1])) --before;
  if (before == 0 || !is_cased(chars[before - 1])) return false;
  std::size_t after = k + 1;
  while (after < chars.size() && is_case_ignorable(chars[after])) ++after;
  return after == chars.size() || !is_cased(chars[after]);
}

// The full lower-case mapping of chars[k] in its context.
int lower_in_context(const std::vector<char32_t>& chars, std::size_t k, char32_t* out) {
  if (chars[k] != kCapitalSigma) return lower_full(chars[k], out);
  out[0] = sigma_is_final(chars, k) ? kFinalSigma : kSmallSigma;
  return 1;
}

bool has_capital_sigma(std::string_view s) { return s.find("\xCE\xA3") != std::string_view::npos; }

}  // namespace

void append_lowercase_text(std::string& out, std::string_view s) {
  // Without a capital sigma no character depends on its neighbours.
  if (!has_capital_sigma(s)) {
    append_unicode_lowercase(out, s);
    return;
  }
  std::vector<char32_t> chars;
  chars.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) chars.push_back(next_char(s, i));
  char32_t buf[3];
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const int n = lower_in_context(chars, k, buf);
    for (int m = 0; m < n; ++m) append_utf8(out, buf[m]);
  }
}

std::vector<LoweredChar> lowercase_text_chars(std::string_view s) {
  std::vector<char32_t> chars;
  std::vector<std::size_t> starts;
  chars.reserve(s.size());
  starts.reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size();) {
    starts.push_back(i);
    chars.push_back(next_char(s, i));
  }
  starts.push_back(s.size());
  std::vector<LoweredChar> out;
  out.reserve(chars.size());
  char32_t buf[3];
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const int n = lower_in_context(chars, k, buf);
    for (int m = 0; m < n; ++m) out.push_back(LoweredChar{buf[m], starts[k], starts[k + 1]});
  }
  return out;
}

std::string lowercase_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_lowercase_text(out, s);
  return out;
}

std::string unicode_uppercase(std::string_view s) {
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

int compare_ignore_case_unicode(std::string_view a, std::string_view b) {
  // ASCII characters lower to one ASCII character each, so the common run of
  // ASCII bytes compares byte by byte; the rest goes character by character.
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  // Equal ASCII blocks of eight bytes first.
  while (i + 8 <= n) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y || ((x | y) & 0x8080808080808080ULL) != 0) break;
    i += 8;
  }
  for (; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80) break;
    if (x == y) continue;
    const auto lx = static_cast<unsigned char>(ascii_lower(static_cast<char>(x)));
    const auto ly = static_cast<unsigned char>(ascii_lower(static_cast<char>(y)));
    if (lx != ly) return lx < ly ? -1 : 1;
  }
  if (i == a.size() || i == b.size()) {
    if (a.size() == b.size()) return 0;
    return i == a.size() ? -1 : 1;
  }
  LowerCursor sa(a.substr(i));
  LowerCursor sb(b.substr(i));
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

bool equal_ignore_case_unicode(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) return eq_ignore_ascii_case(a, b);
  return compare_ignore_case_unicode(a, b) == 0;
}

// ---------------------------------------------------------------- UTF-16

namespace {

// Units of the character decoded as `c`.
std::uint64_t utf16_units(char32_t c) noexcept { return c >= 0x10000 && !is_raw_byte(c) ? 2 : 1; }

}  // namespace

std::uint64_t utf16_length(std::string_view s) noexcept {
  std::uint64_t units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      ++units;
      continue;
    }
    units += utf16_units(next_char(s, i));
  }
  return units;
}

std::int64_t utf16_units_before(std::string_view s, std::size_t byte_offset) noexcept {
  if (byte_offset > s.size()) return -1;
  std::uint64_t units = 0;
  std::size_t i = 0;
  while (i < byte_offset) units += utf16_units(next_char(s, i));
  return i == byte_offset ? static_cast<std::int64_t>(units) : -1;
}

std::size_t utf16_to_byte_offset(std::string_view s, std::uint64_t units, bool* split_pair) noexcept {
  if (split_pair != nullptr) *split_pair = false;
  std::size_t i = 0;
  while (units > 0 && i < s.size()) {
    std::size_t next = i;
    const std::uint64_t n = utf16_units(next_char(s, next));
    if (n > units) {
      if (split_pair != nullptr) *split_pair = true;
      return i;
    }
    units -= n;
    i = next;
  }
  return i;
}

}  // namespace vek::types
