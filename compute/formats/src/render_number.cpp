#include "vek/formats/render_number.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "renderers.hpp"
#include "vek/formats/date_parse.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"
#include "vek/types/value_display.hpp"

namespace vek::formats {
namespace detail {

void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  const auto len = static_cast<std::size_t>(r.ptr - buf);
  if (width > len) append_repeat(out, width - len, '0');
  out.append(buf, len);
}

}  // namespace detail

namespace {

using detail::Kind;
using detail::kMaxField;
using detail::round_half_away;
using detail::Section;
using detail::Token;

constexpr std::string_view kNumError = "#NUM!";

// R of the decimal rendering: halves rounded away from zero by floor and ceil.
double round_half_out(double x) { return x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

// 10^n by repeated squaring.
double power_of_ten(std::uint64_t n) {
  double result = 1;
  double base = 10;
  while (n > 0) {
    if ((n & 1) != 0) result *= base;
    n >>= 1;
    if (n > 0) base *= base;
  }
  return result;
}

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

int decimal_exponent(double a) {
  const double e = std::floor(std::log10(a));
  if (e >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (e <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(e);
}

// Trims floating-point noise: rounds a product to 15 significant digits when
// its exponent lies in -6 to 14.
double trim_to_15_digits(double s) {
  if (s == 0 || !std::isfinite(s)) return s;
  const int e = decimal_exponent(s);
  if (e < -6 || e > 14) return s;
  const double q = kExactPowers[14 - e];
  return round_half_away(s * q) / q;
}

bool condition_holds(std::string_view text, double v) {
  text = types::trim_white_space(text);
  if (text.size() < 2) return false;
  enum class Op { Lt, Gt, Ge, Le, Ne, Eq } op;
  std::size_t skip = 2;
  if (text.starts_with(">=")) {
    op = Op::Ge;
  } else if (text.starts_with("<=")) {
    op = Op::Le;
  } else if (text.starts_with("<>")) {
    op = Op::Ne;
  } else {
    skip = 1;
    switch (text.front()) {
      case '>': op = Op::Gt; break;
      case '<': op = Op::Lt; break;
      case '=': op = Op::Eq; break;
      default: return false;
    }
  }
  const std::string_view rest = types::trim_white_space(text.substr(skip));
  // A decimal number only: no words such as "inf".
  const std::size_t first = !rest.empty() && (rest.front() == '+' || rest.front() == '-') ? 1 : 0;
  if (first >= rest.size() || !((rest[first] >= '0' && rest[first] <= '9') || rest[first] == '.')) return false;
  const std::optional<double> t = types::parse_float_literal(rest);
  if (!t) return false;
  constexpr double kTolerance = 2.220446049250313e-16;
  switch (op) {
    case Op::Lt: return v < *t;
    case Op::Gt: return v > *t;
    case Op::Ge: return v >= *t;
    case Op::Le: return v <= *t;
    case Op::Eq: return std::fabs(v - *t) < kTolerance;
    case Op::Ne: return std::fabs(v - *t) >= kTolerance;
  }
  return false;
}

std::size_t choose_section(const detail::ParsedCode& code, double v) {
  const std::size_t n = code.sections.size();
  const bool any_condition =
      std::any_of(code.sections.begin(), code.sections.end(), [](const Section& s) { return s.has_condition; });
  if (!any_condition) {
    if (n == 1) return 0;
    if (n == 2) return v < 0 ? 1 : 0;
    return v > 0 ? 0 : v < 0 ? 1 : 2;
  }
  std::size_t unconditioned = n;
  for (std::size_t i = 0; i < n; ++i) {
    const Section& s = code.sections[i];
    if (!s.has_condition) {
      if (unconditioned == n) unconditioned = i;
      continue;
    }
    for (const Token& t : code.tokens_of(s)) {
      if (t.kind == Kind::Condition) {
        if (condition_holds(t.text, v)) return i;
        break;
      }
    }
  }
  return unconditioned != n ? unconditioned : n - 1;
}

void append_general(std::string& out, double v) { types::append_number_general_format(out, v); }

// The text section on a number: literals and the General text for every "@".
void render_text_section(std::string& out, std::span<const Token> tokens, double v) {
  for (const Token& t : tokens) {
    if (t.kind == Kind::Literal) detail::append_literal(out, t);
    if (t.kind == Kind::TextPlaceholder) append_general(out, v);
  }
}

void render_literal_only(std::string& out, std::span<const Token> tokens) {
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Kind::Percent: out += '%'; break;
      case Kind::Literal: detail::append_literal(out, t); break;
      case Kind::Skip: out += ' '; break;
      default: break;
    }
  }
}

double scaled_magnitude(const Section& s, double v) {
  double a = std::fabs(v);
  for (std::uint32_t k = 0; k < s.facts.scale_commas && a != 0; ++k) a /= 1000;
  if (s.facts.has_percent) a *= 100;
  return a;
}

void render_scientific(std::string& out, std::span<const Token> tokens, const Section& s, const LocaleInfo& locale,
                       double v, double a) {
  int e = 0;
  double m = 0;
  if (a != 0) {
    e = decimal_exponent(a);
    if (e >= 0) {
      m = a / power_of_ten(static_cast<std::uint64_t>(e));
    } else if (e >= -300) {
      m = a / (1 / power_of_ten(static_cast<std::uint64_t>(-static_cast<std::int64_t>(e))));
    } else {
      // Below the range of the reciprocal power: scale up first.
      m = (a * 1e300) * power_of_ten(static_cast<std::uint64_t>(-(static_cast<std::int64_t>(e) + 300)));
    }
  }
  std::size_t x = 0;
  bool counting = false;
  bool plus = false;
  for (const Token& t : tokens) {
    if (t.kind == Kind::Exponent) {
      counting = true;
      x = 0;
      plus = plus || t.plus;
    } else if (counting && detail::is_placeholder(t.kind)) {
      ++x;
    } else {
      counting = false;
    }
  }
  x = std::min<std::size_t>(x == 0 ? 2 : x, kMaxField);
  const auto f = static_cast<std::size_t>(std::min<std::uint64_t>(s.facts.fraction_digits, kMaxField));
  const double p = power_of_ten(f);
  const double t = trim_to_15_digits(m * p);
  if (!std::isinf(t)) {
    const double q = round_half_out(t) / p;
    if (std::isfinite(q)) m = q;
  }
  if (m >= 10) {
    m /= 10;
    ++e;
  }
  if (v < 0) out += '-';
  if (f > 0) {
    const std::size_t at = out.size();
    out.resize(at + f + 32);
    const auto r = std::to_chars(out.data() + at, out.data() + out.size(), m, std::chars_format::fixed,
                                 static_cast<int>(f));
    out.resize(static_cast<std::size_t>(r.ptr - out.data()));
    const std::size_t point = out.find('.', at);
    if (point != std::string::npos && locale.decimal_separator != ".") {
      out.replace(point, 1, locale.decimal_separator);
    }
  } else {
    detail::append_padded(out, detail::saturating_u64(round_half_away(m)), 0);
  }
  out += 'E';
  if (e < 0) {
    out += '-';
  } else if (plus) {
    out += '+';
  }
  detail::append_padded(out, static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(e))), x);
}

