#include "vek/types/hex_color.hpp"

namespace vek::types {
namespace {

constexpr std::string_view kInvalidLengthPrefix = "invalid hex color length: expected 3, 6, or 8 hex digits, got ";
constexpr std::string_view kInvalidChar = "invalid hex character in color string";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexColorError::to_string() const {
  if (kind == Kind::InvalidChar) return std::string(kInvalidChar);
  return std::string(kInvalidLengthPrefix) + std::to_string(length);
}

std::expected<RgbaColor, HexColorError> parse_hex_color(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  const std::size_t n = text.size();
  if (n != 3 && n != 6 && n != 8) return std::unexpected(HexColorError{HexColorError::Kind::InvalidLength, n});
  std::uint8_t digits[8] = {};
  for (std::size_t i = 0; i < n; ++i) {
    int d = hex_digit(text[i]);
    if (d < 0) return std::unexpected(HexColorError{HexColorError::Kind::InvalidChar, 0});
    digits[i] = static_cast<std::uint8_t>(d);
  }
  auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]); };
  switch (n) {
    case 3:
      return RgbaColor{static_cast<std::uint8_t>(digits[0] * 17), static_cast<std::uint8_t>(digits[1] * 17),
                       static_cast<std::uint8_t>(digits[2] * 17), 255};
    case 6:
      return RgbaColor{pair(0), pair(2), pair(4), 255};
    default:
      return RgbaColor{pair(2), pair(4), pair(6), pair(0)};
  }
}

}  // namespace vek::types
