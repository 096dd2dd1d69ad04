#pragma once
// Typed-input value parsing: what a text typed into a cell becomes (empty,
// a number, a date or time serial, a boolean, an error or text) under a
// locale, the workbook's conversion policy, the date system and the number
// format category of the target cell.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vek/formats/conversion_policy.hpp"
#include "vek/formats/format_category.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/enum_names.hpp"

namespace vek::formats {

struct ValueParseOptions {
  std::string locale = "en-US";
  AutomaticConversionPolicy policy;
  bool date1904 = false;
  std::optional<FormatCategory> category;
};

// The conversion a policy switch withheld, keeping the input as text.
enum class PreservedParseCategory : std::uint8_t {
  DateLikeText,
  TimeLikeText,
  FractionLikeText,
  ScientificNotation,
  LeadingZeroNumber,
  LongDigitNumber,
  PercentSuffix,
  CurrencySymbol,
  FormattedNumber,
};

inline constexpr std::array<std::string_view, 9> kPreservedParseCategoryNames = {
    "dateLikeText",    "timeLikeText",  "fractionLikeText", "scientificNotation", "leadingZeroNumber",
    "longDigitNumber", "percentSuffix", "currencySymbol",   "formattedNumber"};
constexpr const auto& enum_names(PreservedParseCategory) { return kPreservedParseCategoryNames; }

struct ParsedInput {
  // Null, Number, Boolean, Error or Text; a text holds the whole input.
  types::CellValue value;
  std::optional<PreservedParseCategory> preserved;
};

ParsedInput parse_typed_input(std::string_view text, const ValueParseOptions& options);

// The time of day a text names, as a fraction of a day.
std::optional<double> parse_time_text(std::string_view text, std::string_view locale_code);

// An optional "-", then digits with an optional "." and digits, or "." and digits.
bool is_plain_decimal(std::string_view text);
// Contains "," or is wrapped in parentheses.
bool looks_formatted(std::string_view text);

}  // namespace vek::formats