// Fraction digits beyond this many are written as zeros.
constexpr std::size_t kExactFractionDigits = 19;

void render_decimal(std::string& out, std::span<const Token> tokens, const Section& s, const LocaleInfo& locale,
                    double v, std::size_t section_count) {
  const double a = scaled_magnitude(s, v);
  const auto f_full = static_cast<std::size_t>(std::min<std::uint64_t>(s.facts.fraction_digits, kMaxField));
  const std::size_t f = std::min(f_full, kExactFractionDigits);
  const double p = power_of_ten(f);
  const double scaled = trim_to_15_digits(a * p);
  double r = a;
  if (!std::isinf(scaled)) {
    const double q = round_half_out(scaled) / p;
    r = std::isfinite(q) ? q : a;
  }
  if (!std::isfinite(r) || r >= 18446744073709551616.0) {
    render_scientific(out, tokens, s, locale, v, a);
    return;
  }
  std::uint64_t i = static_cast<std::uint64_t>(r);
  std::uint64_t d = 0;
  if (f > 0) {
    const auto p_int = static_cast<std::uint64_t>(kExactPowers[f]);
    d = detail::saturating_u64(round_half_away((r - std::trunc(r)) * p));
    if (d >= p_int) {
      d -= p_int;
      ++i;
    }
  }

  // The placeholders of the integer part, and the zeros among them.
  std::size_t k = 0;
  std::size_t zeros = 0;
  std::size_t point = tokens.size();
  for (std::size_t j = 0; j < tokens.size(); ++j) {
    if (tokens[j].kind == Kind::DecimalPoint || tokens[j].kind == Kind::Exponent) {
      point = j;
      break;
    }
    if (detail::is_placeholder(tokens[j].kind)) {
      ++k;
      if (tokens[j].kind == Kind::DigitZero) ++zeros;
    }
  }
  const std::size_t skipped = k > kMaxField ? k - kMaxField : 0;
  k -= skipped;
  zeros = std::min(zeros, kMaxField);

  char digit_buf[24];
  const auto digits_end = std::to_chars(digit_buf, digit_buf + sizeof digit_buf, i).ptr;
  const auto digit_count = static_cast<std::size_t>(digits_end - digit_buf);
  const std::size_t m = std::max(digit_count, zeros);
  const std::size_t pad = m - digit_count;
  auto digit_at = [&](std::size_t j) { return j < pad ? '0' : digit_buf[j - pad]; };

  // Pairs the digits with the placeholders, right-aligned, and passes each
  // character of the integer string to `put` (a space or a digit).
  const bool any_zero = [&] {
    if (m > k) return true;  // the implicit 0 of surplus digits
    for (std::size_t j = 0, seen = 0; j < point; ++j) {
      if (!detail::is_placeholder(tokens[j].kind)) continue;
      if (seen++ >= skipped && tokens[j].kind == Kind::DigitZero) return true;
    }
    return false;
  }();
  auto integer_chars = [&](auto&& put) {
    const std::size_t pairs = std::max(m, k);
    bool significant = false;
    auto pair = [&](std::size_t j, Kind placeholder, char digit) {
      if (significant || digit != '0' || (j + 1 == pairs && any_zero) || placeholder == Kind::DigitZero) {
        significant = true;
        put(digit);
      } else if (placeholder == Kind::DigitSpace) {
        put(' ');
      }
    };
    std::size_t j = 0;
    for (; j + k < m; ++j) pair(j, Kind::DigitZero, digit_at(j));
    for (std::size_t t = 0, seen = 0; t < point; ++t) {
      if (!detail::is_placeholder(tokens[t].kind) || seen++ < skipped) continue;
      pair(j, tokens[t].kind, j + m < pairs ? '0' : digit_at(j + m - pairs));
      ++j;
    }
  };
  std::size_t digits_written = 0;
  integer_chars([&](char c) { digits_written += c == ' ' ? 0 : 1; });
  auto write_integer = [&] {
    const bool group = s.facts.has_thousands && digits_written > 3;
    std::size_t c = 0;
    integer_chars([&](char ch) {
      out += ch;
      if (ch == ' ' || !group) return;
      ++c;
      if (c < digits_written && (digits_written - c) % 3 == 0) out += locale.group_separator;
    });
  };

  // The fraction string: placeholders after the point take the fraction
  // digits; trailing "#" positions showing 0 (or nothing) are dropped.
  char frac_buf[24];
  if (f > 0) {
    const auto r2 = std::to_chars(frac_buf, frac_buf + sizeof frac_buf, d);
    const auto len = static_cast<std::size_t>(r2.ptr - frac_buf);
    std::memmove(frac_buf + (f - len), frac_buf, len);
    std::fill(frac_buf, frac_buf + (f - len), '0');
  }
  auto frac_char = [&](std::size_t j) { return j < f ? frac_buf[j] : '0'; };
  auto write_fraction = [&] {
    if (point >= tokens.size() || tokens[point].kind != Kind::DecimalPoint) return;
    std::size_t keep = 0;
    std::size_t pos = 0;
    for (std::size_t t = point + 1; t < tokens.size() && pos < kMaxField; ++t) {
      const Kind kind = tokens[t].kind;
      if (kind == Kind::Exponent) break;
      if (!detail::is_placeholder(kind)) continue;
      if (kind != Kind::DigitHash || (pos < f_full && frac_char(pos) != '0')) keep = pos + 1;
      ++pos;
    }
    pos = 0;
    for (std::size_t t = point + 1; t < tokens.size() && pos < keep; ++t) {
      const Kind kind = tokens[t].kind;
      if (kind == Kind::Exponent) break;
      if (!detail::is_placeholder(kind)) continue;
      if (pos < f_full) {
        out += frac_char(pos);
      } else if (kind == Kind::DigitZero) {
        out += '0';
      } else if (kind == Kind::DigitSpace) {
        out += ' ';
      }
      ++pos;
    }
  };

  if (v < 0 && r != 0 && section_count == 1) out += '-';
  bool integer_written = false;
  bool point_seen = false;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Kind::DigitZero:
      case Kind::DigitHash:
      case Kind::DigitSpace:
        if (!point_seen && !integer_written) {
          write_integer();
          integer_written = true;
        }
        break;
      case Kind::DecimalPoint:
        if (!integer_written) {
          write_integer();
          integer_written = true;
        }
        out += locale.decimal_separator;
        // The fraction string is written once, at the first point.
        if (!point_seen) write_fraction();
        point_seen = true;
        break;
      case Kind::Percent: out += '%'; break;
      case Kind::Literal: detail::append_literal(out, t); break;
      case Kind::Skip: out += ' '; break;
      case Kind::TextPlaceholder: append_general(out, v); break;
      default: break;
    }
  }
}

