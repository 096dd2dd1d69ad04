// ROUND and its kin (ROUNDUP, ROUNDDOWN, TRUNC), INT, EVEN, ODD, MROUND, the
// FLOOR and CEILING family, QUOTIENT and MOD, with the decimal correction
// that ROUND and MROUND apply before rounding half away from zero.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/math_routines.hpp"
#include "vek/types/compare_values.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;
using types::round_half_away;

constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ---------------------------------------------------------------------------
// ROUND, ROUNDUP, ROUNDDOWN, TRUNC

enum class Rounding { Round, Up, Down, Trunc };

template <Rounding R>
constexpr std::string_view rounding_name() {
  switch (R) {
    case Rounding::Round:
      return "ROUND";
    case Rounding::Up:
      return "ROUNDUP";
    case Rounding::Down:
      return "ROUNDDOWN";
    case Rounding::Trunc:
      return "TRUNC";
  }
  return "";
}

template <Rounding R>
CellValue round_at_digits(std::span<const CellValue> args) {
  double v[2] = {0, 0};
  if (auto e = read_numbers(args, v)) return *e;
  const double x = v[0];
  const std::int32_t d = types::trunc_to_i32(v[1]);
  const double p = power_of_ten(d);
  // Digit counts of -309 and below leave nothing of any number; counts of
  // 309 and above change none.
  if (p == 0) return number(0);
  if (std::isinf(p)) return number(x);
  double u = x * p;
  if (R == Rounding::Round && u != 0 && std::isfinite(u)) u = round_to_15_significant(u);
  if (std::isinf(u)) return number(x);
  double r = 0;
  switch (R) {
    case Rounding::Round:
      r = u >= 0 ? std::floor(u + 0.5) : std::ceil(u - 0.5);
      break;
    case Rounding::Up:
      r = x >= 0 ? std::ceil(u) : std::floor(u);
      break;
    case Rounding::Down:
      r = x >= 0 ? std::floor(u) : std::ceil(u);
      break;
    case Rounding::Trunc:
      r = std::trunc(u);
      break;
  }
  const double result = r / p;
  if (!std::isfinite(result))
    return error_with(CellErrorKind::Num, fmt::format("{}: result overflow for value {} with {} digits",
                                                      rounding_name<R>(), shown(x), d));
  return number(result);
}

// ---------------------------------------------------------------------------
// INT, EVEN, ODD

CellValue int_body(std::span<const CellValue> args) {
  double x = 0;
  if (auto e = read_numbers(args, &x)) return *e;
  const double r = std::floor(x);
  if (!std::isfinite(r)) return error_with(CellErrorKind::Num, "INT: result is not a finite number");
  return number(r);
}

// Away from zero to the next even (EVEN) or odd (ODD) integer.
template <bool Odd>
CellValue parity_round(std::span<const CellValue> args) {
  double x = 0;
  if (auto e = read_numbers(args, &x)) return *e;
  if (x == 0) return number(Odd ? 1 : 0);
  double a = std::ceil(std::fabs(x));
  const bool is_odd = (types::trunc_to_i64(a) & 1) != 0;
  if (is_odd != Odd) a += 1;
  if (!std::isfinite(a)) return num_error();
  return number(x > 0 ? a : -a);
}

// ---------------------------------------------------------------------------
// MROUND

CellValue mround_body(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_numbers(args, v)) return *e;
  const double n = v[0];
  const double m = v[1];
  if (m == 0) return number(0);
  if ((n > 0 && m < 0) || (n < 0 && m > 0))
    return error_with(CellErrorKind::Num, fmt::format("MROUND: number ({}) and multiple ({}) must have the same sign",
                                                      shown(n), shown(m)));
  const double q = round_to_15_significant(n / m);
  const double k = q >= 0 ? std::floor(q + 0.5) : std::ceil(q - 0.5);
  const double r = k * m;
  if (!std::isfinite(r))
    return error_with(CellErrorKind::Num,
                      fmt::format("MROUND: result overflow for value {} with multiple {}", shown(n), shown(m)));
  return number(r);
}

// ---------------------------------------------------------------------------
// FLOOR and CEILING

// A multiple of the significance as the result, or the overflow of the
// FLOOR and CEILING family.
CellValue multiple_result(std::string_view name, double r, double n, double s) {
  if (std::isfinite(r)) return number(r);
  return error_with(CellErrorKind::Num,
                    fmt::format("{}: result overflow for value {} with significance {}", name, shown(n), shown(s)));
}

