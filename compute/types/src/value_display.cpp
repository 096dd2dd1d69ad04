#include "vek/types/value_display.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "vek/types/cell_value.hpp"

namespace vek::types {
namespace {

constexpr std::string_view kTrue = "TRUE";
constexpr std::string_view kFalse = "FALSE";
constexpr std::string_view kCheckedBox = "\u2611";
constexpr std::string_view kEmptyBox = "\u2610";
constexpr int kSignificantDigits = 15;

// Formats a non-negative finite double with std::to_chars.
std::string_view to_chars_text(char* buf, std::size_t size, double a, std::chars_format format, int precision) {
  auto r = std::to_chars(buf, buf + size, a, format, precision);
  return std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

int decimal_exponent(double a) {
  double e = std::floor(std::log10(a));
  if (e >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (e <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(e);
}

void append_exponent_form(std::string& out, double x, double a) {
  char buf[64];
  std::string_view s = to_chars_text(buf, sizeof buf, a, std::chars_format::scientific, 14);
  std::size_t epos = s.find('e');
  std::string_view mantissa = s.substr(0, epos);
  std::string_view exponent = s.substr(epos + 1);
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.remove_suffix(1);
  if (!mantissa.empty() && mantissa.back() == '.') mantissa.remove_suffix(1);
  bool negative_exponent = false;
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
    negative_exponent = exponent.front() == '-';
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  if (x < 0) out += '-';
  out += mantissa;
  out += 'E';
  if (negative_exponent) out += '-';
  out += exponent;
}

void append_positional_form(std::string& out, double x, double a, int e) {
  int decimals = e >= 14 ? 0 : 14 - e;
  // Enough room for 309 integer digits and the decimals of the smallest
  // positional magnitude (exponent -4 gives 18 decimals).
  char buf[400];
  std::string_view s = to_chars_text(buf, sizeof buf, a, std::chars_format::fixed, decimals);
  std::string result;
  result.reserve(s.size());
  int significant = 0;
  bool after_point = false;
  for (char c : s) {
    if (c == '.') {
      after_point = true;
      result += c;
    } else if (c >= '0' && c <= '9') {
      if (significant > 0 || c != '0') ++significant;
      if (significant <= kSignificantDigits)
        result += c;
      else if (!after_point)
        result += '0';
    }
  }
  if (result.find('.') != std::string::npos) {
    while (!result.empty() && result.back() == '0') result.pop_back();
    if (!result.empty() && result.back() == '.') result.pop_back();
  }
  if (x < 0 && result != "0") out += '-';
  out += result;
}

double round_half_away(double x) { return std::trunc(x + std::copysign(0.49999999999999994, x)); }

// 10^n for n in 0 to 22, all exact in double.
double exact_power_of_ten(int n) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return kPowers[n];
}

// a / 10^e for a finite a > 0, without overflow or underflow of the power.
double scale_to_mantissa(double a, int e) {
  if (e >= 0 && e <= 22) return a / exact_power_of_ten(e);
  if (e < 0 && e >= -22) return a * exact_power_of_ten(-e);
  if (e < -300) return (a * 1e300) * std::pow(10.0, -(e + 300));
  return a / std::pow(10.0, e);
}

void append_trimmed_fixed(std::string& out, double a, int decimals) {
  char buf[400];
  std::string_view s = to_chars_text(buf, sizeof buf, a, std::chars_format::fixed, decimals);
  if (s.find('.') != std::string_view::npos) {
    while (!s.empty() && s.back() == '0') s.remove_suffix(1);
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  }
  out += s;
}

void append_format_exponent_form(std::string& out, double x, double a) {
  int e = decimal_exponent(a);
  double m = round_half_away(scale_to_mantissa(a, e) * 1e14) / 1e14;
  if (m >= 10) {
    m /= 10;
    ++e;
  }
  if (x < 0) out += '-';
  append_trimmed_fixed(out, m, 14);
  out += 'E';
  out += e < 0 ? '-' : '+';
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, e < 0 ? -static_cast<long>(e) : static_cast<long>(e));
  if (r.ptr - buf < 2) out += '0';
  out.append(buf, r.ptr);
}

}  // namespace

void append_number_general_format(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "#NUM!";
    return;
  }
  const double a = std::fabs(x);
  if (x == std::trunc(x) && a < 1e15) {
    append_number_general(out, x);
    return;
  }
  const int e = decimal_exponent(a);
  if (e < -4 || e > 14) {
    append_format_exponent_form(out, x, a);
    return;
  }
  const double q = exact_power_of_ten(14 - e);
  const double r = round_half_away(a * q) / q;
  if (decimal_exponent(r) > 14) {
    append_format_exponent_form(out, x, a);
    return;
  }
  const std::size_t sign_at = out.size();
  append_trimmed_fixed(out, r, 14 - e);
  if (x < 0 && std::string_view(out).substr(sign_at) != "0") out.insert(sign_at, 1, '-');
}

void append_number_general(std::string& out, double x) {
  if (x == std::trunc(x) && std::fabs(x) < 1e15) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(x));
    out.append(buf, r.ptr);
    return;
  }
  if (!std::isfinite(x)) {
    out += std::isnan(x) ? "NaN" : (x < 0 ? "-inf" : "inf");
    return;
  }
  double a = std::fabs(x);
  int e = decimal_exponent(a);
  bool integral = x == std::trunc(x);
  if (e < -4 || (e >= 15 && !integral))
    append_exponent_form(out, x, a);
  else
    append_positional_form(out, x, a, e);
}

std::string format_number_general(double x) {
  std::string out;
  append_number_general(out, x);
  return out;
}

void write_display(std::string& out, const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number:
      append_number_general(out, value.as_number());
      return;
    case CellValue::Kind::Text:
      out += value.text();
      return;
    case CellValue::Kind::Boolean:
      out += value.as_boolean() ? kTrue : kFalse;
      return;
    case CellValue::Kind::Error:
      out += error_display_text(value.error_kind());
      return;
    case CellValue::Kind::Null:
      return;
    case CellValue::Kind::Array: {
      const CellArray& array = value.as_array();
      out += '{';
      for (std::size_t r = 0; r < array.rows(); ++r) {
        if (r > 0) out += ';';
        std::size_t c = 0;
        for (const CellValue& element : array.row(r)) {
          if (c++ > 0) out += ',';
          write_display(out, element);
        }
      }
      out += '}';
      return;
    }
    case CellValue::Kind::Control: {
      CellControl control = value.as_control();
      out += control.checked ? kCheckedBox : kEmptyBox;
      out += ' ';
      out += control.value ? kTrue : kFalse;
      return;
    }
    case CellValue::Kind::Image: {
      const CellImage& image = value.as_image();
      out += image.alt_text ? image.alt_text->view() : image.source.view();
      return;
    }
  }
}

std::string display_text(const CellValue& value) {
  std::string out;
  write_display(out, value);
  return out;
}

}  // namespace vek::types
