#pragma once
// Conversions of values shared by functions and recalculation: reading
// floating-point literals, when a text counts as a number, values as grids of numbers or booleans, the text of a
// value in an array listing and whether a recomputed value changed.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/types/cell_error_kind.hpp"
#include "vek/types/text.hpp"

namespace vek::types {

class CellValue;

using NumberGrid = std::vector<std::vector<double>>;
using BoolGrid = std::vector<std::vector<bool>>;

// A complete floating-point literal: an optional sign, then digits with an
// optional fraction and exponent, or inf, infinity or nan in any letter case.
// Magnitudes beyond the double range read as infinity, tiny ones as zero.
// None when the text is anything else (no trimming is done here).
std::optional<double> parse_float_literal(std::string_view text) noexcept;

// The one rule that decides when a text is a number: trimmed of Unicode
// white space, a finite decimal literal; else, when it holds a space, ",",
// "-", "/" or ":", the serial of a date, date-time or time text.
std::optional<double> parse_numeric_text(std::string_view text);

// A value as a number: Number as is, Text by parse_numeric_text (else
// Value), Boolean and checkbox 1 or 0, Null 0, an error its own kind, arrays
// and pictures Value. Errors carry no message.
std::expected<double, CellErrorKind> coerce_to_number(const CellValue& value);

// The text of a value as every reader of text takes it: a text itself, a
// number in the general display form, TRUE or FALSE for a boolean or a
// checkbox (by the value it stands for), the empty text for an empty value,
// a picture's alternative text when it has one (even an empty one), else its
// source. An error gives its kind (no message), an array Value.
std::expected<std::string, CellErrorKind> coerce_to_text(const CellValue& value);
// The same, appended to `out`; the error kind when the value has no text
// (`out` is then left as it was).
std::optional<CellErrorKind> append_coerced_text(std::string& out, const CellValue& value);

// A value as a grid of numbers; the first element that cannot be read
// decides the error kind.
std::expected<NumberGrid, CellErrorKind> to_number_grid(const CellValue& value);

// A value as a grid of booleans (numbers, booleans and empties only).
std::optional<BoolGrid> to_bool_grid(const CellValue& value);

// The text of one element in an array listing; strict quotes texts.
std::string array_text_of_value(const CellValue& value, bool strict);

// Whether a recomputed value equals the stored one, so that the cell need
// not be reported as changed.
bool value_unchanged(const CellValue& old_value, const CellValue& new_value);

}  // namespace vek::types
