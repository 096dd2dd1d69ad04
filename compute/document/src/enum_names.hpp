#pragma once
// Looking up an enumeration's value by its name.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vek::document::detail {

// The value whose name (in a table in variant order) is `name`; exact match.
template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace vek::document::detail
