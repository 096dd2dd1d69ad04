// The functions that take a serial apart: DAY, MONTH, YEAR, HOUR, MINUTE,
// SECOND, WEEKDAY, WEEKNUM and ISOWEEKNUM.
#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "date_args.hpp"
#include "family_bodies.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using detail::checked_first_error;

// The first argument (checked first for errors) and, when given, the
// second, read as numbers.
struct Read {
  std::optional<CellValue> failed;
  double first = 0;
  std::int32_t second = 1;
};

Read read_serial_and_type(std::span<const CellValue> args) {
  Read out;
  if (const CellValue* e = checked_first_error(args, 1)) {
    out.failed = *e;
    return out;
  }
  auto x = read_number_arg(args[0]);
  if (!x) {
    out.failed = x.error();
    return out;
  }
  out.first = *x;
  if (args.size() > 1) {
    auto t = read_number_arg(args[1]);
    if (!t) {
      out.failed = t.error();
      return out;
    }
    out.second = types::trunc_to_i32(*t);
  }
  return out;
}

enum class Part { Day, Month, Year };

template <Part P>
CellValue date_part(std::span<const CellValue> args) {
  constexpr std::string_view name = P == Part::Day ? "DAY" : (P == Part::Month ? "MONTH" : "YEAR");
  const Read read = read_serial_and_type(args);
  if (read.failed) return *read.failed;
  if (read.first < 0) return detail::num_error_with(name, "serial number must be non-negative, got ", read.first);
  const types::Ymd ymd = types::serial_to_ymd(read.first);
  const std::uint32_t v = P == Part::Day ? ymd.day : (P == Part::Month ? ymd.month : ymd.year);
  return CellValue::number(v);
}

enum class Clock { Hour, Minute, Second };

template <Clock C>
CellValue clock_part(std::span<const CellValue> args) {
  const Read read = read_serial_and_type(args);
  if (read.failed) return *read.failed;
  const double x = read.first;
  const double fraction = x - std::floor(x);
  const std::uint64_t s = types::trunc_to_u32(types::round_half_away(fraction * 86400));
  const std::uint64_t v = C == Clock::Hour ? s / 3600 : (C == Clock::Minute ? s % 3600 / 60 : s % 60);
  return CellValue::number(static_cast<double>(v));
}

// The first day of the week (0 Sunday to 6 Saturday) of a WEEKDAY or WEEKNUM
// return type whose days count from 1; -1 for any other type.
int week_start(std::int32_t type) {
  switch (type) {
    case 1:
    case 17:
      return 0;
    case 2:
    case 11:
      return 1;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      return type - 10;
    default:
      return -1;
  }
}

CellValue weekday_body(std::span<const CellValue> args) {
  const Read read = read_serial_and_type(args);
  if (read.failed) return *read.failed;
  const std::int64_t n = types::serial_day_count(read.first);
  if (n < 1) return CellValue::error(CellErrorKind::Num, "WEEKDAY: invalid serial number");
  const int w = types::serial_weekday(n);
  if (read.second == 3) return CellValue::number((w + 6) % 7);
  const int start = week_start(read.second);
  if (start < 0)
    return CellValue::error(CellErrorKind::Num, fmt::format("WEEKDAY: invalid return_type {}", read.second));
  return CellValue::number((w - start + 7) % 7 + 1);
}

double serial_of(std::chrono::year_month_day d) { return types::date_to_serial(d); }

// The ISO 8601 week of a serial: the week, Monday to Sunday, of the
// Thursday of the week holding the serial, counted within that Thursday's
// year.
double iso_week_of_serial(double x) {
  const std::int64_t n = types::serial_day_count(x);
  if (n < 1) return 1;
  const int w = types::serial_weekday(n);
  const std::int64_t t = w == 0 ? n - 3 : n + 4 - w;
  if (t < 1) return 52;
  const auto date = types::date_from_serial(static_cast<double>(t));
  const double j = serial_of(date->year() / std::chrono::January / 1);
  return std::floor((static_cast<double>(t) - j) / 7) + 1;
}

CellValue weeknum_body(std::span<const CellValue> args) {
  const Read read = read_serial_and_type(args);
  if (read.failed) return *read.failed;
  const auto date = types::date_from_serial(read.first);
  const CellValue invalid = detail::num_error_with("WEEKNUM", "invalid date serial number ", read.first);
  if (!date) return invalid;
  if (read.second == 21) return CellValue::number(iso_week_of_serial(read.first));
  const int start = week_start(read.second);
  if (start < 0)
    return CellValue::error(CellErrorKind::Num, fmt::format("WEEKNUM: invalid return_type {}", read.second));
  const std::chrono::year_month_day january_1 = date->year() / std::chrono::January / 1;
  const double j = serial_of(january_1);
  if (j < 1) return invalid;
  const int k = (types::serial_weekday(static_cast<std::int64_t>(j)) - start + 7) % 7;
  const auto day_of_year = (std::chrono::sys_days(*date) - std::chrono::sys_days(january_1)).count() + 1;
  return CellValue::number(static_cast<double>((day_of_year - 1 + k) / 7 + 1));
}

CellValue isoweeknum_body(std::span<const CellValue> args) {
  const Read read = read_serial_and_type(args);
  if (read.failed) return *read.failed;
  return CellValue::number(iso_week_of_serial(read.first));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("DAY", date_part<Part::Day>),
    detail::over_values("MONTH", date_part<Part::Month>),
    detail::over_values("YEAR", date_part<Part::Year>),
    detail::over_values("HOUR", clock_part<Clock::Hour>),
    detail::over_values("MINUTE", clock_part<Clock::Minute>),
    detail::over_values("SECOND", clock_part<Clock::Second>),
    detail::over_values("WEEKDAY", weekday_body),
    detail::over_values("WEEKNUM", weeknum_body),
    detail::over_values("ISOWEEKNUM", isoweeknum_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> date_parts_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
