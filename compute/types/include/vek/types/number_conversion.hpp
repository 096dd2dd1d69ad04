#pragma once
// Doubles read as integers the way the spreadsheet functions read their
// integer arguments (truncated toward zero, saturated to the integer type,
// not-a-number as 0), and rounding half away from zero.
#include <cmath>
#include <cstdint>
#include <limits>

namespace vek::types {

// Truncation toward zero into a signed 64-bit integer, saturating.
inline std::int64_t trunc_to_i64(double x) noexcept {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

// Truncation toward zero into a signed 32-bit integer, saturating.
inline std::int32_t trunc_to_i32(double x) noexcept {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

// Truncation toward zero into an unsigned 64-bit integer; negative values
// give 0, values beyond the range its largest value.
inline std::uint64_t trunc_to_u64(double x) noexcept {
  if (!(x > 0)) return 0;
  if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
}

// Truncation toward zero into an unsigned 32-bit integer, likewise.
inline std::uint32_t trunc_to_u32(double x) noexcept {
  if (!(x > 0)) return 0;
  if (x >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(x);
}

// v rounded half away from zero to a whole number: the truncation toward
// zero of v plus the largest double below one half, carrying v's sign.
inline double round_half_away(double v) noexcept { return std::trunc(v + std::copysign(0.49999999999999994, v)); }

}  // namespace vek::types
