// FACT, FACTDOUBLE, COMBIN, COMBINA, PERMUT, PERMUTATIONA and the variadic
// integer functions GCD, LCM and MULTINOMIAL, with the binomial coefficient
// and the logarithm of the gamma function they share.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;
using types::round_half_away;
using types::trunc_to_i64;

constexpr double kInf = std::numeric_limits<double>::infinity();

// ln(Gamma(x)) for x >= 1: the Lanczos approximation with g = 7 and nine
// coefficients.
double ln_gamma(double x) noexcept {
  const double y = x - 1;
  double s = 0.9999999999998099;
  s += 676.5203681218851 / (y + 1);
  s -= 1259.1392167224028 / (y + 2);
  s += 771.3234287776531 / (y + 3);
  s -= 176.6150291621406 / (y + 4);
  s += 12.507343278686905 / (y + 5);
  s -= 0.13857109526572012 / (y + 6);
  s += 9.984369578019572e-6 / (y + 7);
  s += 1.5056327351493116e-7 / (y + 8);
  return std::log(s) + (y + 0.5) * std::log(y + 7.5) + 0.9189385332046727 - (y + 7.5);
}

// Beyond this many factors the binomial coefficient is taken from ln_gamma:
// every coefficient with more than 514 factors in its shorter product
// (min(k, n - k)) exceeds the double range anyway.
constexpr std::int64_t kProductFactors = 1030;

// C(n, k) as a double: exact while it fits 128 bits (the multiplicative
// product r * (n - k + i) / i, each step dividing evenly), continued in
// doubles beyond that, and exp(ln_gamma ...) only for products
// longer than kProductFactors. Infinite when it exceeds the double range.
double binomial_coefficient(std::int64_t n, std::int64_t k) noexcept {
  if (n < k) return 0;
  if (k == 0 || k == n) return 1;
  k = std::min(k, n - k);
  if (k > kProductFactors) {
    const double e = std::exp((ln_gamma(static_cast<double>(n) + 1) - ln_gamma(static_cast<double>(k) + 1)) -
                              ln_gamma(static_cast<double>(n - k) + 1));
    return std::isinf(e) ? e : round_half_away(e);
  }
  using U128 = unsigned __int128;
  const U128 max = ~U128{0};
  const auto base = static_cast<std::uint64_t>(n - k);
  U128 exact = 1;
  std::int64_t i = 1;
  for (; i <= k; ++i) {
    const U128 factor = base + static_cast<std::uint64_t>(i);
    if (exact > max / factor) break;
    exact = exact * factor / static_cast<std::uint64_t>(i);
  }
  if (i > k) return static_cast<double>(exact);
  // Dividing first keeps a product near the top of the range from
  // overflowing on its way; every step grows the result, so an infinite
  // step means an infinite result.
  double d = static_cast<double>(exact);
  for (; i <= k; ++i) {
    d = d / static_cast<double>(i) * (static_cast<double>(base) + static_cast<double>(i));
    if (std::isinf(d)) return kInf;
  }
  return round_half_away(d);
}

// The integer arguments of the counting functions, truncated.
struct TwoIntegers {
  std::int64_t n = 0;
  std::int64_t k = 0;
};

std::optional<CellValue> read_two_integers(std::span<const CellValue> args, TwoIntegers& out) {
  double v[2];
  if (auto e = read_numbers(args, v)) return e;
  out = {trunc_to_i64(v[0]), trunc_to_i64(v[1])};
  return std::nullopt;
}

// Both counts non-negative and, where `at_most_number`, the chosen count
// at most the number.
std::optional<CellValue> check_chosen(std::string_view name, const TwoIntegers& a, bool at_most_number) {
  if (a.n < 0 || a.k < 0)
    return error_with(CellErrorKind::Num,
                      fmt::format("{}: number ({}) and number_chosen ({}) must be non-negative", name, a.n, a.k));
  if (at_most_number && a.k > a.n)
    return error_with(CellErrorKind::Num, fmt::format("{}: number ({}) must be >= number_chosen ({})", name, a.n, a.k));
  return std::nullopt;
}

