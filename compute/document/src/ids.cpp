#include "vek/document/ids.hpp"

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
  SmallHex out;
  for (int i = 31; i >= 0; --i) {
    out.digits_[static_cast<std::size_t>(i)] = kHexDigits[static_cast<unsigned>(id & 0xf)];
    id >>= 4;
  }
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

}  // namespace vek::document
