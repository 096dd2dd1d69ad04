#pragma once
// The coupon schedule of a bond, shared by the coupon functions and the bond
// functions: coupon dates stepped back from maturity by whole coupon periods,
// the number of coupons left, and the day counts of the period around
// settlement by basis. Dates are serials of the 1900 date system; calendar
// steps and day counts drop their fractions. A schedule the step limit cannot
// reach is NaN throughout, so everything built on it ends in #NUM!.
#include <cstdint>

namespace vek::functions::detail {

// The coupon frequencies a year (1, 2 or 4) and the day-count bases (0 to 4)
// of the schedule; the discount securities take their basis from the same
// range.
constexpr bool valid_frequency(std::int32_t frequency) noexcept {
  return frequency == 1 || frequency == 2 || frequency == 4;
}
constexpr bool valid_basis(std::int32_t basis) noexcept {
  return basis >= 0 && basis <= 4;
}

// Coupon dates are stepped at most this many times.
inline constexpr std::uint32_t kCouponStepLimit = 12'000;

// The months of a coupon period: 3 for frequency 4, 6 for 2, 12 otherwise.
std::int32_t coupon_months(std::int32_t frequency) noexcept;

// The last coupon date on or before settlement, stepping back from maturity.
double previous_coupon_date(double settlement, double maturity, std::int32_t frequency) noexcept;

struct CouponSchedule {
  double previous = 0;      // the previous coupon date
  double next = 0;          // one period after it
  double count = 0;         // coupon dates from the next one through maturity
  double period_days = 0;   // the days of a coupon period by basis
  double accrued_days = 0;  // from the previous coupon date to settlement
  double days_to_next = 0;  // from settlement to the next coupon date
};

// The schedule of a bond; frequency 1, 2 or 4 and basis 0 to 4.
CouponSchedule coupon_schedule(std::int32_t frequency, std::int32_t basis, double settlement,
                               double maturity) noexcept;

}  // namespace vek::functions::detail
