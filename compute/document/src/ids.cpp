#include "vek/document/ids.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "vek/types/memory_failure.hpp"

namespace vek::document {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::unexpected<types::UuidError> uuid_out_of_memory() {
  return std::unexpected(types::UuidError{std::string(types::kOutOfMemoryMessage)});
}

}  // namespace

SmallHex SmallHex::from_u128(U128 id) noexcept {
  // Two digits per byte from a table, 64 bits at a time.
  static constexpr auto kPairs = [] {
    std::array<char, 512> t{};
    for (unsigned b = 0; b < 256; ++b) {
      t[2 * b] = kHexDigits[b >> 4];
      t[2 * b + 1] = kHexDigits[b & 0xf];
    }
    return t;
  }();
  SmallHex out;
  const auto put = [&](std::uint64_t word, std::size_t at) {
    for (std::size_t i = 8; i-- > 0;) {
      const std::size_t b = word & 0xff;
      out.digits_[at + 2 * i] = kPairs[2 * b];
      out.digits_[at + 2 * i + 1] = kPairs[2 * b + 1];
      word >>= 8;
    }
  };
  put(static_cast<std::uint64_t>(id >> 64), 0);
  put(static_cast<std::uint64_t>(id), 16);
  return out;
}

// The digits are written only by from_u128: ASCII hexadecimal digits by
// construction, so the text needs no check.
std::string_view SmallHex::view() const { return {digits_.data(), digits_.size()}; }

std::expected<U128, types::UuidError> parse_hex_id(std::string_view text) {
  if (text.size() == 32) {
    U128 v = 0;
    bool ok = true;
    for (char c : text) {
      const int d = hex_value(c);
      ok = ok && d >= 0;
      v = (v << 4) | static_cast<unsigned>(d & 0xf);
    }
    if (ok) return v;
  }
  return types::on_memory_failure([&] { return types::deserialize_uuid_str(text); }, uuid_out_of_memory);
}

std::expected<U128, types::UuidError> parse_uuid_text(std::string text) {
  return types::on_memory_failure([&] { return types::parse_uuid(text); }, uuid_out_of_memory);
}

std::optional<U128> parse_hex_key(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  U128 value = 0;
  int significant = 0;
  for (char c : text) {
    const int d = hex_value(c);
    if (d < 0) return std::nullopt;
    if (significant > 0 || d != 0) ++significant;
    if (significant > 32) return std::nullopt;
    value = (value << 4) | static_cast<unsigned>(d);
  }
  return value;
}

std::optional<std::uint64_t> parse_decimal_key(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace vek::document
