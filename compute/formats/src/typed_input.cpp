#include "vek/formats/typed_input.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "text_fields.hpp"
#include "vek/formats/date_parse.hpp"
#include "vek/formats/locale.hpp"
#include "vek/types/cell_error_kind.hpp"
#include "vek/types/text.hpp"

namespace vek::formats {
namespace {

using detail::signed_field;
using detail::split_fields;

using types::CellValue;

// The currency signs the formatted-number rule removes and reports.
constexpr std::array<std::string_view, 7> kCurrencySigns = {"$", "\u00a2", "\u00a3", "\u00a5",
                                                            "\u20ac", "\u20b9", "\u20bd"};

// The date serial of 1904-01-01 counted in the 1900 system, less one.
constexpr double kDate1904Offset = 1462;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = types::ascii_lower(c);
  return out;
}

// A floating-point literal: optional sign, digits with an optional fraction,
// optional exponent; the whole text.
std::optional<double> parse_float(std::string_view s) {
  std::string_view body = s;
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  std::string_view digits = body;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty() || !(is_digit(digits.front()) || digits.front() == '.')) return std::nullopt;
  double out = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), out, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Overflow to infinity or underflow to zero: read it again in the C way.
    std::string copy(body);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return out;
  }
  if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
  return out;
}

ParsedInput as_text(std::string_view input, std::optional<PreservedParseCategory> preserved = std::nullopt) {
  return ParsedInput{CellValue::from_text(input), preserved};
}

ParsedInput as_number(double v) { return ParsedInput{CellValue::number(v), std::nullopt}; }

std::optional<ParsedInput> formatted_number(std::string_view input, std::string_view t, const ValueParseOptions& o,
                                            const LocaleInfo& locale) {
  auto starts_with_currency = [&](std::string_view s) {
    for (std::string_view c : kCurrencySigns) {
      if (s.starts_with(c)) return true;
    }
    return false;
  };
  const char first = t.front();
  if (!(is_digit(first) || first == '$' || first == '(' || first == '-' || starts_with_currency(t))) return std::nullopt;

  std::string_view body = t;
  bool negative = false;
  if (body.size() >= 2 && body.front() == '(' && body.back() == ')') {
    body = types::trim_white_space(body.substr(1, body.size() - 2));
    negative = true;
  }
  std::string rest;
  rest.reserve(body.size());
  for (std::size_t i = 0; i < body.size();) {
    bool removed = false;
    for (std::string_view c : kCurrencySigns) {
      if (body.substr(i).starts_with(c)) {
        i += c.size();
        removed = true;
        break;
      }
    }
    if (!removed) rest.push_back(body[i++]);
  }
  std::string_view r = types::trim_white_space(rest);
  bool any_digit = false;
  for (char c : r) any_digit = any_digit || is_digit(c);
  if (!any_digit) return std::nullopt;
  if (!r.empty() && r.front() == '-') {
    negative = !negative;
    r = types::trim_white_space(r.substr(1));
  }
  bool percent = false;
  if (!r.empty() && r.back() == '%') {
    percent = true;
    r = types::trim_white_space(r.substr(0, r.size() - 1));
  }

  std::string num(r);
  const std::size_t last_dot = num.rfind('.');
  const std::size_t last_comma = num.rfind(',');
  auto remove_all = [](std::string& s, char c) { std::erase(s, c); };
  auto replace_all = [](std::string& s, char from, char to) {
    for (char& c : s) {
      if (c == from) c = to;
    }
  };
  if (last_dot != std::string::npos && last_comma != std::string::npos) {
    if (last_dot > last_comma) {
      remove_all(num, ',');
    } else {
      remove_all(num, '.');
      replace_all(num, ',', '.');
    }
  } else if (last_comma != std::string::npos) {
    const std::size_t tail = num.size() - last_comma - 1;
    bool tail_digits = tail > 0;
    for (std::size_t i = last_comma + 1; i < num.size(); ++i) tail_digits = tail_digits && is_digit(num[i]);
    if (tail_digits && tail == 3) {
      remove_all(num, ',');
    } else if (tail_digits && (tail == 1 || tail == 2)) {
      replace_all(num, ',', '.');
    } else {
      remove_all(num, ',');
    }
  }
  auto parsed = parse_float(num);
  if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
  double value = *parsed;
  if (negative) value = -value;
  if (percent) value /= 100;

  const auto& p = o.policy;
  if (t.back() == '%' && !p.convert_percent_suffix) return as_text(input, PreservedParseCategory::PercentSuffix);
  bool currency = false;
  for (std::string_view c : kCurrencySigns) currency = currency || t.find(c) != std::string_view::npos;
  if (!locale.currency_symbol.empty()) currency = currency || t.find(locale.currency_symbol) != std::string_view::npos;
  if (currency && !p.convert_currency_symbol) return as_text(input, PreservedParseCategory::CurrencySymbol);
  if (looks_formatted(t) && !p.convert_formatted_numbers) return as_text(input, PreservedParseCategory::FormattedNumber);
  return as_number(value);
}

}  // namespace

