#pragma once
// Small text routines shared by the function families: writing numbers into error messages and
// reading integers written in a radix.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vek::functions {

// A number as messages write it: the shortest decimal that reads back to the
// same double, positional (never an exponent), without a trailing ".0";
// "inf", "-inf" and "NaN" for the values that are not finite.
std::string message_number(double x);
void append_message_number(std::string& out, double x);

// Why a text is not an integer in a radix.
enum class RadixParseError : std::uint8_t { Empty, InvalidDigit, PositiveOverflow, NegativeOverflow };

// The signed integer a text spells in `radix` (2 to 36; anything else is a
// broken invariant): one optional leading "+" or "-", then at least one
// digit, 0-9 and the letters a-z or A-Z for 10 to 35, each below the radix.
// Nothing is trimmed; a value beyond the signed 64-bit range overflows.
std::expected<std::int64_t, RadixParseError> parse_integer_radix(std::string_view text, unsigned radix);

}  // namespace vek::functions
