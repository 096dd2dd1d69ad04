#include <chrono>

#include "renderers.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/text.hpp"

namespace vek::formats::detail {
namespace {

// The first character (a whole UTF-8 sequence) of `text`.
std::string_view first_char(std::string_view text) {
  if (text.empty()) return text;
  std::size_t n = 0;
  types::next_char(text, n);
  return text.substr(0, n);
}

std::uint32_t weekday_of(double v, std::int64_t days) {
  if (days == 0) return 6;
  const auto date = types::date_from_serial(v);
  if (!date) return 1;
  return std::chrono::weekday(std::chrono::sys_days(*date)).c_encoding();
}

}  // namespace

void render_datetime(std::string& out, std::span<const Token> tokens, const LocaleInfo& locale, double v) {
  const std::int64_t days = types::serial_day_count(v);
  const types::Ymd date = types::serial_to_ymd(v);
  const std::uint64_t clock = saturating_u64(round_half_away(std::fabs(v - std::trunc(v)) * 86400));
  const std::uint64_t hour = (clock / 3600) % 24;
  const std::uint64_t minute = (clock % 3600) / 60;
  const std::uint64_t second = clock % 60;
  const std::uint64_t total = saturating_u64(round_half_away(std::fabs(v) * 86400));

  bool twelve_hour = false;
  bool elapsed_hours = false;
  bool elapsed_minutes = false;
  bool names_day = false;
  for (const Token& t : tokens) {
    names_day = names_day || t.kind == Kind::DayAbbr || t.kind == Kind::DayName;
    twelve_hour = twelve_hour || t.kind == Kind::AmPm;
    elapsed_hours = elapsed_hours || t.kind == Kind::ElapsedHours;
    elapsed_minutes = elapsed_minutes || t.kind == Kind::ElapsedMinutes;
  }
  const std::string& designator = hour < 12 ? locale.am_designator : locale.pm_designator;
  const std::uint64_t shown_hour = !twelve_hour ? hour : hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
  const std::uint64_t shown_minute = elapsed_hours ? (total % 3600) / 60 : minute;
  const std::uint64_t shown_second = elapsed_hours || elapsed_minutes ? total % 60 : second;
  const bool month_ok = date.month >= 1 && date.month <= 12;
  const std::size_t month = month_ok ? date.month - 1 : 0;
  const std::size_t weekday = names_day ? weekday_of(v, days) : 0;

  for (const Token& t : tokens) {
    switch (t.kind) {
      case Kind::Literal: append_literal(out, t); break;
      case Kind::Skip: out += ' '; break;
      case Kind::Year4: append_padded(out, date.year, 4); break;
      case Kind::Year2: append_padded(out, date.year % 100, 2); break;
      case Kind::Month2: append_padded(out, date.month, 2); break;
      case Kind::Month1: append_padded(out, date.month, 0); break;
      case Kind::Day2: append_padded(out, date.day, 2); break;
      case Kind::Day1: append_padded(out, date.day, 0); break;
      case Kind::Hour2: append_padded(out, shown_hour, 2); break;
      case Kind::Hour1: append_padded(out, shown_hour, 0); break;
      case Kind::Minute2: append_padded(out, shown_minute, 2); break;
      case Kind::Minute1: append_padded(out, shown_minute, 0); break;
      case Kind::Second2: append_padded(out, shown_second, 2); break;
      case Kind::Second1: append_padded(out, shown_second, 0); break;
      case Kind::AmPm:
        if (t.text.size() == 3) {
          out += first_char(designator);
        } else {
          out += designator;
        }
        break;
      case Kind::ElapsedHours: append_padded(out, total / 3600, 0); break;
      case Kind::ElapsedMinutes:
        if (elapsed_hours) {
          append_padded(out, (total % 3600) / 60, 2);
        } else {
          append_padded(out, total / 60, 0);
        }
        break;
      case Kind::ElapsedSeconds:
        if (elapsed_hours || elapsed_minutes) {
          append_padded(out, total % 60, 2);
        } else {
          append_padded(out, total, 0);
        }
        break;
      case Kind::DayAbbr: out += locale.day_abbreviations[weekday]; break;
      case Kind::DayName: out += locale.day_names[weekday]; break;
      case Kind::MonthAbbr:
        if (month_ok) out += locale.month_abbreviations[month];
        break;
      case Kind::MonthName:
        if (month_ok) out += locale.month_names[month];
        break;
      case Kind::MonthLetter:
        if (month_ok) out += first_char(locale.month_names[month]);
        break;
      default: break;
    }
  }
}

}  // namespace vek::formats::detail