CellValue fact_body(std::span<const CellValue> args) {
  double x = 0;
  if (auto e = read_numbers(args, &x)) return *e;
  if (x < 0) return error_with(CellErrorKind::Num, fmt::format("FACT: number ({}) must be non-negative", shown(x)));
  const std::uint64_t n = types::trunc_to_u64(std::floor(x));
  if (n > 170) return error_with(CellErrorKind::Num, fmt::format("FACT: number ({}) too large, maximum is 170", n));
  double r = 1;
  for (std::uint64_t i = 2; i <= n; ++i) r *= static_cast<double>(i);
  return number(r);
}

CellValue factdouble_body(std::span<const CellValue> args) {
  double x = 0;
  if (auto e = read_numbers(args, &x)) return *e;
  if (x < -1) return error_with(CellErrorKind::Num, fmt::format("FACTDOUBLE: number ({}) must be >= -1", shown(x)));
  const std::int64_t n = trunc_to_i64(x);
  if (n <= 1) return number(1);
  if (n > 300)
    return error_with(CellErrorKind::Num, fmt::format("FACTDOUBLE: number ({}) too large, maximum is 300", n));
  double r = 1;
  for (std::int64_t i = n; i >= 2; i -= 2) r *= static_cast<double>(i);
  return number(r);
}

CellValue combin_body(std::span<const CellValue> args) {
  TwoIntegers a;
  if (auto e = read_two_integers(args, a)) return *e;
  if (auto e = check_chosen("COMBIN", a, true)) return *e;
  const double r = binomial_coefficient(a.n, a.k);
  if (std::isinf(r))
    return error_with(CellErrorKind::Num, fmt::format("COMBIN: result overflow for C({}, {})", a.n, a.k));
  return number(r);
}

CellValue combina_body(std::span<const CellValue> args) {
  TwoIntegers a;
  if (auto e = read_two_integers(args, a)) return *e;
  if (a.n <= 0 || a.k < 0)
    return error_with(CellErrorKind::Num,
                      fmt::format("COMBINA: number ({}) must be >= 1 and number_chosen ({}) must be non-negative",
                                  a.n, a.k));
  std::int64_t m = 0;
  if (__builtin_add_overflow(a.n, a.k - 1, &m)) m = std::numeric_limits<std::int64_t>::max();
  const double r = binomial_coefficient(m, a.k);
  if (std::isinf(r))
    return error_with(CellErrorKind::Num, fmt::format("COMBINA: result overflow for COMBINA({}, {})", a.n, a.k));
  return number(r);
}

CellValue permut_body(std::span<const CellValue> args) {
  TwoIntegers a;
  if (auto e = read_two_integers(args, a)) return *e;
  if (auto e = check_chosen("PERMUT", a, true)) return *e;
  if (a.k == 0) return number(1);
  if (a.k > 170)
    return error_with(CellErrorKind::Num,
                      fmt::format("PERMUT: number_chosen ({}) too large, maximum is 170", a.k));
  double r = 1;
  for (std::int64_t i = 0; i < a.k; ++i) {
    r *= static_cast<double>(a.n - i);
    if (std::isinf(r))
      return error_with(CellErrorKind::Num, fmt::format("PERMUT: result overflow for P({}, {})", a.n, a.k));
  }
  return number(r);
}

CellValue permutationa_body(std::span<const CellValue> args) {
  TwoIntegers a;
  if (auto e = read_two_integers(args, a)) return *e;
  if (auto e = check_chosen("PERMUTATIONA", a, false)) return *e;
  const double r = std::pow(static_cast<double>(a.n), static_cast<double>(a.k));
  if (std::isinf(r))
    return error_with(CellErrorKind::Num, fmt::format("PERMUTATIONA: result overflow for {}^{}", a.n, a.k));
  return number(r);
}

