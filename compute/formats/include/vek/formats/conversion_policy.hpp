#pragma once
// The workbook's automatic conversion policy: which kinds of typed text are
// turned into numbers and dates. The workbook stores it with its settings;
// typed input reads it.

namespace vek::formats {

// True converts.
struct AutomaticConversionPolicy {
  bool convert_date_like_text = true;
  bool convert_time_like_text = true;
  bool convert_fraction_like_text = true;
  bool convert_scientific_notation = true;
  bool convert_leading_zero_numbers = true;
  bool convert_long_digit_numbers = true;
  bool convert_percent_suffix = true;
  bool convert_currency_symbol = true;
  bool convert_formatted_numbers = true;
  friend bool operator==(const AutomaticConversionPolicy&, const AutomaticConversionPolicy&) = default;
};

}  // namespace vek::formats
