#include "vek/functions/text_helpers.hpp"

#include <charconv>
#include <cmath>

#include "vek/types/panic.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

void append_message_number(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "inf" : "-inf";
    return;
  }
  // The shortest digits that read back to x, written out positionally: a
  // fixed form of the double's exact value would show more digits than it
  // holds (1e300 is not a 1 and 300 zeros in binary).
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  char digits[24];
  std::size_t count = 0;
  for (char c : text.substr(0, e))
    if (c != '.') digits[count++] = c;
  // The decimal point stands after `point` digits (none or negative: before
  // the first digit, after zeros).
  const long point = static_cast<long>(exponent) + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(digits, count);
  } else if (static_cast<std::size_t>(point) >= count) {
    out.append(digits, count);
    out.append(static_cast<std::size_t>(point) - count, '0');
  } else {
    out.append(digits, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits + point, count - static_cast<std::size_t>(point));
  }
}

std::string message_number(double x) {
  std::string out;
  append_message_number(out, x);
  return out;
}

std::expected<std::int64_t, RadixParseError> parse_integer_radix(std::string_view text, unsigned radix) {
  if (radix < 2 || radix > 36) vek::panic("parse_integer_radix: radix outside 2 to 36");
  if (text.empty()) return std::unexpected(RadixParseError::Empty);
  bool negative = false;
  std::size_t i = 0;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::unexpected(RadixParseError::InvalidDigit);
  std::int64_t value = 0;
  const auto r = static_cast<std::int64_t>(radix);
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit = 36;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'z') {
      digit = static_cast<unsigned>(c - 'a') + 10;
    } else if (c >= 'A' && c <= 'Z') {
      digit = static_cast<unsigned>(c - 'A') + 10;
    }
    if (digit >= radix) return std::unexpected(RadixParseError::InvalidDigit);
    const auto d = static_cast<std::int64_t>(digit);
    if (__builtin_mul_overflow(value, r, &value) ||
        (negative ? __builtin_sub_overflow(value, d, &value) : __builtin_add_overflow(value, d, &value)))
      return std::unexpected(negative ? RadixParseError::NegativeOverflow : RadixParseError::PositiveOverflow);
  }
  return value;
}

}  // namespace vek::functions
