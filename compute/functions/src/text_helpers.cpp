#include "vek/functions/text_helpers.hpp"

#include <charconv>
#include <cmath>

#include "vek/types/text.hpp"

namespace vek::functions {

std::string_view trim_whitespace(std::string_view s) noexcept { return types::trim_white_space(s); }

std::string message_number(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // The longest fixed form of a double (the smallest subnormal) has about
  // 330 characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

}  // namespace vek::functions
