#pragma once
// Number texts of formulas: integral values below 10^15 as integers, every
// other value as the shortest decimal that reads back the same, positional.
#include <string>

namespace vek::parser::detail {

// `x` must be finite.
void append_number_literal(double x, std::string& out);

}  // namespace vek::parser::detail
