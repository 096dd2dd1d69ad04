// The functions that measure between dates or move a date by months: DAYS,
// DAYS360, DATEDIF, YEARFRAC, EDATE and EOMONTH.
#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "date_args.hpp"
#include "family_bodies.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using detail::checked_first_error;
using std::chrono::sys_days;
using std::chrono::year_month_day;

types::Ymd ymd_of(const year_month_day& d) {
  return {static_cast<std::uint32_t>(static_cast<int>(d.year())), static_cast<unsigned>(d.month()),
          static_cast<unsigned>(d.day())};
}

// The first `count` arguments read as numbers into `out`.
std::optional<CellValue> read_numbers(std::span<const CellValue> args, std::size_t count, double* out) {
  for (std::size_t i = 0; i < count; ++i) {
    auto n = read_number_arg(args[i]);
    if (!n) return n.error();
    out[i] = *n;
  }
  return std::nullopt;
}

CellValue days_body(std::span<const CellValue> args) {
  if (const CellValue* e = checked_first_error(args, 2)) return *e;
  double v[2];
  if (auto failed = read_numbers(args, 2, v)) return *failed;
  return finite_number_result(std::floor(v[0]) - std::floor(v[1]));
}

CellValue days360_body(std::span<const CellValue> args) {
  if (const CellValue* e = checked_first_error(args, 2)) return *e;
  double v[2];
  if (auto failed = read_numbers(args, 2, v)) return *failed;
  bool european = false;
  if (args.size() > 2) {
    auto b = coerce_to_bool(args[2]);
    if (!b) return CellValue::error(b.error());
    european = *b;
  }
  const auto start = types::date_from_serial(v[0]);
  if (!start) return detail::num_error_with("DAYS360", "invalid start date serial number ", v[0]);
  const auto end = types::date_from_serial(v[1]);
  if (!end) return detail::num_error_with("DAYS360", "invalid end date serial number ", v[1]);
  return CellValue::number(static_cast<double>(types::days360_between(european ? 4 : 0, ymd_of(*start), ymd_of(*end))));
}

// The last day of the month before (y, m): December of the year before for
// January.
std::uint32_t days_of_month_before(std::int64_t y, std::uint32_t m) {
  return m == 1 ? 31 : types::days_in_month(y, m - 1);
}

CellValue datedif_body(std::span<const CellValue> args) {
  if (const CellValue* e = checked_first_error(args, 3)) return *e;
  double v[2];
  if (auto failed = read_numbers(args, 2, v)) return *failed;
  auto unit_text = read_text_arg(args[2]);
  if (!unit_text) return unit_text.error();
  const std::string unit = types::unicode_uppercase(unit_text->view());
  if (v[0] > v[1]) return CellValue::error(CellErrorKind::Num, "DATEDIF: start date must not be after end date");
  const auto start = types::date_from_serial(v[0]);
  if (!start) return detail::num_error_with("DATEDIF", "invalid start date serial number ", v[0]);
  const auto end = types::date_from_serial(v[1]);
  const types::Ymd a = ymd_of(*start);
  const types::Ymd b = ymd_of(*end);
  const std::int64_t y1 = a.year, m1 = a.month, d1 = a.day;
  const std::int64_t y2 = b.year, m2 = b.month, d2 = b.day;
  if (unit == "D") return finite_number_result(std::floor(v[1]) - std::floor(v[0]));
  if (unit == "M") return finite_number_result(static_cast<double>((y2 * 12 + m2) - (y1 * 12 + m1) - (d2 < d1 ? 1 : 0)));
  if (unit == "Y")
    return finite_number_result(static_cast<double>(y2 - y1 - ((m2 < m1 || (m2 == m1 && d2 < d1)) ? 1 : 0)));
  if (unit == "MD") {
    std::int64_t d = d2 - d1;
    if (d < 0) d += days_of_month_before(y2, static_cast<std::uint32_t>(m2));
    return finite_number_result(static_cast<double>(d));
  }
  if (unit == "YM") {
    std::int64_t m = m2 - m1 - (d2 < d1 ? 1 : 0);
    if (m < 0) m += 12;
    return finite_number_result(static_cast<double>(m));
  }
  if (unit == "YD") {
    const std::chrono::month month{static_cast<unsigned>(m2)};
    const std::chrono::day day{static_cast<unsigned>(d2)};
    year_month_day taken = start->year() / month / day;
    if (!taken.ok() || sys_days(taken) < sys_days(*start)) taken = (start->year() + std::chrono::years(1)) / month / day;
    if (!taken.ok()) return CellValue::error(CellErrorKind::Num, "DATEDIF: could not compute YD difference");
    const double days = static_cast<double>((sys_days(taken) - sys_days(*start)).count());
    const bool spans_leap_day = types::date_to_serial(*start) <= 59 && types::date_to_serial(taken) >= 61;
    return finite_number_result(days + (spans_leap_day ? 1 : 0));
  }
  return CellValue::error(CellErrorKind::Num,
                          fmt::format("DATEDIF: invalid unit '{}', expected Y, M, D, MD, YM, or YD", unit));
}

