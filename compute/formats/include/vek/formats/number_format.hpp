#pragma once
// Number-format codes such as `#,##0.00;[Red](#,##0.00)`, `yyyy-mm-dd h:mm`
// or `# ?/?`, parsed into sections of tokens with the facts the renderers
// read. Parsing never fails: whatever is not recognised is literal text, and
// every code, the empty one included, gives at least one section.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek::formats {

// The token kinds in their declared order; the renderers test ranges of them.
enum class FormatTokenKind : std::uint8_t {
  DigitZero,       // 0
  DigitHash,       // #
  DigitSpace,      // ?
  DecimalPoint,    // .
  Thousands,       // ,
  ScaleComma,      // a , right after the last digit placeholder
  Percent,         // %
  Exponent,        // E+ E- e+ e-; `plus` tells which
  Literal,         // quoted, escaped or plain characters, currency tags, General
  Skip,            // _x: a space in the width of x
  Fill,            // *x
  TextPlaceholder, // @
  Color,           // [Red], [Color7]
  Condition,       // [>=100]
  Year4,
  Year2,
  Month2,
  Month1,
  Day2,
  Day1,
  Hour2,
  Hour1,
  Minute2,
  Minute1,
  Second2,
  Second1,
  AmPm,            // AM/PM or A/P as written
  FractionBar,
  Denominator,     // the digits of a fixed denominator
  ElapsedHours,    // [h]
  ElapsedMinutes,  // [m]
  ElapsedSeconds,  // [s]
  DayAbbr,
  DayName,
  MonthAbbr,
  MonthName,
  MonthLetter,
};

struct FormatToken {
  FormatTokenKind kind = FormatTokenKind::Literal;
  // The payload of Literal, Skip, Fill, Color, Condition, AmPm and Denominator.
  std::string text;
  // Exponent only: the sign is shown for positive exponents too.
  bool plus = false;
  friend bool operator==(const FormatToken&, const FormatToken&) = default;
};

struct FormatSection {
  std::vector<FormatToken> tokens;
  std::optional<std::string> color;  // the first Color token's text
  std::uint64_t integer_digits = 0;
  std::uint64_t fraction_digits = 0;
  std::uint32_t scale_commas = 0;
  bool has_datetime = false;
  bool is_text = false;
  bool has_percent = false;
  bool has_exponent = false;
  bool has_thousands = false;
  bool has_digits = false;
  friend bool operator==(const FormatSection&, const FormatSection&) = default;
};

struct NumberFormatCode {
  std::vector<FormatSection> sections;  // at least one
  friend bool operator==(const NumberFormatCode&, const NumberFormatCode&) = default;
};

// Splits a code at its unquoted, unescaped ";" and tokenizes each section.
NumberFormatCode parse_number_format(std::string_view code);

// Tokenizes one section (a code without its section separators).
FormatSection tokenize_format_section(std::string_view section);

}  // namespace vek::formats