bool is_plain_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  for (char c : whole) {
    if (!is_digit(c)) return false;
  }
  if (dot == std::string_view::npos) return !whole.empty();
  const std::string_view frac = text.substr(dot + 1);
  if (frac.empty()) return false;
  for (char c : frac) {
    if (!is_digit(c)) return false;
  }
  return true;
}

bool looks_formatted(std::string_view text) {
  if (text.find(',') != std::string_view::npos) return true;
  return !text.empty() && text.front() == '(' && text.back() == ')';
}

std::optional<double> parse_time_text(std::string_view text, std::string_view locale_code) {
  const LocaleInfo& locale = locale_or_en_us(locale_code);
  const std::string_view t = types::trim_white_space(text);
  const std::string lower = ascii_lower(t);
  const std::string am = ascii_lower(locale.am_designator);
  const std::string pm = ascii_lower(locale.pm_designator);
  enum class Half { None, Morning, Afternoon } half = Half::None;
  std::size_t cut = 0;
  auto ends = [&](const std::string& d) { return !d.empty() && std::string_view(lower).ends_with(d); };
  if (ends(am)) {
    half = Half::Morning;
    cut = am.size();
  } else if (ends(pm)) {
    half = Half::Afternoon;
    cut = pm.size();
  } else if (ends("am")) {
    half = Half::Morning;
    cut = 2;
  } else if (ends("pm")) {
    half = Half::Afternoon;
    cut = 2;
  }
  const std::string_view body = types::trim_white_space(t.substr(0, t.size() - cut));
  const auto pieces = split_fields(body, ':');
  if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
  auto non_negative = [](std::string_view s) -> std::optional<std::int64_t> {
    if (!s.empty() && s.front() == '-') return std::nullopt;
    return signed_field<std::int32_t>(s);
  };
  auto h = non_negative(pieces[0]);
  auto m = non_negative(pieces[1]);
  std::optional<std::int64_t> s = std::int64_t{0};
  if (pieces.size() == 3) s = non_negative(pieces[2]);
  if (!h || !m || !s || *m > 59 || *s > 59) return std::nullopt;
  std::int64_t hour = *h;
  if (half != Half::None) {
    if (hour < 1 || hour > 12) return std::nullopt;
    if (half == Half::Afternoon && hour < 12) hour += 12;
    if (half == Half::Morning && hour == 12) hour = 0;
  } else if (hour > 23) {
    return std::nullopt;
  }
  return static_cast<double>(hour * 3600 + *m * 60 + *s) / 86400.0;
}

