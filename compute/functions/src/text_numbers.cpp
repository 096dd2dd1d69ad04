// Numbers to text and back: TEXT (through the number-format renderer in
// the en-US locale), FIXED and DOLLAR, VALUE and NUMBERVALUE, and the TO_
// functions that re-type a value.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "family_bodies.hpp"
#include "vek/formats/format_detection.hpp"
#include "vek/formats/render_number.hpp"
#include "vek/formats/value_format.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/math_routines.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/date_text.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"
#include "vek/types/value_display.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

// The most decimals FIXED and DOLLAR write.
constexpr std::int32_t kMaxDecimals = 65535;

// ------------------------------------------------------------ TEXT

// A number written through a format code in the en-US locale.
CellValue render(double x, std::string_view code) { return CellValue::from_text(formats::format_number_en_us(code, x)); }

bool starts_like_number(std::string_view t) {
  const char c = t.front();
  return (c >= '0' && c <= '9') || c == '(' || c == '+' || c == '-' || c == '.';
}

CellValue text_body(std::span<const CellValue> args) {
  const CellValue& value = args[0];
  if (value.is_error()) return value;
  auto format = read_text_arg(args[1]);
  if (!format) return format.error();
  const std::string_view code = format->view();
  if (code == "@") {
    if (value.is_text()) return value;
    auto text = types::coerce_to_text(value);
    return CellValue::from_text(text ? std::string_view(*text) : std::string_view());
  }
  switch (value.kind()) {
    case CellValue::Kind::Text: {
      const std::string_view trimmed = types::trim_white_space(value.text());
      if (!trimmed.empty() && starts_like_number(trimmed)) {
        std::optional<double> x = types::parse_float_literal(trimmed);
        if (!x) x = types::parse_date_time_serial(trimmed);
        if (x) return render(*x, code);
      }
      return CellValue::from_text(formats::format_text_with_code(value.text(), code));
    }
    case CellValue::Kind::Number: {
      const double x = value.as_number();
      if (x < 0 && formats::detect_datetime_format(code)) {
        std::string message = "TEXT: negative number ";
        message += message_number(x);
        message += " cannot be formatted with date/time format code";
        return CellValue::error(CellErrorKind::Value, message);
      }
      return render(x, code);
    }
    case CellValue::Kind::Boolean:
    case CellValue::Kind::Null:
    case CellValue::Kind::Control:
      return render(*types::coerce_to_number(value), code);
    default:
      return CellValue::error(CellErrorKind::Value);
  }
}

// ------------------------------------------------------------ FIXED, DOLLAR

// x rounded half away from zero to d decimals (d < 0: to tens, hundreds
// ...), after rounding x times 10^d to 15 significant digits so that
// decimals round as written (1.005 to 1.01). x itself where the scaled or
// the rounded value is not finite. A place so far left that 10^d is zero
// leaves nothing of any number: zero with the sign of x, as the places just
// short of it give.
double round_to_decimals(double x, std::int32_t d) {
  const double s = power_of_ten(d);
  if (s == 0) return std::copysign(0.0, x);
  const double g = round_to_15_significant(x * s);
  if (!std::isfinite(g)) return x;
  const double r = (g >= 0 ? std::floor(g + 0.5) : std::ceil(g - 0.5)) / s;
  return std::isfinite(r) ? r : x;
}

// x in fixed notation with `decimals` digits after the point, from the
// exact value of the double (ties to even at the last digit).
std::string fixed_notation(double x, std::int32_t decimals) {
  std::string out(static_cast<std::size_t>(decimals) + 330, '\0');
  const auto end = std::to_chars(out.data(), out.data() + out.size(), x, std::chars_format::fixed,
                                 static_cast<int>(decimals));
  out.resize(static_cast<std::size_t>(end.ptr - out.data()));
  return out;
}

// Digits of fixed notation, "-" not included, with "," between the groups
// of three integer digits.
std::string grouped(std::string_view digits) {
  const std::size_t point = digits.find('.');
  std::string out = formats::group_integer_digits(digits.substr(0, point));
  if (point != std::string_view::npos) out.append(digits.substr(point));
  return out;
}

// The number and the decimals (2 when absent) of FIXED and DOLLAR.
struct Rounded {
  double value;
  std::int32_t decimals;
};

std::expected<Rounded, CellValue> read_rounded(std::span<const CellValue> args) {
  auto x = number_arg(args, 0);
  if (!x) return std::unexpected(x.error());
  std::int32_t d = 2;
  if (args.size() > 1) {
    auto decimals = number_arg(args, 1);
    if (!decimals) return std::unexpected(decimals.error());
    d = types::trunc_to_i32(*decimals);
  }
  return Rounded{*x, d};
}

CellValue fixed_body(std::span<const CellValue> args) {
  auto rounded = read_rounded(args);
  if (!rounded) return rounded.error();
  bool no_commas = false;
  if (args.size() > 2) {
    if (args[2].is_error()) return args[2];
    auto flag = coerce_to_bool(args[2]);
    if (!flag) return CellValue::error(flag.error());
    no_commas = *flag;
  }
  if (rounded->decimals > kMaxDecimals) return CellValue::error(CellErrorKind::Value);
  const double r = round_to_decimals(rounded->value, rounded->decimals);
  std::string digits = fixed_notation(r, std::max(rounded->decimals, 0));
  if (no_commas) return CellValue::from_text(digits);
  const bool minus = digits.starts_with('-');
  std::string out = minus ? "-" : "";
  out += grouped(std::string_view(digits).substr(minus ? 1 : 0));
  return CellValue::from_text(out);
}

