// The working-day functions: WORKDAY, WORKDAY.INTL, NETWORKDAYS and
// NETWORKDAYS.INTL, with the weekend argument and the holiday list, counted
// and stepped by whole weeks.
#include "vek/functions/workdays.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "date_args.hpp"
#include "family_bodies.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/value_coercion.hpp"
#include "vek/types/value_display.hpp"

namespace vek::functions {

// Monday-first index of a serial weekday (0 Sunday).
static int monday_first(int weekday) { return weekday == 0 ? 6 : weekday - 1; }

WorkingDays::WorkingDays(const WeekendMask& mask, std::vector<std::int64_t> holidays) {
  for (int w = 0; w < 7; ++w) {
    working_[w] = !mask.weekend[monday_first(w)];
    per_week_ += working_[w] ? 1 : 0;
  }
  for (int w = 0; w < 7; ++w)
    for (int r = 1; r <= 7; ++r) prefix_[w][r] = static_cast<std::uint8_t>(prefix_[w][r - 1] + (working_[(w + r - 1) % 7] ? 1 : 0));
  std::sort(holidays.begin(), holidays.end());
  holidays.erase(std::unique(holidays.begin(), holidays.end()), holidays.end());
  for (const std::int64_t h : holidays)
    if (h > 0 && working_[types::serial_weekday(h)]) holidays_.push_back(h);
}

bool WorkingDays::is_working(std::int64_t n) const noexcept {
  return n > 0 && working_[types::serial_weekday(n)] && !std::binary_search(holidays_.begin(), holidays_.end(), n);
}

double WorkingDays::count(double a, double b) const noexcept {
  a = std::max(a, 1.0);
  if (b < a) return 0;
  const double days = b - a + 1;
  const double weeks = std::floor(days / 7);
  const auto rest = static_cast<int>(std::clamp(days - weeks * 7, 0.0, 6.0));
  const double w = std::fmod(a - 1, 7);
  const int weekday = static_cast<int>(w < 0 ? w + 7 : w);
  // Holidays lie within 64 bits; a bound past them takes them all.
  const auto lower = std::lower_bound(holidays_.begin(), holidays_.end(), a,
                                      [](std::int64_t h, double x) { return static_cast<double>(h) < x; });
  const auto upper = std::upper_bound(holidays_.begin(), holidays_.end(), b,
                                      [](double x, std::int64_t h) { return x < static_cast<double>(h); });
  return weeks * per_week_ + prefix_[weekday][rest] - static_cast<double>(upper - lower);
}

WorkdayStep add_workdays(std::int64_t start, std::int32_t days, const WorkingDays& calendar) {
  WorkdayStep out;
  if (days == 0) {
    out.serial = start;
    return out;
  }
  const std::int64_t wanted = days > 0 ? std::int64_t{days} : -std::int64_t{days};
  const std::int64_t budget = 3 * wanted + 1000;
  if (days > 0) {
    // The first serial e after the start with `wanted` working days in
    // start + 1 .. e, within the budget of steps.
    const auto reached = [&](std::int64_t e) {
      return calendar.count(static_cast<double>(start + 1), static_cast<double>(e)) >= static_cast<double>(wanted);
    };
    std::int64_t lo = start + 1, hi = start + budget;
    if (!reached(hi)) return out;
    while (lo < hi) {
      ++out.loop_steps;
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (reached(mid)) hi = mid;
      else lo = mid + 1;
    }
    out.serial = lo;
    return out;
  }
  // Backward: the last serial e before the start with `wanted` working days
  // in e .. start - 1; serials of 0 and below hold none.
  const auto reached = [&](std::int64_t e) {
    return calendar.count(static_cast<double>(e), static_cast<double>(start - 1)) >= static_cast<double>(wanted);
  };
  std::int64_t lo = std::max<std::int64_t>(start - budget, 1), hi = start - 1;
  if (hi < lo || !reached(lo)) return out;
  while (lo < hi) {
    ++out.loop_steps;
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (reached(mid)) lo = mid;
    else hi = mid - 1;
  }
  out.serial = lo;
  return out;
}

namespace {

using detail::checked_first_error;

// The weekend argument: a text (or an image's text) of seven characters 0
// and 1, a number written so, or a weekend code.
std::expected<WeekendMask, CellErrorKind> parse_weekend_arg(const CellValue& v) {
  const auto as_mask = [](std::string_view s) -> std::optional<WeekendMask> {
    if (s.size() != 7 || s.find_first_not_of("01") != std::string_view::npos) return std::nullopt;
    WeekendMask mask;
    for (std::size_t i = 0; i < 7; ++i) mask.weekend[i] = s[i] == '1';
    return mask;
  };
  if (v.is_text()) {
    if (auto mask = as_mask(v.text())) return *mask;
  } else if (v.is_image()) {
    if (auto text = types::coerce_to_text(v))
      if (auto mask = as_mask(*text)) return *mask;
  } else if (v.is_number()) {
    if (auto mask = as_mask(types::format_number_general(v.as_number()))) return *mask;
  }
  auto n = types::coerce_to_number(v);
  if (!n) return std::unexpected(n.error());
  const std::int32_t code = types::trunc_to_i32(*n);
  WeekendMask mask;
  mask.weekend.fill(false);
  if (code >= 1 && code <= 7) {
    mask.weekend[(code + 4) % 7] = true;
    mask.weekend[(code + 5) % 7] = true;
  } else if (code >= 11 && code <= 17) {
    mask.weekend[(code - 5) % 7] = true;
  } else {
    return std::unexpected(CellErrorKind::Num);
  }
  return mask;
}

// The holidays: every value that reads as a number, rounded down; the others
// are left out.
std::vector<std::int64_t> read_holidays(const CellValue& v) {
  std::vector<std::int64_t> out;
  for (const CellValue& e : value_elements(v)) {
    auto n = types::coerce_to_number(e);
    if (n) out.push_back(types::serial_day_count(*n));
  }
  return out;
}

// The weekend and holidays of a call: `intl` functions take the weekend at
// position 2 and the holidays at 3, the plain ones the holidays at 2.
std::expected<WorkingDays, CellValue> calendar_of(std::span<const CellValue> args, bool intl) {
  WeekendMask mask;
  std::size_t holidays_at = 2;
  if (intl) {
    if (args.size() > 2) {
      auto parsed = parse_weekend_arg(args[2]);
      if (!parsed) return std::unexpected(CellValue::error(parsed.error()));
      mask = *parsed;
    }
    holidays_at = 3;
  }
  std::vector<std::int64_t> holidays;
  if (args.size() > holidays_at) holidays = read_holidays(args[holidays_at]);
  return WorkingDays(mask, std::move(holidays));
}

template <bool Intl>
CellValue workday_body(std::span<const CellValue> args) {
  constexpr std::string_view name = Intl ? "WORKDAY.INTL" : "WORKDAY";
  if (const CellValue* e = checked_first_error(args, 2)) return *e;
  auto start = read_number_arg(args[0]);
  if (!start) return start.error();
  auto days_value = read_number_arg(args[1]);
  if (!days_value) return days_value.error();
  const std::int32_t days = types::trunc_to_i32(*days_value);
  auto calendar = calendar_of(args, Intl);
  if (!calendar) return calendar.error();
  const auto start_date = types::date_from_serial(*start);
  if (!start_date) return detail::num_error_with(name, "invalid start date serial number ", *start);
  const auto step = add_workdays(static_cast<std::int64_t>(types::date_to_serial(*start_date)), days, *calendar);
  if (!step.serial)
    return CellValue::error(CellErrorKind::Num,
                            fmt::format("{}: could not compute workday after advancing {} days", name, days));
  const double serial = types::date_to_serial(*types::date_from_serial(static_cast<double>(*step.serial)));
  if (serial <= 0) return CellValue::error(CellErrorKind::Num, fmt::format("{}: resulting date is before the epoch", name));
  return CellValue::number(serial);
}

template <bool Intl>
CellValue networkdays_body(std::span<const CellValue> args) {
  constexpr std::string_view name = Intl ? "NETWORKDAYS.INTL" : "NETWORKDAYS";
  if (const CellValue* e = checked_first_error(args, 2)) return *e;
  auto start = read_number_arg(args[0]);
  if (!start) return start.error();
  auto end = read_number_arg(args[1]);
  if (!end) return end.error();
  auto calendar = calendar_of(args, Intl);
  if (!calendar) return calendar.error();
  const double a = std::floor(*start);
  const double b = std::floor(*end);
  if (a < 1 || b < 1)
    return CellValue::error(CellErrorKind::Num, fmt::format("{}: date serial numbers must be >= 1", name));
  const double count = calendar->count(std::min(a, b), std::max(a, b));
  const double result = b >= a ? count : -count;
  return CellValue::number(result == 0 ? 0.0 : result);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("WORKDAY", workday_body<false>),
    detail::over_values("WORKDAY.INTL", workday_body<true>),
    detail::over_values("NETWORKDAYS", networkdays_body<false>),
    detail::over_values("NETWORKDAYS.INTL", networkdays_body<true>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> date_workdays_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