ParsedInput parse_typed_input(std::string_view input, const ValueParseOptions& o) {
  const std::string_view t = types::trim_white_space(input);
  if (t.empty()) return ParsedInput{CellValue::null(), std::nullopt};
  if (auto kind = types::error_kind_from_literal(t)) return ParsedInput{CellValue::error(*kind), std::nullopt};
  if (types::eq_ignore_ascii_case(t, "true")) return ParsedInput{CellValue::boolean(true), std::nullopt};
  if (types::eq_ignore_ascii_case(t, "false")) return ParsedInput{CellValue::boolean(false), std::nullopt};

  const auto category = o.category;
  auto is = [&](std::initializer_list<FormatCategory> set) {
    if (!category) return true;
    for (FormatCategory c : set) {
      if (*category == c) return true;
    }
    return false;
  };
  const LocaleInfo& locale = locale_or_en_us(o.locale);

  if (is({FormatCategory::General, FormatCategory::Date, FormatCategory::Time, FormatCategory::Custom})) {
    if (const auto serial = parse_typed_date(t, locale)) {
      if (!o.policy.convert_date_like_text) return as_text(input, PreservedParseCategory::DateLikeText);
      return as_number(o.date1904 ? *serial - kDate1904Offset : *serial);
    }
  }
  if (is({FormatCategory::General, FormatCategory::Time, FormatCategory::Custom})) {
    if (auto fraction = parse_time_text(t, o.locale)) {
      if (!o.policy.convert_time_like_text) return as_text(input, PreservedParseCategory::TimeLikeText);
      return as_number(*fraction);
    }
  }
  if (category == FormatCategory::Fraction) {
    if (const std::size_t slash = t.find('/'); slash != std::string_view::npos) {
      auto num = signed_field<std::int64_t>(types::trim_white_space(t.substr(0, slash)));
      auto den = signed_field<std::int64_t>(types::trim_white_space(t.substr(slash + 1)));
      if (num && den && *den != 0) {
        const double q = static_cast<double>(*num) / static_cast<double>(*den);
        if (std::isfinite(q)) {
          if (!o.policy.convert_fraction_like_text) return as_text(input, PreservedParseCategory::FractionLikeText);
          return as_number(q);
        }
      }
    }
  }

  // Scientific notation.
  {
    const std::string lower = ascii_lower(t);
    const std::size_t e = lower.find('e');
    if (e != std::string::npos && e != 0 && e + 1 != lower.size() && is_plain_decimal(lower.substr(0, e))) {
      std::string_view exp = std::string_view(lower).substr(e + 1);
      if (exp.front() == '+' || exp.front() == '-') exp.remove_prefix(1);
      bool digits = true;
      for (char c : exp) digits = digits && is_digit(c);
      if (digits) {
        if (auto v = parse_float(t); v && std::isfinite(*v)) {
          if (!o.policy.convert_scientific_notation)
            return as_text(input, PreservedParseCategory::ScientificNotation);
          return as_number(*v);
        }
      }
    }
  }

  // Digit runs: long ones and those with leading zeros.
  {
    std::string_view digits = t;
    if (digits.front() == '-') digits.remove_prefix(1);
    bool all_digits = !digits.empty();
    bool all_zero = true;
    for (char c : digits) {
      all_digits = all_digits && is_digit(c);
      all_zero = all_zero && c == '0';
    }
    if (all_digits && digits.size() >= 16 && !o.policy.convert_long_digit_numbers)
      return as_text(input, PreservedParseCategory::LongDigitNumber);
    if (all_digits && digits.size() >= 2 && digits.front() == '0' && !all_zero &&
        !o.policy.convert_leading_zero_numbers)
      return as_text(input, PreservedParseCategory::LeadingZeroNumber);
  }

  if (is_plain_decimal(t)) {
    if (auto v = parse_float(t); v && std::isfinite(*v)) {
      return as_number(category == FormatCategory::Percentage ? *v / 100 : *v);
    }
  }
  if (auto formatted = formatted_number(input, t, o, locale)) return *formatted;
  return as_text(input);
}

}  // namespace vek::formats
