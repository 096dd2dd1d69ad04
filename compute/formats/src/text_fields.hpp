#pragma once
// The fields of dates, times and numbers typed as text: splitting at a
// separator and reading a signed decimal integer.
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace vek::formats::detail {

// Splits at `sep` into at most `max` pieces (the last keeps the rest).
inline std::vector<std::string_view> split_fields(std::string_view s, char sep,
                                                  std::size_t max = std::numeric_limits<std::size_t>::max()) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < max) {
    const std::size_t at = s.find(sep);
    if (at == std::string_view::npos) break;
    out.push_back(s.substr(0, at));
    s.remove_prefix(at + 1);
  }
  out.push_back(s);
  return out;
}

// A signed integer in standard form: an optional sign, then ASCII digits
// only; none when the value does not fit in I.
template <class I>
std::optional<I> signed_field(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Accumulate as negative so that the minimum value fits.
  I v = 0;
  for (char c : s) {
    const I d = static_cast<I>(c - '0');
    if (v < (std::numeric_limits<I>::min() + d) / 10) return std::nullopt;
    v = static_cast<I>(v * 10 - d);
  }
  if (!negative) {
    if (v == std::numeric_limits<I>::min()) return std::nullopt;
    v = static_cast<I>(-v);
  }
  return v;
}

}  // namespace vek::formats::detail
