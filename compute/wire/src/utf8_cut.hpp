#pragma once
// Cutting a UTF-8 text to a byte limit without splitting a character.
#include <cstddef>
#include <string_view>

namespace vek::wire::detail {

// The longest prefix of `text` of at most `limit` bytes that ends on a
// character boundary: a cut never leaves a lead byte without its
// continuation bytes.
inline std::string_view cut_utf8(std::string_view text, std::size_t limit) noexcept {
  if (text.size() <= limit) return text;
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace vek::wire::detail
