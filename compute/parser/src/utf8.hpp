#pragma once
// Decoding of single UTF-8 characters, Unicode white-space runs and decimal
// literals out of the double range.
#include <cstddef>
#include <string_view>

namespace vek::parser::detail {

// Decodes one well-formed UTF-8 character at `i`; returns its length, 0 when
// the bytes there are not a well-formed character (`i` must be inside `s`).
inline std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& out) noexcept {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c0 = b(i);
  if (c0 < 0x80) {
    out = c0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  if ((c0 & 0xE0) == 0xC0) {
    len = 2;
    cp = c0 & 0x1F;
  } else if ((c0 & 0xF0) == 0xE0) {
    len = 3;
    cp = c0 & 0x0F;
  } else if ((c0 & 0xF8) == 0xF0) {
    len = 4;
    cp = c0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are ill-formed.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  out = cp;
  return len;
}

// Value of an unsigned decimal literal that from_chars reports out of range:
// infinity when it overflows, zero when it underflows (judged by the position
// of its first significant digit).
double out_of_range_value(std::string_view literal) noexcept;

// Length of the run of Unicode white space starting at `i` (0 when none).
std::size_t white_space_run(std::string_view s, std::size_t i) noexcept;

}  // namespace vek::parser::detail
