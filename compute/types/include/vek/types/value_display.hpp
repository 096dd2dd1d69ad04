#pragma once
// The display form of values: the plain text of a value without a number
// format, built on the general number text (at most 15 significant digits,
// positional over a wide range, exponent form only for tiny magnitudes and
// for large numbers with a fraction).
#include <string>

namespace vek::types {

class CellValue;

std::string format_number_general(double x);
void append_number_general(std::string& out, double x);

// The General section of number-format codes: like the general number text
// but rounded half away from zero to 15 significant digits, in exponent form
// with a signed exponent of at least two digits ("1E+15", "-1.5E-06") below
// 1e-4 and from 1e15 on, and "#NUM!" for a value that is not finite.
void append_number_general_format(std::string& out, double x);

// Appends the display text of `value` to `out`.
void write_display(std::string& out, const CellValue& value);
std::string display_text(const CellValue& value);

}  // namespace vek::types
