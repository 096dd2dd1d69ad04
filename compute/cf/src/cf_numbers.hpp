#pragma once
// Reading texts as numbers the way the rules compare them.
#include <cmath>
#include <optional>
#include <string_view>

#include "vek/types/value_coercion.hpp"

namespace vek::cf::detail {

// A text read as a finite decimal number (nothing trimmed).
inline std::optional<double> decimal_number(std::string_view text) {
  const auto x = types::parse_float_literal(text);
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

}  // namespace vek::cf::detail
