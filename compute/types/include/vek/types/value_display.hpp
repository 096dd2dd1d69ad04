#pragma once
// The display form of values: the plain text of a value without a number
// format, built on the general number text (at most 15 significant digits,
// positional over a wide range, exponent form only for tiny magnitudes and
// for large numbers with a fraction).
#include <string>

#include "vek/types/cell_value.hpp"

namespace vek::types {

std::string format_number_general(double x);
void append_number_general(std::string& out, double x);

// Appends the display text of `value` to `out`.
void write_display(std::string& out, const CellValue& value);
std::string display_text(const CellValue& value);

}  // namespace vek::types