// ---------------------------------------------------------------------------
// GCD, LCM, MULTINOMIAL

enum class Scan { Gcd, Lcm, Multinomial };

constexpr std::string_view scan_name(Scan s) {
  return s == Scan::Gcd ? "GCD" : (s == Scan::Lcm ? "LCM" : "MULTINOMIAL");
}

std::uint64_t gcd_of(std::uint64_t a, std::uint64_t b) noexcept {
  while (b != 0) {
    const std::uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

std::uint64_t magnitude(std::int64_t v) noexcept {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The kept integers of the flattened arguments, or the result that ended
// the scan (an error, or LCM's 0).
template <Scan S>
std::expected<std::vector<std::int64_t>, CellValue> scan_integers(std::span<const CellValue> args) {
  std::vector<std::int64_t> kept;
  for (const CellValue& v : flatten_values(args)) {
    double x = 0;
    if (v.is_number()) {
      x = v.as_number();
    } else if (v.is_text()) {
      if (S == Scan::Multinomial) continue;
      auto n = types::parse_numeric_text(v.text());
      if (!n) return std::unexpected(value_error());
      x = *n;
    } else if (v.is_error()) {
      return std::unexpected(CellValue::error(v.error_kind()));
    } else {
      continue;
    }
    if (x < 0)
      return std::unexpected(error_with(
          CellErrorKind::Num, fmt::format("{}: all values must be non-negative, got {}", scan_name(S), shown(x))));
    const std::int64_t n = trunc_to_i64(x);
    if (S == Scan::Lcm && n == 0) return std::unexpected(number(0));
    kept.push_back(n);
  }
  if (kept.empty())
    return std::unexpected(
        error_with(CellErrorKind::Num, fmt::format("{}: expected at least one numeric value", scan_name(S))));
  return kept;
}

CellValue gcd_body(std::span<const CellValue> args) {
  auto values = scan_integers<Scan::Gcd>(args);
  if (!values) return values.error();
  std::uint64_t g = magnitude(values->front());
  for (std::size_t i = 1; i < values->size() && g != 1; ++i) g = gcd_of(g, magnitude((*values)[i]));
  return number(static_cast<double>(g));
}

CellValue lcm_body(std::span<const CellValue> args) {
  auto values = scan_integers<Scan::Lcm>(args);
  if (!values) return values.error();
  double l = static_cast<double>(values->front());
  for (std::size_t i = 1; i < values->size(); ++i) {
    const std::int64_t v = (*values)[i];
    const auto g = static_cast<double>(gcd_of(magnitude(trunc_to_i64(l)), magnitude(v)));
    l = (l * static_cast<double>(v)) / g;
    if (std::isinf(l)) return error_with(CellErrorKind::Num, "LCM: result overflow");
  }
  return number(l);
}

CellValue multinomial_body(std::span<const CellValue> args) {
  auto values = scan_integers<Scan::Multinomial>(args);
  if (!values) return values.error();
  std::int64_t sum = 0;
  for (std::int64_t v : *values)
    if (__builtin_add_overflow(sum, v, &sum)) sum = std::numeric_limits<std::int64_t>::max();
  double t = ln_gamma(static_cast<double>(sum) + 1);
  for (std::int64_t v : *values) t -= ln_gamma(static_cast<double>(v) + 1);
  const double e = std::exp(t);
  if (std::isinf(e)) return error_with(CellErrorKind::Num, "MULTINOMIAL: result overflow");
  return number(round_half_away(e));
}

constexpr BodyRow kBodies[] = {
    over_values("FACT", fact_body),
    over_values("FACTDOUBLE", factdouble_body),
    over_values("COMBIN", combin_body),
    over_values("COMBINA", combina_body),
    over_values("PERMUT", permut_body),
    over_values("PERMUTATIONA", permutationa_body),
    over_values("MULTINOMIAL", multinomial_body),
    over_values("GCD", gcd_body),
    over_values("LCM", lcm_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> math_combinatorics_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
