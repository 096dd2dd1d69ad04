// The coupon schedule of a bond and the functions that report it: COUPPCD,
// COUPNCD, COUPNUM, COUPDAYS, COUPDAYBS and COUPDAYSNC.
#include "fin_coupons.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

#include "family_bodies.hpp"
#include "fin_args.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace detail {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The 30/360 count by the basis's method: European for basis 4, US otherwise.
double days_30_360(std::int32_t basis, double start, double end) {
  return types::days360(basis == 4 ? 4 : 0, start, end);
}

double whole_days(double start, double end) {
  return std::floor(end) - std::floor(start);
}

}  // namespace

std::int32_t coupon_months(std::int32_t frequency) noexcept {
  return frequency == 4 ? 3 : (frequency == 2 ? 6 : 12);
}

double previous_coupon_date(double settlement, double maturity, std::int32_t frequency) noexcept {
  const std::int32_t back = -coupon_months(frequency);
  double c = maturity;
  for (std::uint32_t steps = 0; settlement < c; ++steps) {
    if (steps == kCouponStepLimit) return kNaN;
    // Each step starts from the last date, so a day clipped by a short month stays clipped.
    const double earlier = types::serial_add_months(back, c);
    if (earlier == c) break;
    c = earlier;
  }
  return c;
}

CouponSchedule coupon_schedule(std::int32_t frequency, std::int32_t basis, double settlement,
                               double maturity) noexcept {
  CouponSchedule s;
  s.previous = previous_coupon_date(settlement, maturity, frequency);
  if (std::isnan(s.previous)) return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  const std::int32_t months = coupon_months(frequency);
  s.next = types::serial_add_months(months, s.previous);

  double count = 0;
  double e = s.next;
  for (std::uint32_t steps = 0; e <= maturity; ++steps) {
    if (steps == kCouponStepLimit) {
      count = kNaN;
      break;
    }
    count += 1;
    const double later = types::serial_add_months(months, e);
    if (later == e) break;
    e = later;
  }
  s.count = count;

  const double f = frequency;
  switch (basis) {
    case 1:
      s.period_days = whole_days(s.previous, s.next);
      break;
    case 3:
      s.period_days = 365 / f;
      break;
    default:
      s.period_days = 360 / f;
      break;
  }
  if (basis == 0 || basis == 4) {
    s.accrued_days = days_30_360(basis, s.previous, settlement);
    s.days_to_next = days_30_360(basis, settlement, s.next);
  } else {
    s.accrued_days = whole_days(s.previous, settlement);
    s.days_to_next = whole_days(settlement, s.next);
  }
  return s;
}

}  // namespace detail

namespace {

using namespace detail;
using types::CellErrorKind;
using types::CellValue;
using Args = std::span<const CellValue>;

enum class Report { Previous, Next, Count, PeriodDays, AccruedDays, DaysToNext };

template <Report R>
CellValue coupon_body(Args args) {
  std::array<double, 4> x{};
  if (auto read = read_fin_numbers(args, 3, {0}, x.data()); !read)
    return CellValue::error(read.error());
  const auto [settlement, maturity, frequency_number, basis_number] = x;
  const std::int32_t frequency = types::trunc_to_i32(frequency_number);
  const std::int32_t basis = types::trunc_to_i32(basis_number);
  if (settlement >= maturity)
    return CellValue::error(CellErrorKind::Num, "settlement must be before maturity");
  if (!valid_frequency(frequency))
    return CellValue::error(CellErrorKind::Num,
                            fmt::format("frequency must be 1, 2, or 4, got {}", frequency));
  if (!valid_basis(basis))
    return CellValue::error(CellErrorKind::Num, fmt::format("basis must be 0..4, got {}", basis));
  if constexpr (R == Report::Previous) {
    return finite_number_result(previous_coupon_date(settlement, maturity, frequency));
  } else {
    const CouponSchedule s = coupon_schedule(frequency, basis, settlement, maturity);
    switch (R) {
      case Report::Next:
        return finite_number_result(s.next);
      case Report::Count:
        return finite_number_result(s.count);
      case Report::PeriodDays:
        return finite_number_result(s.period_days);
      case Report::AccruedDays:
        return finite_number_result(s.accrued_days);
      default:
        return finite_number_result(s.days_to_next);
    }
  }
}

constexpr BodyRow kBodies[] = {
    over_values("COUPPCD", coupon_body<Report::Previous>),
    over_values("COUPNCD", coupon_body<Report::Next>),
    over_values("COUPNUM", coupon_body<Report::Count>),
    over_values("COUPDAYS", coupon_body<Report::PeriodDays>),
    over_values("COUPDAYBS", coupon_body<Report::AccruedDays>),
    over_values("COUPDAYSNC", coupon_body<Report::DaysToNext>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> fin_coupons_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions
