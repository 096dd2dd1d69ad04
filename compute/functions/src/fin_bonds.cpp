// Bonds: PRICE over the coupon schedule, YIELD through the bracketing root
// search, the Macaulay and modified durations, and the accrued interest of
// ACCRINT and ACCRINTM.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "family_bodies.hpp"
#include "fin_args.hpp"
#include "fin_coupons.hpp"
#include "scalar_args.hpp"
#include "vek/functions/root_search.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;
using Args = std::span<const CellValue>;

// The price per 100 of face value at yield `yld` over a schedule; NaN when
// the coupon period has no days.
double bond_price(const CouponSchedule& s, std::int32_t frequency, double rate, double yld,
                  double redemption) {
  const double e = s.period_days;
  if (e == 0) return std::numeric_limits<double>::quiet_NaN();
  const double coupon = 100 * rate / frequency;
  const double base = 1 + yld / frequency;
  const double t = s.days_to_next / e;
  const double accrued = coupon * s.accrued_days / e;
  if (s.count == 1) return (redemption + coupon) / (1 + yld / frequency * t) - accrued;
  double coupons = 0;
  for (double k = 1; k <= s.count; ++k) coupons += coupon / std::pow(base, k - 1 + t);
  return redemption / std::pow(base, s.count - 1 + t) + coupons - accrued;
}

// The frequency and basis checks of PRICE, YIELD and DURATION, after their own.
std::optional<CellValue> check_frequency_basis(std::string_view name, std::int32_t frequency,
                                               std::int32_t basis) {
  if (!valid_frequency(frequency))
    return fin_error(name, "frequency must be 1, 2, or 4, got {}", frequency);
  if (!valid_basis(basis)) return fin_error(name, "basis must be 0..4, got {}", basis);
  return std::nullopt;
}

// PRICE and YIELD: settlement, maturity, rate, yld or pr, redemption, frequency, [basis].
template <bool Yield>
CellValue price_yield_body(Args args) {
  constexpr std::string_view name = Yield ? "YIELD" : "PRICE";
  std::array<double, 7> x{};
  if (auto read = read_fin_numbers(args, 6, {0}, x.data()); !read)
    return CellValue::error(read.error());
  const auto [settlement, maturity, rate, v, redemption, frequency_number, basis_number] = x;
  const std::int32_t frequency = types::trunc_to_i32(frequency_number);
  const std::int32_t basis = types::trunc_to_i32(basis_number);
  if (settlement >= maturity) return fin_error(name, "settlement must be before maturity");
  if constexpr (Yield) {
    if (rate < 0 || v <= 0 || redemption <= 0)
      return fin_error("YIELD",
                       "rate >= 0, pr > 0, redemption > 0 required (rate={}, pr={}, redemption={})",
                       shown(rate), shown(v), shown(redemption));
  } else {
    if (rate < 0 || v < 0)
      return fin_error("PRICE", "rate and yield must be >= 0 (rate={}, yield={})", shown(rate),
                       shown(v));
    if (redemption <= 0)
      return fin_error("PRICE", "redemption must be > 0, got {}", shown(redemption));
  }
  if (auto bad = check_frequency_basis(name, frequency, basis)) return *bad;
  const CouponSchedule s = coupon_schedule(frequency, basis, settlement, maturity);
  if constexpr (Yield) {
    const auto gap = [&](double y) { return bond_price(s, frequency, rate, y, redemption) - v; };
    const RootOutcome found = yield_root_search(gap, RootSearchConfig{rate, -1, 10, 1e-10, 1e-7});
    if (!found.converged) return fin_error("YIELD", "failed to converge \u2014 check inputs");
    return finite_number_result(found.x.front());
  } else {
    const double price = bond_price(s, frequency, rate, v, redemption);
    if (!std::isfinite(price)) return fin_error("PRICE", "result is not finite");
    return number(price);
  }
}

