#pragma once
// Locale records: the words, signs and patterns of the ten built-in locales
// used to show values as text and to read typed text back.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vek::formats {

struct LocaleInfo {
  std::string code;
  std::string english_name;
  std::string native_name;
  std::string language;
  std::string decimal_separator;
  std::string group_separator;
  std::string minus_sign;
  std::string plus_sign;
  std::string percent_sign;
  std::string per_mille_sign;
  std::string currency_symbol;
  std::string currency_code;
  std::string date_separator;
  std::string time_separator;
  std::string short_date_pattern;
  std::string long_date_pattern;
  std::string short_time_pattern;
  std::string long_time_pattern;
  std::string am_designator;
  std::string pm_designator;
  std::array<std::string, 12> month_names;
  std::array<std::string, 12> month_abbreviations;
  std::array<std::string, 7> day_names;
  std::array<std::string, 7> day_abbreviations;
  std::array<std::string, 7> day_short_names;
  std::string true_text;
  std::string false_text;
  std::string list_separator;
  std::uint8_t negative_number_pattern = 1;
  std::uint8_t group_size = 3;
  std::uint8_t percent_positive_pattern = 1;
  std::uint8_t percent_negative_pattern = 1;
  std::uint8_t currency_positive_pattern = 0;
  std::uint8_t currency_negative_pattern = 0;
  std::uint8_t currency_decimal_digits = 2;
  std::uint8_t first_day_of_week = 0;

  // The built-in en-US record.
  static LocaleInfo en_us();
  // The record of one of the ten supported codes (exact, case-sensitive), or none.
  static std::optional<LocaleInfo> for_code(std::string_view code);

  friend bool operator==(const LocaleInfo&, const LocaleInfo&) = default;
};

// The record of `code`, or the en-US record when the code is not supported.
const LocaleInfo& locale_or_en_us(std::string_view code);

}  // namespace vek::formats
