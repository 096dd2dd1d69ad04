#pragma once
// Showing a number as text under a number-format code and a locale: the
// section chosen by sign or condition, its colour, and the General, text,
// decimal, scientific, date and time, fraction or literal-only rendering.
// Never fails: a code that cannot describe a number yields its literals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vek/formats/locale.hpp"

namespace vek::formats {

struct FormatColor {
  enum class Kind : std::uint8_t { Black, Blue, Cyan, Green, Magenta, Red, White, Yellow, Indexed };
  Kind kind = Kind::Black;
  std::uint8_t index = 0;  // Indexed only: the palette number, 1 to 56
  friend bool operator==(const FormatColor&, const FormatColor&) = default;
};

struct FormattedValue {
  std::string text;
  std::optional<FormatColor> color;
  bool is_error = false;  // the value shown is a spreadsheet error
  friend bool operator==(const FormattedValue&, const FormattedValue&) = default;
};

// The colour text of a section colour, "#RRGGBB" in upper case: the eight
// named colours, and indexed colour N (1 to 56) from the default indexed
// palette; black for any other index.
std::string_view format_color_hex(const FormatColor& color) noexcept;

// The colour a section's colour text names ("Red", "Color12"), if any.
std::optional<FormatColor> color_from_text(std::string_view text);

// `value` under `code` in `locale`; the text functions reach the renderer
// here. A value that is not finite shows "#NUM!" under any code.
FormattedValue render_number(std::string_view code, const LocaleInfo& locale, double value);

// The text of render_number in the built-in en-US locale.
std::string format_number_en_us(std::string_view code, double value);

// The General rendering: "." as decimal separator, no grouping, whatever the locale.
std::string render_general(double value);

}  // namespace vek::formats
