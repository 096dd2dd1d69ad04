#pragma once
// Reading a date typed or stored as text into a date serial (1900 date
// system), with the number-format code of the form it was written in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vek/formats/locale.hpp"

namespace vek::formats {

struct ParsedDate {
  std::string format;  // "yyyy-mm-dd", "M/d/yyyy" or "d-mmm-yyyy"
  double serial = 0;
  friend bool operator==(const ParsedDate&, const ParsedDate&) = default;
};

// The date a text names in the locale, trying the ISO, slash, hyphen-month
// and word forms in turn; `default_year` serves a text without a year.
std::optional<ParsedDate> parse_date_text(std::string_view text, const LocaleInfo& locale,
                                          std::int32_t default_year);

// The date serial that a text typed into a cell names: parse_date_text, with
// 2000 for a missing year; failing that, when the text holds a digit and one
// of "/", "-" and ",", the fixed English forms M/D/YYYY, YYYY-M-D, D-Mon-YYYY
// and "Mon D, YYYY" for the years 1900 to 2200.
std::optional<double> parse_typed_date(std::string_view text, const LocaleInfo& locale);

// The first stand-alone date field letter ('M', 'd' or 'y') of a pattern.
std::optional<char> first_date_field_letter(std::string_view pattern);

// The month (1 to 12) that a token names by its abbreviation prefix or full name.
std::optional<std::uint32_t> match_month_name(std::string_view token, const LocaleInfo& locale);

}  // namespace vek::formats
