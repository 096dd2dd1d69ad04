#pragma once
// The section renderings that render_number dispatches to, over the parsed
// form of a code, and the arithmetic they share.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "format_code.hpp"
#include "vek/formats/locale.hpp"

namespace vek::formats::detail {

// Rounding to nearest, halves away from zero.
inline double round_half_away(double x) { return std::trunc(x + std::copysign(0.49999999999999994, x)); }

// A non-negative double as an unsigned 64-bit integer, saturating at both ends.
inline std::uint64_t saturating_u64(double x) {
  if (!(x > 0)) return 0;
  if (x >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(x);
}

// Appends `n` copies of `c`.
inline void append_repeat(std::string& out, std::size_t n, char c) { out.append(n, c); }

// Appends `value` in decimal, left-padded with zeros to `width` digits.
void append_padded(std::string& out, std::uint64_t value, std::size_t width);

// A date or time section (has_datetime): the value read as a date serial.
void render_datetime(std::string& out, std::span<const Token> tokens, const LocaleInfo& locale, double value);

// A section with digit placeholders and a fraction bar.
void render_fraction(std::string& out, std::span<const Token> tokens, double value, std::size_t section_count);

}  // namespace vek::formats::detail
