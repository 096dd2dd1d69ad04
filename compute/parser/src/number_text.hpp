#pragma once
// Number texts of formulas: integral values below 10^15 as integers, every
// other value as the shortest decimal that reads back the same, positional;
// and the value of a decimal literal out of the double range.
#include <string>
#include <string_view>

namespace vek::parser::detail {

// `x` must be finite.
void append_number_literal(double x, std::string& out);

// Value of an unsigned decimal literal that from_chars reports out of range:
// infinity when it overflows, zero when it underflows (judged by the position
// of its first significant digit).
double out_of_range_value(std::string_view literal) noexcept;

}  // namespace vek::parser::detail