void render_section(std::string& out, const detail::ParsedCode& code, const Section& s, const LocaleInfo& locale,
                    double v) {
  const std::span<const Token> tokens = code.tokens_of(s);
  if (s.facts.is_text) {
    render_text_section(out, tokens, v);
  } else if (s.facts.has_datetime) {
    detail::render_datetime(out, tokens, locale, v);
  } else if (s.has_general) {
    append_general(out, v);
  } else if (s.facts.has_digits || s.facts.has_exponent) {
    if (s.has_fraction_bar) {
      detail::render_fraction(out, tokens, v, code.sections.size());
    } else if (!s.facts.has_exponent) {
      render_decimal(out, tokens, s, locale, v, code.sections.size());
    } else {
      render_scientific(out, tokens, s, locale, v, scaled_magnitude(s, v));
    }
  } else {
    render_literal_only(out, tokens);
  }
}

}  // namespace

std::string_view format_color_hex(const FormatColor& color) noexcept {
  using K = FormatColor::Kind;
  // Palette indexes 8 to 63 of the default indexed palette.
  static constexpr std::array<std::string_view, 56> kIndexed = {
      "#000000", "#FFFFFF", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF",
      "#800000", "#008000", "#000080", "#808000", "#800080", "#008080", "#C0C0C0", "#808080",
      "#9999FF", "#993366", "#FFFFCC", "#CCFFFF", "#660066", "#FF8080", "#0066CC", "#CCCCFF",
      "#000080", "#FF00FF", "#FFFF00", "#00FFFF", "#800080", "#800000", "#008080", "#0000FF",
      "#00CCFF", "#CCFFFF", "#CCFFCC", "#FFFF99", "#99CCFF", "#FF99CC", "#CC99FF", "#FFCC99",
      "#3366FF", "#33CCCC", "#99CC00", "#FFCC00", "#FF9900", "#FF6600", "#666699", "#969696",
      "#003366", "#339966", "#003300", "#333300", "#993300", "#993366", "#333399", "#333333"};
  switch (color.kind) {
    case K::Black: return "#000000";
    case K::Blue: return "#0000FF";
    case K::Cyan: return "#00FFFF";
    case K::Green: return "#008000";
    case K::Magenta: return "#FF00FF";
    case K::Red: return "#FF0000";
    case K::White: return "#FFFFFF";
    case K::Yellow: return "#FFFF00";
    case K::Indexed: return color.index >= 1 && color.index <= 56 ? kIndexed[color.index - 1] : kIndexed[0];
  }
  return kIndexed[0];
}

