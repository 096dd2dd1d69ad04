#pragma once
// Reading dates and times written as text into date serials. Accepted forms:
// 2024-01-15, 15-Jan-2024, 1-15-2024, 1/15/2024, Jan 15, 2024; a time of day
// 10:30, 10:30:45, 2:00 PM; and a date followed by a space and a time. No
// locale: everything else is rejected. Surrounding Unicode white space is
// ignored.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vek::types {

// The form a failed reading expected.
inline constexpr std::string_view kExpectedDate = "date";
inline constexpr std::string_view kExpectedDateTime = "datetime";
inline constexpr std::string_view kExpectedTime = "time";

struct DateSerialParseError {
  std::string input;          // the whole text as given, before trimming
  std::string_view expected;  // kExpectedDate, kExpectedDateTime or kExpectedTime
};

// A date, else a date and time, else a time; none when no form matches.
std::optional<double> parse_date_time_serial(std::string_view text);

// The serial of a date.
std::expected<double, DateSerialParseError> parse_date(std::string_view text);

// The serial of a date plus the fraction of the day of a time.
std::expected<double, DateSerialParseError> parse_date_time(std::string_view text);

// The fraction of the day of a time.
std::expected<double, DateSerialParseError> parse_time(std::string_view text);

// A time of day in the stricter forms of a clock: hours 0 to 23, ":",
// minutes, optionally ":" and seconds, each field of one or two digits; or
// hours 1 to 12 in that form followed by AM or PM in any letter case, with
// any run of white space (also none) before the marker. Minutes run to 59;
// seconds to 60, which reads as 59. The whole seconds since midnight divided
// by 86,400; none for every other text (nothing is trimmed).
std::optional<double> parse_clock_time(std::string_view text);

}  // namespace vek::types