template <bool Ceiling>
CellValue floor_or_ceiling(std::span<const CellValue> args) {
  constexpr std::string_view name = Ceiling ? "CEILING" : "FLOOR";
  double v[2];
  if (auto e = read_numbers(args, v)) return *e;
  const double n = v[0];
  const double s = v[1];
  if (s == 0) {
    if (Ceiling) return number(0);
    return error_with(CellErrorKind::Div0, "FLOOR: significance cannot be zero");
  }
  if (n > 0 && s < 0)
    return error_with(CellErrorKind::Num, fmt::format("{}: positive number ({}) cannot have negative significance ({})",
                                                      name, shown(n), shown(s)));
  const double r = (Ceiling ? std::ceil(n / s) : std::floor(n / s)) * s;
  return multiple_result(name, r, n, s);
}

// One argument of FLOOR.MATH and its kin, read when its turn comes: an error
// value whole, a coercion failure #VALUE!.
std::optional<CellValue> read_one(const CellValue& arg, double& out) {
  if (arg.is_error()) return arg;
  auto n = number_of(arg);
  if (!n) return value_error();
  out = *n;
  return std::nullopt;
}

// The number and the significance (1 when not given), one at a time; a
// number or significance of 0 ends the evaluation with the result 0.
std::optional<CellValue> read_number_and_significance(std::span<const CellValue> args, double& n,
                                                      double& significance) {
  if (auto e = read_one(args[0], n)) return e;
  if (n == 0) return number(0);
  if (args.size() > 1) {
    if (auto e = read_one(args[1], significance)) return e;
    if (significance == 0) return number(0);
  }
  return std::nullopt;
}

template <bool Ceiling>
CellValue math_floor_or_ceiling(std::span<const CellValue> args) {
  constexpr std::string_view name = Ceiling ? "CEILING.MATH" : "FLOOR.MATH";
  double n = 0;
  double significance = 1;
  if (auto r = read_number_and_significance(args, n, significance)) return *r;
  bool mode_zero = true;
  if (args.size() > 2) {
    if (args[2].is_error()) return args[2];
    auto m = types::coerce_to_number(args[2]);
    if (!m) return CellValue::error(m.error());
    mode_zero = *m == 0;
  }
  const double s = std::fabs(significance);
  const double q = n / s;
  if (!std::isfinite(q))
    return error_with(CellErrorKind::Num, fmt::format("{}: magnitude mismatch between value {} and significance {}",
                                                      name, shown(n), shown(s)));
  if (std::fabs(q) < DBL_MIN) return number(0);
  double k = 0;
  if (n >= 0) {
    k = Ceiling ? std::ceil(q) : std::floor(q);
  } else {
    const double a = std::fabs(n / significance);
    const bool toward_zero = Ceiling ? mode_zero : !mode_zero;
    k = toward_zero ? -std::floor(a) : -std::ceil(a);
  }
  const double r = s * k;
  return multiple_result(name, r, n, s);
}

// FLOOR.PRECISE, CEILING.PRECISE and ISO.CEILING (which shares the latter's
// evaluation and messages).
template <bool Ceiling>
CellValue precise_floor_or_ceiling(std::span<const CellValue> args) {
  constexpr std::string_view name = Ceiling ? "CEILING.PRECISE" : "FLOOR.PRECISE";
  double n = 0;
  double significance = 1;
  if (auto r = read_number_and_significance(args, n, significance)) return *r;
  const double s = std::fabs(significance);
  const double r = (Ceiling ? std::ceil(n / s) : std::floor(n / s)) * s;
  return multiple_result(name, r, n, s);
}

// ---------------------------------------------------------------------------
// QUOTIENT and MOD

CellValue quotient_body(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_numbers(args, v)) return *e;
  const double n = v[0];
  const double d = v[1];
  if (d == 0) return error_with(CellErrorKind::Div0, "QUOTIENT: divisor must not be 0");
  if (n != 0 && std::fabs(n) < 1e-300 && std::fabs(d) < 1e-300) {
    if (n == d) return number(1);
    if (n == -d) return number(-1);
    return number(0);
  }
  const double q = n / d;
  if (!std::isfinite(q))
    return error_with(CellErrorKind::Num, fmt::format("QUOTIENT: {}/{} is not finite", shown(n), shown(d)));
  return number(std::trunc(q));
}

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr double kSafeInteger = 9007199254740992.0;  // 2^53

