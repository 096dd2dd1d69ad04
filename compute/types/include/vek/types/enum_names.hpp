#pragma once
// The names of enumerations. An enumeration whose values have names keeps
// them in one constexpr table, in variant order, next to its declaration,
// and makes it known with an overload found by argument-dependent lookup:
//
//   enum class Side : std::uint8_t { Left, Right };
//   inline constexpr std::array<std::string_view, 2> kSideNames = {"left", "right"};
//   constexpr const auto& enum_names(Side) { return kSideNames; }
//
// Then types::name_of(Side::Right) is "right" and
// types::from_name<Side>("left") is Side::Left; the JSON forms take the same
// table (json::schema::unit_enum).
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace vek::types {

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { std::span<const std::string_view>(enum_names(e)) };
};

// The name of a value; empty for a value outside the table.
template <NamedEnum E>
constexpr std::string_view name_of(E value) noexcept {
  const auto& names = enum_names(E{});
  const auto i = static_cast<std::size_t>(value);
  return i < names.size() ? names[i] : std::string_view{};
}

// The value named exactly (case-sensitive) `name`; none for any other text.
template <NamedEnum E>
constexpr std::optional<E> from_name(std::string_view name) noexcept {
  const auto& names = enum_names(E{});
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace vek::types
