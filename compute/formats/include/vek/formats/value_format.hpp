#pragma once
// Showing any cell value as text under a number-format code: numbers through
// render_number, texts through the code's text section, the other kinds by
// fixed texts. The one display path of cell values.
#include <span>
#include <string>
#include <string_view>

#include "vek/formats/locale.hpp"
#include "vek/formats/number_format.hpp"
#include "vek/formats/render_number.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::formats {

FormattedValue format_cell_value(const types::CellValue& value, std::string_view code, const LocaleInfo& locale);

// A text through the code's text section: the fourth section, or a single
// section holding "@"; any other code leaves the text unchanged.
std::string format_text_with_code(std::string_view text, std::string_view code);

// The literals of `tokens` and `text` for every "@", in token order.
std::string fill_text_placeholders(std::span<const FormatToken> tokens, std::string_view text);

// "," between groups of three characters counted from the right
// ("1234567" gives "1,234,567"); the text functions group their digits here.
std::string group_integer_digits(std::string_view digits);

}  // namespace vek::formats