CellValue dollar_body(std::span<const CellValue> args) {
  auto rounded = read_rounded(args);
  if (!rounded) return rounded.error();
  if (rounded->decimals > kMaxDecimals) return CellValue::error(CellErrorKind::Value);
  const double r = round_to_decimals(rounded->value, rounded->decimals);
  std::string out = "$" + grouped(fixed_notation(std::fabs(r), std::max(rounded->decimals, 0)));
  if (r < 0) out = "(" + out + ")";
  return CellValue::from_text(out);
}

// ------------------------------------------------------------ VALUE, NUMBERVALUE

// A number read by the value parser (the words inf, infinity and nan too,
// literals beyond the double range as infinity), checked for finiteness and
// with negative zero made zero.
CellValue finite_number(double x) {
  if (!std::isfinite(x)) return CellValue::error(CellErrorKind::Num);
  return CellValue::number(x == 0 ? 0.0 : x);
}

CellValue cannot_convert(std::string_view name, std::string_view text) {
  std::string message(name);
  message += ": cannot convert '";
  message += text;
  message += "' to a number";
  return CellValue::error(CellErrorKind::Value, message);
}

// The text without any of the given characters.
std::string without_chars(std::string_view text, std::u32string_view removed) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t from = i;
    const char32_t c = types::next_char(text, i);
    if (removed.find(c) == std::u32string_view::npos) out.append(text.substr(from, i - from));
  }
  return out;
}

// Every occurrence of `from` (not empty) replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, at + from.size())) {
    out.append(text.substr(copied, at - copied));
    out.append(to);
    copied = at + from.size();
  }
  out.append(text.substr(copied));
  return out;
}

CellValue value_body(std::span<const CellValue> args) {
  const CellValue& v = args[0];
  switch (v.kind()) {
    case CellValue::Kind::Error:
    case CellValue::Kind::Number:
      return v;
    case CellValue::Kind::Boolean:
      return CellValue::number(v.as_boolean() ? 1 : 0);
    case CellValue::Kind::Text:
      break;
    default:
      return CellValue::error(CellErrorKind::Value, "VALUE: argument must be text");
  }
  const std::string_view trimmed = types::trim_white_space(v.text());
  if (trimmed.empty()) return CellValue::error(CellErrorKind::Value, "VALUE: cannot convert empty string to a number");
  std::string_view inside = trimmed;
  const bool negate = trimmed.size() >= 2 && trimmed.front() == '(' && trimmed.back() == ')';
  if (negate) inside = trimmed.substr(1, trimmed.size() - 2);
  const bool percent = inside.find('%') != std::string_view::npos;
  const std::string bare = without_chars(inside, U"$,%\u00A3\u00A5\u20AC");
  if (auto x = types::parse_float_literal(types::trim_white_space(bare))) {
    double r = *x;
    if (percent) r /= 100;
    if (negate) r = -r;
    return finite_number(r);
  }
  if (auto date = types::parse_date(trimmed)) return finite_number(*date);
  if (auto time = types::parse_time(trimmed)) return finite_number(*time);
  return cannot_convert("VALUE", trimmed);
}

CellValue numbervalue_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  std::string decimal = ".";
  std::string group = ",";
  if (args.size() > 1) {
    auto d = read_text_arg(args[1]);
    if (!d) return d.error();
    decimal = d->view();
  }
  if (args.size() > 2) {
    auto g = read_text_arg(args[2]);
    if (!g) return g.error();
    group = g->view();
  }
  const std::string_view trimmed = types::trim_white_space(text->view());
  if (trimmed.empty()) return CellValue::number(0);
  std::string_view body = trimmed;
  const bool percent = body.back() == '%';
  if (percent) body = types::trim_white_space(body.substr(0, body.size() - 1));
  std::string s(body);
  if (!group.empty()) s = replace_all(s, group, "");
  if (!decimal.empty() && decimal != ".") s = replace_all(s, decimal, ".");
  s = without_chars(s, U" $\u00A3\u00A5\u20AC");
  auto x = types::parse_float_literal(types::trim_white_space(s));
  if (!x) return cannot_convert("NUMBERVALUE", trimmed);
  return finite_number(percent ? *x / 100 : *x);
}

// ------------------------------------------------------------ TO_ functions

CellValue unchanged_body(std::span<const CellValue> args) { return args[0]; }

CellValue to_text_body(std::span<const CellValue> args) {
  if (!args[0].is_number()) return args[0];
  return CellValue::from_text(types::format_number_general(args[0].as_number()));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("TEXT", text_body),
    detail::over_values("FIXED", fixed_body),
    detail::over_values("DOLLAR", dollar_body),
    detail::over_values("VALUE", value_body),
    detail::over_values("NUMBERVALUE", numbervalue_body),
    detail::over_values("TO_DATE", unchanged_body),
    detail::over_values("TO_DOLLARS", unchanged_body),
    detail::over_values("TO_PERCENT", unchanged_body),
    detail::over_values("TO_PURE_NUMBER", unchanged_body),
    detail::over_values("TO_TEXT", to_text_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_numbers_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
