#include "vek/types/value_coercion.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vek/types/cell_value.hpp"
#include "vek/types/text.hpp"
#include "vek/types/date_text.hpp"
#include "vek/types/value_display.hpp"

namespace vek::types {
namespace {

constexpr std::string_view kTrue = "TRUE";
constexpr std::string_view kFalse = "FALSE";
// A text holding one of these may be a date, a date-time or a time.
constexpr std::string_view kDateSeparators = " ,-/:";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The element rule shared by coerce_to_number and to_number_grid.
std::expected<double, CellErrorKind> element_number(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Number:
      return v.as_number();
    case CellValue::Kind::Text:
      if (auto n = parse_numeric_text(v.text())) return *n;
      return std::unexpected(CellErrorKind::Value);
    case CellValue::Kind::Boolean:
      return v.as_boolean() ? 1.0 : 0.0;
    case CellValue::Kind::Null:
      return 0.0;
    case CellValue::Kind::Control:
      return v.as_control().value ? 1.0 : 0.0;
    case CellValue::Kind::Error:
      return std::unexpected(v.error_kind());
    case CellValue::Kind::Array:
    case CellValue::Kind::Image:
      return std::unexpected(CellErrorKind::Value);
  }
  return std::unexpected(CellErrorKind::Value);
}

std::optional<bool> element_bool(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Null:
      return false;
    case CellValue::Kind::Boolean:
      return v.as_boolean();
    case CellValue::Kind::Number:
      return v.as_number() != 0;
    default:
      return std::nullopt;
  }
}

std::string_view image_text(const CellImage& image) {
  return image.alt_text ? image.alt_text->view() : image.source.view();
}


}  // namespace

std::optional<double> parse_float_literal(std::string_view s) noexcept {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string_view body = s.substr(i);
  const double sign = negative ? -1.0 : 1.0;
  if (eq_ignore_ascii_case(body, "inf") || eq_ignore_ascii_case(body, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (eq_ignore_ascii_case(body, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

  std::size_t int_start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  std::string_view int_part = s.substr(int_start, i - int_start);
  std::string_view frac_part;
  if (i < s.size() && s[i] == '.') {
    std::size_t frac_start = ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    frac_part = s.substr(frac_start, i - frac_start);
  }
  if (int_part.empty() && frac_part.empty()) return std::nullopt;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exp_negative = s[i] == '-';
      ++i;
    }
    std::size_t exp_start = i;
    for (; i < s.size() && is_digit(s[i]); ++i)
      if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - '0');
    if (i == exp_start) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  double value = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // The decimal power of the leading non-zero digit tells underflow (zero)
    // from overflow (infinity).
    long long power = 0;
    std::size_t lead = int_part.find_first_not_of('0');
    if (lead != std::string_view::npos) {
      power = static_cast<long long>(int_part.size() - lead) - 1;
    } else {
      std::size_t first = frac_part.find_first_not_of('0');
      if (first == std::string_view::npos) return sign * 0.0;
      power = -static_cast<long long>(first) - 1;
    }
    return power + exponent < 0 ? sign * 0.0 : sign * std::numeric_limits<double>::infinity();
  }
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return sign * value;
}

std::optional<double> parse_numeric_text(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  if (auto n = parse_float_literal(trimmed); n && std::isfinite(*n)) return n;
  if (trimmed.find_first_of(kDateSeparators) != std::string_view::npos) return parse_date_time_serial(trimmed);
  return std::nullopt;
}

std::expected<double, CellErrorKind> coerce_to_number(const CellValue& value) { return element_number(value); }

std::optional<CellErrorKind> append_coerced_text(std::string& out, const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number:
      append_number_general(out, value.as_number());
      return std::nullopt;
    case CellValue::Kind::Text:
      out += value.text();
      return std::nullopt;
    case CellValue::Kind::Boolean:
      out += value.as_boolean() ? kTrue : kFalse;
      return std::nullopt;
    case CellValue::Kind::Control:
      out += value.as_control().value ? kTrue : kFalse;
      return std::nullopt;
    case CellValue::Kind::Null:
      return std::nullopt;
    case CellValue::Kind::Image:
      out += image_text(value.as_image());
      return std::nullopt;
    case CellValue::Kind::Error:
      return value.error_kind();
    case CellValue::Kind::Array:
      break;
  }
  return CellErrorKind::Value;
}