CellValue duration_body(Args args) {
  std::array<double, 6> x{};
  if (auto read = read_fin_numbers(args, 5, {0}, x.data()); !read)
    return CellValue::error(read.error());
  const auto [settlement, maturity, coupon, yld, frequency_number, basis_number] = x;
  const std::int32_t frequency = types::trunc_to_i32(frequency_number);
  const std::int32_t basis = types::trunc_to_i32(basis_number);
  if (settlement >= maturity) return fin_error("DURATION", "settlement must be before maturity");
  if (coupon < 0 || yld < 0)
    return fin_error("DURATION", "coupon and yield must be >= 0 (coupon={}, yield={})",
                     shown(coupon), shown(yld));
  if (auto bad = check_frequency_basis("DURATION", frequency, basis)) return *bad;
  const CouponSchedule s = coupon_schedule(frequency, basis, settlement, maturity);
  if (s.period_days == 0) return fin_error("DURATION", "coupon period has zero days");
  const double f = frequency;
  const double b = 1 + yld / f;
  const double t = s.days_to_next / s.period_days;
  const double cf = 100 * coupon / f;
  double price_sum = 0;
  double weighted = 0;
  for (double i = 1; i <= s.count; ++i) {
    const double p = cf / std::pow(b, i - 1 + t);
    price_sum += p;
    weighted += p * (i - 1 + t) / f;
  }
  const double redemption = 100 / std::pow(b, s.count - 1 + t);
  if (price_sum + redemption <= 0) return fin_error("DURATION", "computed price is non-positive");
  return finite_number_result(((s.count - 1 + t) / f * redemption + weighted) /
                              (price_sum + redemption));
}

// DURATION over (1 + yld / frequency), frequency as given.
CellValue mduration_body(Args args) {
  const CellValue duration = duration_body(args);
  if (!duration.is_number()) return duration;
  const double yld = *fin_number_arg(args, 3);
  const double frequency = *fin_number_arg(args, 4);
  return finite_number_result(duration.as_number() / (1 + yld / frequency));
}

// The days of an accrual and the length of its year by basis; basis 1 takes
// the year of the accrual's end.
double accrued_interest(std::int32_t basis, double start, double end, double rate, double par) {
  double days = std::floor(end) - std::floor(start);
  double year = 360;
  switch (basis) {
    case 0:
    case 4:
      days = types::days360(basis, start, end);
      break;
    case 1:
      year = types::is_leap_year(types::serial_to_ymd(end).year) ? 366 : 365;
      break;
    case 3:
      year = 365;
      break;
    default:
      break;
  }
  return par * rate * days / year;
}

// calc_method: TRUE when absent, a boolean its state, a number TRUE unless 0,
// anything else TRUE.
bool accrues_from_issue(Args args) {
  if (args.size() < 8) return true;
  const CellValue& v = args[7];
  if (v.is_boolean()) return v.as_boolean();
  if (v.is_number()) return v.as_number() != 0;
  return true;
}

CellValue accrint_body(Args args) {
  std::array<double, 7> x{};
  if (auto read = read_fin_numbers(args, 6, {0}, x.data()); !read)
    return CellValue::error(read.error());
  const auto [issue, first_interest, settlement, rate, par, frequency_number, basis_number] = x;
  const std::int32_t frequency = types::trunc_to_i32(frequency_number);
  const std::int32_t basis = types::trunc_to_i32(basis_number);
  if (settlement <= issue) return fin_error("ACCRINT", "issue must be before settlement");
  if (rate <= 0) return fin_error("ACCRINT", "rate must be > 0, got {}", shown(rate));
  if (par <= 0) return fin_error("ACCRINT", "par must be > 0, got {}", shown(par));
  if (auto bad = check_frequency_basis("ACCRINT", frequency, basis)) return *bad;
  const double start = accrues_from_issue(args) ? issue : first_interest;
  return finite_number_result(accrued_interest(basis, start, settlement, rate, par));
}

CellValue accrintm_body(Args args) {
  std::array<double, 5> x{};
  if (auto read = read_fin_numbers(args, 4, {0}, x.data()); !read)
    return CellValue::error(read.error());
  const auto [issue, settlement, rate, par, basis_number] = x;
  const std::int32_t basis = types::trunc_to_i32(basis_number);
  if (issue >= settlement) return fin_error("ACCRINTM", "issue must be before settlement");
  if (rate <= 0) return fin_error("ACCRINTM", "rate must be > 0, got {}", shown(rate));
  if (par <= 0) return fin_error("ACCRINTM", "par must be > 0, got {}", shown(par));
  if (!valid_basis(basis)) return fin_error("ACCRINTM", "basis must be 0..4, got {}", basis);
  return finite_number_result(accrued_interest(basis, issue, settlement, rate, par));
}

constexpr BodyRow kBodies[] = {
    over_values("PRICE", price_yield_body<false>), over_values("YIELD", price_yield_body<true>),
    over_values("DURATION", duration_body),        over_values("MDURATION", mduration_body),
    over_values("ACCRINT", accrint_body),          over_values("ACCRINTM", accrintm_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> fin_bonds_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions
