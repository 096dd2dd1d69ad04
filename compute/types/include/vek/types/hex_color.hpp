#pragma once
// Colours written as hexadecimal texts: RGB, RRGGBB or AARRGGBB, with an
// optional leading "#".
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vek::types {

struct RgbaColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;  // 255 is opaque

  // Red in the lowest byte, alpha in the highest.
  constexpr std::uint32_t packed() const noexcept {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
  }
  friend bool operator==(const RgbaColor&, const RgbaColor&) = default;
};

struct HexColorError {
  enum class Kind : std::uint8_t { InvalidLength, InvalidChar };
  Kind kind = Kind::InvalidLength;
  std::size_t length = 0;  // digits found, for InvalidLength

  std::string to_string() const;
  friend bool operator==(const HexColorError&, const HexColorError&) = default;
};

std::expected<RgbaColor, HexColorError> parse_hex_color(std::string_view text);

}  // namespace vek::types