std::expected<std::string, CellErrorKind> coerce_to_text(const CellValue& value) {
  std::string out;
  if (auto e = append_coerced_text(out, value)) return std::unexpected(*e);
  return out;
}

std::expected<NumberGrid, CellErrorKind> to_number_grid(const CellValue& value) {
  if (value.is_error()) return std::unexpected(value.error_kind());
  NumberGrid grid;
  if (!value.is_array()) {
    auto n = element_number(value);
    if (!n) return std::unexpected(n.error());
    grid.push_back({*n});
    return grid;
  }
  const CellArray& array = value.as_array();
  grid.reserve(array.rows());
  for (std::size_t r = 0; r < array.rows(); ++r) {
    std::vector<double> row;
    row.reserve(array.cols());
    for (const CellValue& element : array.row(r)) {
      auto n = element_number(element);
      if (!n) return std::unexpected(n.error());
      row.push_back(*n);
    }
    grid.push_back(std::move(row));
  }
  return grid;
}

std::optional<BoolGrid> to_bool_grid(const CellValue& value) {
  BoolGrid grid;
  if (!value.is_array()) {
    auto b = element_bool(value);
    if (!b) return std::nullopt;
    grid.push_back({*b});
    return grid;
  }
  const CellArray& array = value.as_array();
  grid.reserve(array.rows());
  for (std::size_t r = 0; r < array.rows(); ++r) {
    std::vector<bool> row;
    row.reserve(array.cols());
    for (const CellValue& element : array.row(r)) {
      auto b = element_bool(element);
      if (!b) return std::nullopt;
      row.push_back(*b);
    }
    grid.push_back(std::move(row));
  }
  return grid;
}

std::string array_text_of_value(const CellValue& value, bool strict) {
  switch (value.kind()) {
    case CellValue::Kind::Number:
      return format_number_general(value.as_number());
    case CellValue::Kind::Text:
      if (!strict) return std::string(value.text());
      return "\"" + std::string(value.text()) + "\"";
    case CellValue::Kind::Boolean:
      return std::string(value.as_boolean() ? kTrue : kFalse);
    case CellValue::Kind::Error:
      return std::string(error_display_text(value.error_kind()));
    case CellValue::Kind::Control:
      return std::string(value.as_control().value ? kTrue : kFalse);
    case CellValue::Kind::Image:
      return std::string(image_text(value.as_image()));
    case CellValue::Kind::Null:
    case CellValue::Kind::Array:
      return std::string();
  }
  return std::string();
}

bool value_unchanged(const CellValue& old_value, const CellValue& new_value) {
  using Kind = CellValue::Kind;
  if (old_value.kind() != new_value.kind()) return false;
  switch (old_value.kind()) {
    case Kind::Number: {
      double a = old_value.as_number();
      double b = new_value.as_number();
      return a == b || (std::isnan(a) && std::isnan(b));
    }
    case Kind::Text:
      return old_value.text() == new_value.text();
    case Kind::Boolean:
      return old_value.as_boolean() == new_value.as_boolean();
    case Kind::Error:
      return !old_value.has_error_message() && !new_value.has_error_message() &&
             old_value.error_kind() == new_value.error_kind();
    case Kind::Null:
      return true;
    case Kind::Array: {
      const CellArray& a = old_value.as_array();
      const CellArray& b = new_value.as_array();
      if (a.cols() != b.cols() || a.rows() != b.rows()) return false;
      for (std::size_t r = 0; r < a.rows(); ++r) {
        auto ra = a.row(r);
        auto rb = b.row(r);
        for (std::size_t c = 0; c < ra.size(); ++c)
          if (!value_unchanged(ra[c], rb[c])) return false;
      }
      return true;
    }
    case Kind::Control:
    case Kind::Image:
      return false;
  }
  return false;
}

}  // namespace vek::types