std::optional<FormatColor> color_from_text(std::string_view text) {
  using K = FormatColor::Kind;
  static constexpr std::pair<std::string_view, K> kNamed[] = {
      {"BLACK", K::Black}, {"BLUE", K::Blue}, {"CYAN", K::Cyan},     {"GREEN", K::Green},
      {"MAGENTA", K::Magenta}, {"RED", K::Red}, {"WHITE", K::White}, {"YELLOW", K::Yellow},
  };
  for (const auto& [name, kind] : kNamed) {
    if (types::eq_ignore_ascii_case(text, name)) return FormatColor{kind, 0};
  }
  if (text.size() < 5 || !types::eq_ignore_ascii_case(text.substr(0, 5), "COLOR")) return std::nullopt;
  std::string_view rest = text.substr(5);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  std::uint8_t n = 0;
  const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (rest.empty() || ec != std::errc() || ptr != rest.data() + rest.size() || n < 1 || n > 56) return std::nullopt;
  return FormatColor{K::Indexed, n};
}

std::string render_general(double value) {
  std::string out;
  append_general(out, value);
  return out;
}

FormattedValue render_number(std::string_view code, const LocaleInfo& locale, double value) {
  FormattedValue result;
  if (code.empty() || types::eq_ignore_ascii_case(code, "general")) {
    append_general(result.text, value);
    return result;
  }
  detail::ParsedCode parsed;
  detail::parse_code(code, parsed);
  const Section& s = parsed.sections[choose_section(parsed, value)];
  if (s.has_color) result.color = color_from_text(s.color);
  if (!std::isfinite(value)) {
    result.text = kNumError;
    return result;
  }
  render_section(result.text, parsed, s, locale, value);
  return result;
}

std::string format_number_en_us(std::string_view code, double value) {
  return render_number(code, locale_or_en_us("en-US"), value).text;
}

}  // namespace vek::formats
