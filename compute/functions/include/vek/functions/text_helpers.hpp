#pragma once
// Small text routines shared by the function families: trimming white space
// and writing numbers into error messages.
#include <string>
#include <string_view>

namespace vek::functions {

// The text without Unicode white space at either end: the code points 9 to
// 13 and 32, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000.
std::string_view trim_whitespace(std::string_view text) noexcept;

// A number as messages write it: the shortest decimal that reads back to the
// same double, positional (never an exponent), without a trailing ".0";
// "inf", "-inf" and "NaN" for the values that are not finite.
std::string message_number(double x);

}  // namespace vek::functions
