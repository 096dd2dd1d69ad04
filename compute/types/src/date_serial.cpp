#include "vek/types/date_serial.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "civil_days.hpp"

namespace vek::types {
namespace {

using detail::civil_from_days;
using detail::CivilDate;
using detail::days_from_civil;

// Day numbers (days since 1970-01-01) of the anchors of the 1900 system.
constexpr std::int64_t kDay18991230 = days_from_civil(1899, 12, 30);
constexpr std::int64_t kDay18991231 = days_from_civil(1899, 12, 31);
constexpr std::int64_t kDay19000301 = days_from_civil(1900, 3, 1);

constexpr std::int64_t kFictitiousLeapDay = 60;

// Leap years in 1..x for x >= 0.
constexpr std::int64_t leap_years_through(std::int64_t x) { return x / 4 - x / 100 + x / 400; }

std::chrono::year_month_day to_chrono(const CivilDate& c) {
  return std::chrono::year_month_day{std::chrono::year{static_cast<int>(c.year)},
                                     std::chrono::month{c.month}, std::chrono::day{c.day}};
}

}  // namespace

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
  switch (month) {
    case 2:
      return is_leap_year(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

std::int64_t serial_day_count(double serial) {
  if (std::isnan(serial)) return 0;
  const double f = std::floor(serial);
  // 2^63 is exactly representable; every double below it converts safely.
  constexpr double kLimit = 9223372036854775808.0;
  if (f >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (f < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f);
}

double ymd_to_serial(std::int32_t year, std::int32_t month, std::int32_t day) {
  if (year == 1900 && month == 2 && day == 29) return static_cast<double>(kFictitiousLeapDay);
  std::int64_t n = 0;
  if (year > 1900) {
    n += 365 * static_cast<std::int64_t>(year - 1900) + leap_years_through(year - 1) -
         leap_years_through(1899);
  }
  const std::int64_t full_months = std::clamp<std::int64_t>(std::int64_t{month} - 1, 0, 12);
  for (std::int64_t m = 1; m <= full_months; ++m) {
    n += days_in_month(year, static_cast<std::uint32_t>(m));
  }
  n += day;
  return static_cast<double>(n >= kFictitiousLeapDay ? n + 1 : n);
}

std::optional<double> checked_ymd_to_serial(std::uint32_t year, std::uint32_t month,
                                            std::uint32_t day) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
  if (year == 1900 && month == 2 && day == 29) return static_cast<double>(kFictitiousLeapDay);
  if (day > days_in_month(year, month)) return std::nullopt;
  return ymd_to_serial(static_cast<std::int32_t>(year), static_cast<std::int32_t>(month),
                       static_cast<std::int32_t>(day));
}

double date_to_serial(std::chrono::year_month_day date) {
  // Out-of-range months fold into the year and out-of-range days run on
  // linearly, so every value of the type has a serial.
  std::int64_t year = static_cast<int>(date.year());
  std::int64_t month0 = static_cast<std::int64_t>(static_cast<unsigned>(date.month())) - 1;
  year += month0 >= 0 ? month0 / 12 : -1;
  month0 = month0 >= 0 ? month0 % 12 : 11;
  return civil_day_serial(civil_day(year, static_cast<std::uint32_t>(month0 + 1), static_cast<unsigned>(date.day())));
}

std::int64_t civil_day(std::int64_t year, std::uint32_t month, std::int64_t day) noexcept {
  return days_from_civil(year, month, 1) + day - 1 - kDay18991231;
}

double civil_day_serial(std::int64_t day_number) noexcept {
  return static_cast<double>(day_number + (day_number >= kDay19000301 - kDay18991231 ? 1 : 0));
}

std::optional<std::chrono::year_month_day> date_from_serial(double serial) {
  const std::int64_t n = serial_day_count(serial);
  if (n < 0) return std::nullopt;
  if (n < kFictitiousLeapDay) return to_chrono(civil_from_days(kDay18991231 + n));
  if (n == kFictitiousLeapDay) return to_chrono(civil_from_days(kDay19000301));
  if (n <= kMaxSerialDays) return to_chrono(civil_from_days(kDay18991230 + n));
  return std::chrono::year_month_day{std::chrono::year{9999}, std::chrono::month{12},
                                     std::chrono::day{31}};
}

Ymd serial_to_ymd(double serial) {
  const std::int64_t n = serial_day_count(serial);
  if (n == kFictitiousLeapDay) return {1900, 2, 29};
  if (n == 0) return {1900, 1, 0};
  if (n >= 1 && n <= 31) return {1900, 1, static_cast<std::uint32_t>(n)};
  if (n >= 32 && n < kFictitiousLeapDay) return {1900, 2, static_cast<std::uint32_t>(n - 31)};
  if (n > kFictitiousLeapDay && n <= kMaxSerialDays) {
    const CivilDate c = civil_from_days(kDay18991230 + n);
    return {static_cast<std::uint32_t>(c.year), c.month, c.day};
  }
  return {9999, 12, 31};
}

namespace {

// The day of the proleptic calendar a day count before 0 names: the days
// back from 1899-12-31, as date_to_serial counts them (bounded at
// kMaxSerialDays days back).
CivilDate civil_day_before_1900(std::int64_t n) {
  return civil_from_days(kDay18991231 + std::max(n, -kMaxSerialDays));
}

}  // namespace

double serial_add_months(std::int32_t months, double serial) {
  // A serial before 0 names a day before 1899-12-31 of the proleptic
  // calendar, as date_to_serial counts them (bounded at kMaxSerialDays days
  // back); from 0 on the 1900 system's own days, the fictitious ones too.
  std::int64_t from_year = 0;
  std::uint32_t from_month = 0;
  std::uint32_t from_day = 0;
  if (const std::int64_t n = serial_day_count(serial); n < 0) {
    const CivilDate c = civil_day_before_1900(n);
    from_year = c.year;
    from_month = c.month;
    from_day = c.day;
  } else {
    const Ymd from = serial_to_ymd(serial);
    from_year = from.year;
    from_month = from.month;
    from_day = from.day;
  }
  const std::int64_t t = static_cast<std::int64_t>(from_month) - 1 + months;
  const std::int64_t year_shift = t >= 0 ? t / 12 : -((-t + 11) / 12);
  const std::int64_t year = from_year + year_shift;
  const auto month = static_cast<std::uint32_t>(t - year_shift * 12 + 1);
  const std::uint32_t day = std::min(from_day, days_in_month(year, month));
  if (year < 1900) {
    // Before 1900 no fictitious day lies between: the days back from 1899-12-31.
    return static_cast<double>(days_from_civil(year, month, 1) + std::int64_t{day} - 1 - kDay18991231);
  }
  return ymd_to_serial(static_cast<std::int32_t>(year), static_cast<std::int32_t>(month),
                       static_cast<std::int32_t>(day));
}

namespace {

// The (year, month, day) a 30/360 count reads: a serial before 0 names a day
// before 1899-12-31 of the proleptic calendar, as serial_add_months reaches
// it (a coupon date before 1900); days before the year 1 and every other
// serial as serial_to_ymd has them.
Ymd ymd_for_day_count(double serial) {
  if (const std::int64_t n = serial_day_count(serial); n < 0) {
    const CivilDate c = civil_day_before_1900(n);
    if (c.year >= 1) return {static_cast<std::uint32_t>(c.year), c.month, c.day};
  }
  return serial_to_ymd(serial);
}

}  // namespace

double days360(std::int32_t method, double start, double end) {
  return static_cast<double>(static_cast<std::int32_t>(
      days360_between(method, ymd_for_day_count(start), ymd_for_day_count(end))));
}

std::int64_t days360_between(std::int32_t method, const Ymd& s, const Ymd& e) noexcept {
  auto start_day = static_cast<std::int32_t>(s.day);
  auto end_day = static_cast<std::int32_t>(e.day);
  if (method == 4) {
    if (start_day == 31) start_day = 30;
    if (end_day == 31) end_day = 30;
  } else {
    bool end_set = false;
    if (s.month == 2 && s.day == days_in_month(s.year, 2)) {
      start_day = 30;
      if (e.month == 2 && e.day == days_in_month(e.year, 2)) {
        end_day = 30;
        end_set = true;
      }
    } else if (start_day == 31) {
      start_day = 30;
    }
    if (!end_set && end_day == 31 && start_day >= 30) end_day = 30;
  }
  return (static_cast<std::int64_t>(e.year) - static_cast<std::int64_t>(s.year)) * 360 +
         (static_cast<std::int64_t>(e.month) - static_cast<std::int64_t>(s.month)) * 30 + (end_day - start_day);
}

// Both serials are floored to whole days; the result is 0 where the year
// length comes out as zero (an actual/actual end in an earlier year than the
// start), and a code outside the five counts as US 30/360.
double year_fraction(DayCountBasis basis, double start, double end) {
  const double days = static_cast<double>(serial_day_count(end)) -
                      static_cast<double>(serial_day_count(start));
  double numerator = days;
  double denominator = 0;
  switch (basis) {
    case DayCountBasis::European30360:
      numerator = days360(4, start, end);
      denominator = 360;
      break;
    case DayCountBasis::Actual360:
      denominator = 360;
      break;
    case DayCountBasis::Actual365:
      denominator = 365;
      break;
    case DayCountBasis::ActualActual: {
      const std::int64_t y1 = serial_to_ymd(start).year;
      const std::int64_t y2 = serial_to_ymd(end).year;
      if (y1 == y2) {
        denominator = is_leap_year(y1) ? 366 : 365;
      } else if (y2 > y1) {
        const std::int64_t span = days_from_civil(y2, 1, 1) - days_from_civil(y1, 1, 1);
        denominator = static_cast<double>(span) / static_cast<double>(y2 - y1);
      }
      break;
    }
    default:  // US 30/360, and so any code outside 0 to 4
      numerator = days360(0, start, end);
      denominator = 360;
      break;
  }
  return denominator == 0 ? 0.0 : numerator / denominator;
}

}  // namespace vek::types
