// BITAND, BITOR, BITXOR, BITLSHIFT and BITRSHIFT over whole numbers below
// 2^48, and the threshold tests DELTA and GESTEP.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;

constexpr double kMaxBits = 281474976710655.0;  // 2^48 - 1

// Whole within 1e-10 above its truncation (one-sided: 2.99999999999 is not).
bool is_integer(double x) { return std::fabs(x - std::trunc(x)) <= 1e-10; }

enum class BitOp { And, Or, Xor };

template <BitOp Op>
CellValue bit_combine(std::span<const CellValue> args) {
  constexpr std::string_view name = Op == BitOp::And ? "BITAND" : (Op == BitOp::Or ? "BITOR" : "BITXOR");
  auto a = number_arg(args, 0);
  if (!a) return a.error();
  auto b = number_arg(args, 1);
  if (!b) return b.error();
  if (*b > kMaxBits || *a > kMaxBits || *a < 0 || *b < 0)
    return error_with(CellErrorKind::Num, fmt::format("{}: arguments must be non-negative integers <= 2^48-1, got {} and {}",
                                                      name, shown(*a), shown(*b)));
  if (!is_integer(*a) || !is_integer(*b))
    return error_with(CellErrorKind::Num,
                      fmt::format("{}: arguments must be integers, got {} and {}", name, shown(*a), shown(*b)));
  const std::uint64_t x = types::trunc_to_u64(*a);
  const std::uint64_t y = types::trunc_to_u64(*b);
  const std::uint64_t r = Op == BitOp::And ? (x & y) : (Op == BitOp::Or ? (x | y) : (x ^ y));
  return number(static_cast<double>(r));
}

template <bool Left>
CellValue bit_shift(std::span<const CellValue> args) {
  constexpr std::string_view name = Left ? "BITLSHIFT" : "BITRSHIFT";
  auto n = number_arg(args, 0);
  if (!n) return n.error();
  auto s = number_arg(args, 1);
  if (!s) return s.error();
  if (*n < 0 || *n > kMaxBits)
    return error_with(CellErrorKind::Num,
                      fmt::format("{}: number must be a non-negative integer <= 2^48-1, got {}", name, shown(*n)));
  if (!is_integer(*n) || !is_integer(*s))
    return error_with(CellErrorKind::Num,
                      fmt::format("{}: arguments must be integers, got {} and {}", name, shown(*n), shown(*s)));
  const std::int64_t k = types::trunc_to_i64(*s);
  if (k < -53 || k > 53)
    return error_with(CellErrorKind::Num, fmt::format("{}: shift_amount must be between -53 and 53, got {}", name, k));
  const auto power = static_cast<double>(std::uint64_t{1} << (k < 0 ? -k : k));
  const bool multiply = Left ? k >= 0 : k < 0;
  const double r = multiply ? *n * power : std::floor(*n / power);
  if (r < 0 || r > kMaxBits)
    return error_with(CellErrorKind::Num, fmt::format("{}: result {} exceeds 48-bit range", name, shown(r)));
  return number(r);
}

CellValue delta_body(std::span<const CellValue> args) {
  auto a = number_arg(args, 0);
  if (!a) return a.error();
  double b = 0;
  if (args.size() > 1) {
    auto second = number_arg(args, 1);
    if (!second) return second.error();
    b = *second;
  }
  return number(*a == b ? 1 : 0);
}

CellValue gestep_body(std::span<const CellValue> args) {
  auto n = number_arg(args, 0);
  if (!n) return n.error();
  double step = 0;
  if (args.size() > 1) {
    auto s = number_arg(args, 1);
    if (!s) return s.error();
    step = *s;
  }
  return number(*n >= step ? 1 : 0);
}

constexpr BodyRow kBodies[] = {
    over_values("BITAND", bit_combine<BitOp::And>),
    over_values("BITOR", bit_combine<BitOp::Or>),
    over_values("BITXOR", bit_combine<BitOp::Xor>),
    over_values("BITLSHIFT", bit_shift<true>),
    over_values("BITRSHIFT", bit_shift<false>),
    over_values("DELTA", delta_body),
    over_values("GESTEP", gestep_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> eng_bitwise_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
