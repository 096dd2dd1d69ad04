#pragma once
// The text forms of 128-bit ids in the shared document: the 32-digit key
// form (`SmallHex`) and the readers of id texts found in keys and records.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vek/types/ids.hpp"

namespace vek::document {

using types::U128;

// An id as 32 lower-case hexadecimal digits, high word first, held inline.
class SmallHex {
 public:
  static SmallHex from_u128(U128 id) noexcept;
  template <class Tag>
  static SmallHex of(const types::Id128<Tag>& id) noexcept {
    return from_u128(id.value());
  }

  // The digits as text (checked: the buffer holds ASCII hex digits only).
  std::string_view view() const;
  std::string to_string() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT: a key is text

 private:
  std::array<char, 32> digits_{};
};

// Reads an id text: exactly 32 hexadecimal digits of either case, else any
// UUID text form (hyphenated, braced, URN); the 16 bytes big-endian.
std::expected<U128, types::UuidError> parse_hex_id(std::string_view text);

// The same reading for id texts held in JSON records (UUID forms).
std::expected<U128, types::UuidError> parse_uuid_text(std::string text);

// Reads a document key as a plain unsigned hexadecimal number: one optional
// leading "+", then digits of either case; the value must fit in 128 bits
// (more than 32 digits only with leading zeros). None for anything else.
std::optional<U128> parse_hex_key(std::string_view text) noexcept;

// Reads a document key as a plain unsigned decimal number: one optional
// leading "+", then digits only; the value must fit in 64 bits. None for
// anything else.
std::optional<std::uint64_t> parse_decimal_key(std::string_view text) noexcept;

template <class Id>
std::optional<Id> parse_hex_key_as(std::string_view text) noexcept {
  if (auto v = parse_hex_key(text)) return Id{*v};
  return std::nullopt;
}

}  // namespace vek::document
