#pragma once
// Date serials of the 1900 date system: serial 1 is 1900-01-01, serial 60 is
// the fictitious 1900-02-29, and every serial from 61 on is 1899-12-30 plus
// that many days. The fraction of a serial is the time of day; the calendar
// operations here drop it (floor) first.
#include <chrono>
#include <cstdint>
#include <optional>

namespace vek::types {

// The convention of a year fraction; the codes 0 to 4 are the basis argument
// of the financial functions.
enum class DayCountBasis : std::uint8_t {
  Us30360 = 0,
  ActualActual = 1,
  Actual360 = 2,
  Actual365 = 3,
  European30360 = 4,
};

// A (year, month, day) triple as serial_to_ymd gives it; it may name the
// fictitious days 1900-02-29 and 1900-01-00.
struct Ymd {
  std::uint32_t year;
  std::uint32_t month;
  std::uint32_t day;
  friend bool operator==(const Ymd&, const Ymd&) = default;
};

// Serials above this mean 9999-12-31.
inline constexpr std::int64_t kMaxSerialDays = 3'000'000;

// The integer day count of a serial: floor, then saturation into 64 bits;
// NaN gives 0.
std::int64_t serial_day_count(double serial);

// The serial of a (year, month, day) triple, without validation.
double ymd_to_serial(std::int32_t year, std::int32_t month, std::int32_t day);

// The serial of a valid date from 1900-01-01 to 9999-12-31 (1900-02-29 is 60);
// none for anything else.
std::optional<double> checked_ymd_to_serial(std::uint32_t year, std::uint32_t month,
                                            std::uint32_t day);

// The serial of a calendar date; 1899-12-31 is 0 and earlier dates are negative.
double date_to_serial(std::chrono::year_month_day date);

// The years of the calendar the date functions form dates in.
inline constexpr std::int64_t kFirstCalendarYear = -262'143;
inline constexpr std::int64_t kLastCalendarYear = 262'142;

// The day number of a date of the proleptic Gregorian calendar, counted from
// 1899-12-31 (day 0); a day past the month's length, or below 1, runs on
// from the month's first day. Years within the calendar's.
std::int64_t civil_day(std::int64_t year, std::uint32_t month, std::int64_t day) noexcept;

// The serial of a day number: the day number itself before 1900-03-01, one
// more from then on (the fictitious 1900-02-29 is counted).
double civil_day_serial(std::int64_t day_number) noexcept;

// The weekday of a whole serial in the 1900 date system, 0 Sunday to 6
// Saturday: (n - 1) mod 7, so serial 1 is a Sunday and the serials before
// the fictitious day run one weekday behind the real calendar.
constexpr int serial_weekday(std::int64_t n) noexcept {
  const std::int64_t w = (n - 1) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

// The calendar date of a serial: none for negative serials; 60 and 61 are both
// 1900-03-01; above kMaxSerialDays it is 9999-12-31.
std::optional<std::chrono::year_month_day> date_from_serial(double serial);

// The (year, month, day) of a serial, keeping the fictitious days 1900-02-29
// (60) and 1900-01-00 (0); counts outside 0 to kMaxSerialDays give 9999-12-31.
Ymd serial_to_ymd(double serial);

// The same day of the month `months` months later (or earlier), clamped to the
// length of the target month. A date before 1899-12-31 has its negative
// serial, as date_to_serial counts it, both as the start and as the result.
double serial_add_months(std::int32_t months, double serial);

// The 30/360 day count: method 4 is the European method, any other the US one.
// A serial before 0 counts as the day before 1899-12-31 that serial_add_months
// gives it.
double days360(std::int32_t method, double start, double end);

// The same count between two (year, month, day) triples: the European method
// counts a 31st as the 30th at both ends; the US method counts a start on the
// last day of February as the 30th (and then an end on the last day of
// February too), a start on the 31st as the 30th, and an end on the 31st as
// the 30th when the start now counts as the 30th.
std::int64_t days360_between(std::int32_t method, const Ymd& start, const Ymd& end) noexcept;

// The fraction of a year between two serials by the given basis.
double year_fraction(DayCountBasis basis, double start, double end);

// Calendar helpers of the proleptic Gregorian calendar.
bool is_leap_year(std::int64_t year);
std::uint32_t days_in_month(std::int64_t year, std::uint32_t month);

}  // namespace vek::types
