#pragma once
// Numeric routines of the math families that the evaluator's operators use
// too: the decimal correction of rounding and comparison, and the real odd
// root of a negative base.
#include <cstdint>
#include <optional>

namespace vek::functions {

// x^k by repeated squaring: from 1, the running square x, x^2, x^4, ...
// multiplies the result for each set bit of |k|, lowest first; the
// reciprocal for a negative k. Not the general power function: the last
// digits can differ from pow.
double integer_power(double x, std::int64_t k) noexcept;

// 10^d by binary exponentiation of 10 by |d| (exact up to |d| = 22); the
// reciprocal for negative d. Infinite beyond 10^308, zero below 10^-323.
double power_of_ten(std::int32_t d) noexcept;

// u rounded to 15 significant decimal digits, half away from zero; u itself
// when it is zero, not finite, at least 1e15 or below 1e-6 in magnitude.
double round_to_15_significant(double u) noexcept;

// The real power of a negative base for a finite, non-zero, non-integral
// exponent that some odd denominator 3 to 99 makes whole (within 1e-9): the
// odd root, negated for an odd numerator ((-8)^(1/3) is -2, (-8)^(2/3) is 4);
// none otherwise, and none when the power is not finite. The base's sign is
// not looked at.
std::optional<double> odd_root_power(double base, double exponent) noexcept;

}  // namespace vek::functions