// The mean length of the calendar years from the start's to the end's, both
// included; a single year's own length.
double average_year_length(std::int64_t y1, std::int64_t y2) {
  std::int64_t days = 0;
  for (std::int64_t y = y1; y <= y2; ++y) days += types::is_leap_year(y) ? 366 : 365;
  return static_cast<double>(days) / static_cast<double>(y2 - y1 + 1);
}

CellValue yearfrac_body(std::span<const CellValue> args) {
  if (const CellValue* e = checked_first_error(args, 2)) return *e;
  double v[2];
  if (auto failed = read_numbers(args, 2, v)) return *failed;
  std::int32_t basis = 0;
  if (args.size() > 2) {
    auto n = read_number_arg(args[2]);
    if (!n) return n.error();
    basis = types::trunc_to_i32(*n);
  }
  const double earlier = std::min(v[0], v[1]);
  const double later = std::max(v[0], v[1]);
  const auto start = types::date_from_serial(earlier);
  if (!start) return detail::num_error_with("YEARFRAC", "invalid start date serial number ", earlier);
  const auto end = types::date_from_serial(later);
  if (basis < 0 || basis > 4)
    return CellValue::error(CellErrorKind::Num, fmt::format("YEARFRAC: invalid basis {}, expected 0-4", basis));
  const types::Ymd a = ymd_of(*start);
  const types::Ymd b = ymd_of(*end);
  const double actual = static_cast<double>((sys_days(*end) - sys_days(*start)).count());
  double result = 0;
  switch (basis) {
    case 0:
    case 4: {
      std::int64_t d1 = a.day, d2 = b.day;
      if (d1 == 31) d1 = 30;
      if (d2 == 31 && (basis == 4 || d1 == 30)) d2 = 30;
      const std::int64_t count = (static_cast<std::int64_t>(b.year) - a.year) * 360 +
                                 (static_cast<std::int64_t>(b.month) - a.month) * 30 + (d2 - d1);
      result = static_cast<double>(count) / 360;
      break;
    }
    case 1:
      result = actual / average_year_length(a.year, b.year);
      break;
    case 2:
      result = actual / 360;
      break;
    default:
      result = actual / 365;
      break;
  }
  return finite_number_result(result);
}

// EDATE and EOMONTH on single values.
template <bool EndOfMonth>
CellValue month_step(std::span<const CellValue> args) {
  constexpr std::string_view name = EndOfMonth ? "EOMONTH" : "EDATE";
  if (const CellValue* e = checked_first_error(args, 2)) return *e;
  double v[2];
  if (auto failed = read_numbers(args, 2, v)) return *failed;
  const std::int32_t months = types::trunc_to_i32(v[1]);
  const auto start = types::date_from_serial(v[0]);
  if (!start) return detail::num_error_with(name, "invalid start date serial number ", v[0]);
  const types::Ymd from = ymd_of(*start);
  const std::int64_t i = static_cast<std::int64_t>(from.year) * 12 + (from.month - 1) + months;
  const std::int64_t year = i >= 0 ? i / 12 : -((-i + 11) / 12);
  const auto month = static_cast<std::uint32_t>(i - year * 12 + 1);
  if (year < types::kFirstCalendarYear || year > types::kLastCalendarYear) {
    if constexpr (EndOfMonth)
      return CellValue::error(CellErrorKind::Num,
                              fmt::format("EOMONTH: could not construct end-of-month date for {}-{}", year, month));
    return CellValue::error(CellErrorKind::Num,
                            fmt::format("EDATE: could not compute date after adding {} months", months));
  }
  const std::uint32_t length = types::days_in_month(year, month);
  const std::uint32_t day = EndOfMonth ? length : std::min(from.day, length);
  const double serial = types::civil_day_serial(types::civil_day(year, month, day));
  if (serial <= 0) return CellValue::error(CellErrorKind::Num, fmt::format("{}: resulting date is before the epoch", name));
  return CellValue::number(serial);
}

template <bool EndOfMonth>
CellValue month_step_body(std::span<const CellValue> args) {
  if (auto each = detail::element_wise(args, month_step<EndOfMonth>)) return *each;
  return month_step<EndOfMonth>(args);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("DAYS", days_body),       detail::over_values("DAYS360", days360_body),
    detail::over_values("DATEDIF", datedif_body), detail::over_values("YEARFRAC", yearfrac_body),
    detail::over_values("EDATE", month_step_body<false>),
    detail::over_values("EOMONTH", month_step_body<true>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> date_diff_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