CellValue mod_body(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_numbers(args, v)) return *e;
  const double n = v[0];
  const double d = v[1];
  if (d == 0) return error_with(CellErrorKind::Div0, "MOD: divisor must not be 0");
  const double g = n / d;
  const double rounded = round_half_away(g);
  const bool near_integer = std::fabs(g - rounded) <= std::max(std::fabs(g), 1.0) * kEpsilon * 4;
  if (std::fabs(n) >= 1e300 && std::fabs(d) >= 1e300) {
    if (std::isfinite(g) && near_integer) return number(0);
    return error_with(CellErrorKind::Num, fmt::format("MOD: operands too large ({}, {}), result loses precision",
                                                      shown(n), shown(d)));
  }
  if (n != 0 && std::fabs(n) < 1e-300 && std::fabs(d) < 1e-300) {
    if (n == d) return number(0);
    return error_with(CellErrorKind::Num, fmt::format("MOD: operands too small ({}, {}), result loses precision",
                                                      shown(n), shown(d)));
  }
  // Operands of opposite signs (compared by sign: their product may
  // underflow to zero) with a negligible quotient.
  if (n != 0 && (n < 0) != (d < 0) && std::fabs(g) < kEpsilon) return number(0);
  if (!std::isfinite(g))
    return error_with(CellErrorKind::Num, fmt::format("MOD: {}/{} is not finite", shown(n), shown(d)));
  if (std::fabs(g) > kSafeInteger)
    return error_with(CellErrorKind::Num,
                      fmt::format("MOD: quotient {}/{} exceeds safe integer precision", shown(n), shown(d)));
  const double q = near_integer ? rounded : std::floor(g);
  const double product = d * q;
  if (!std::isfinite(product))
    return error_with(CellErrorKind::Num,
                      fmt::format("MOD: intermediate product overflow for {} mod {}", shown(n), shown(d)));
  const double diff = n - product;
  if (!std::isfinite(diff) || std::fabs(diff) > std::fabs(d) * 1.0000000001)
    return error_with(CellErrorKind::Num, fmt::format("MOD: result not finite for {} mod {}", shown(n), shown(d)));
  if (n != 0 && std::fabs(diff) < 8 * std::fabs(n) * kEpsilon) return number(0);
  return number(diff);
}

constexpr BodyRow kBodies[] = {
    over_values("ROUND", round_at_digits<Rounding::Round>),
    over_values("ROUNDUP", round_at_digits<Rounding::Up>),
    over_values("ROUNDDOWN", round_at_digits<Rounding::Down>),
    over_values("TRUNC", round_at_digits<Rounding::Trunc>),
    over_values("INT", int_body),
    over_values("EVEN", parity_round<false>),
    over_values("ODD", parity_round<true>),
    over_values("MROUND", mround_body),
    over_values("FLOOR", floor_or_ceiling<false>),
    over_values("CEILING", floor_or_ceiling<true>),
    over_values("FLOOR.MATH", math_floor_or_ceiling<false>),
    over_values("CEILING.MATH", math_floor_or_ceiling<true>),
    over_values("FLOOR.PRECISE", precise_floor_or_ceiling<false>),
    over_values("CEILING.PRECISE", precise_floor_or_ceiling<true>),
    over_values("ISO.CEILING", precise_floor_or_ceiling<true>),
    over_values("QUOTIENT", quotient_body),
    over_values("MOD", mod_body),
};

}  // namespace

// The table holds the same values as the exponentiation up to 10^22.
double power_of_ten(std::int32_t d) noexcept {
  if (d >= -22 && d <= 22) return d < 0 ? 1 / kPow10[-d] : kPow10[d];
  return integer_power(10, d);
}

double integer_power(double x, std::int64_t k) noexcept {
  std::uint64_t m = k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
  double result = 1;
  while (m != 0) {
    if ((m & 1) != 0) result *= x;
    m >>= 1;
    if (m != 0) x *= x;
  }
  return k < 0 ? 1 / result : result;
}

double round_to_15_significant(double u) noexcept { return types::round_for_ordering(u); }

namespace detail {
std::span<const BodyRow> math_rounding_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
