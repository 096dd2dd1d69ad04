#include "vek/parser/lexer.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "number_text.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

using types::CellErrorKind;

void skip_white_space(std::string_view text, std::size_t& pos) noexcept {
  while (pos < text.size()) {
    char c = text[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos;
  }
}

std::optional<std::string_view> scan_name(std::string_view text, std::size_t& pos) noexcept {
  std::size_t i = pos;
  if (i >= text.size()) return std::nullopt;
  char c = text[i];
  if (!is_ascii_letter(c) && c != '_' && c != '\\') return std::nullopt;
  ++i;
  while (i < text.size()) {
    c = text[i];
    if (!is_ascii_alnum(c) && c != '.' && c != '_') break;
    ++i;
  }
  std::string_view name = text.substr(pos, i - pos);
  pos = i;
  return name;
}

std::optional<QuotedSpan> scan_quoted_span(std::string_view text, std::size_t& pos,
                                           char delimiter) noexcept {
  if (pos >= text.size() || text[pos] != delimiter) return std::nullopt;
  std::size_t i = pos + 1;
  bool doubled = false;
  for (;;) {
    std::size_t found = text.find(delimiter, i);
    if (found == std::string_view::npos) return std::nullopt;
    if (found + 1 < text.size() && text[found + 1] == delimiter) {
      doubled = true;
      i = found + 2;
      continue;
    }
    QuotedSpan span{text.substr(pos + 1, found - pos - 1), doubled};
    pos = found + 1;
    return span;
  }
}

std::string unquote_span(const QuotedSpan& span, char delimiter) {
  if (!span.has_doubled) return std::string(span.raw);
  std::string out;
  out.reserve(span.raw.size());
  for (std::size_t i = 0; i < span.raw.size(); ++i) {
    out.push_back(span.raw[i]);
    if (span.raw[i] == delimiter) ++i;  // skip the second of the pair
  }
  return out;
}

std::optional<std::string> scan_quoted_text(std::string_view text, std::size_t& pos,
                                            char delimiter) {
  auto span = scan_quoted_span(text, pos, delimiter);
  if (!span) return std::nullopt;
  return unquote_span(*span, delimiter);
}

namespace {

struct ErrorLiteral {
  std::string_view text;
  CellErrorKind kind;
};

// Tried in this order; the first that prefixes the input wins.
constexpr ErrorLiteral kErrorLiterals[] = {
    {"#GETTING_DATA", CellErrorKind::GettingData},
    {"#VALUE!", CellErrorKind::Value},
    {"#SPILL!", CellErrorKind::Spill},
    {"#NULL!", CellErrorKind::Null},
    {"#NAME?", CellErrorKind::Name},
    {"#CALC!", CellErrorKind::Calc},
    {"#DIV/0!", CellErrorKind::Div0},
    {"#REF!", CellErrorKind::Ref},
    {"#NUM!", CellErrorKind::Num},
    {"#N/A", CellErrorKind::Na},
};

}  // namespace

std::optional<CellErrorKind> scan_error_literal(std::string_view text,
                                                std::size_t& pos) noexcept {
  std::string_view rest = text.substr(std::min(pos, text.size()));
  if (rest.empty() || rest[0] != '#') return std::nullopt;
  for (const auto& lit : kErrorLiterals) {
    if (types::starts_with_ignore_ascii_case(rest, lit.text)) {
      pos += lit.text.size();
      return lit.kind;
    }
  }
  return std::nullopt;
}

std::optional<bool> scan_boolean(std::string_view text, std::size_t& pos) noexcept {
  std::size_t i = pos;
  while (i < text.size() && is_ascii_letter(text[i])) ++i;
  if (i < text.size()) {
    char c = text[i];
    if (c == '(' || is_ascii_digit(c) || c == '_' || is_ascii_letter(c)) return std::nullopt;
  }
  std::string_view run = text.substr(pos, i - pos);
  std::optional<bool> value;
  if (types::eq_ignore_ascii_case(run, "TRUE")) {
    value = true;
  } else if (types::eq_ignore_ascii_case(run, "FALSE")) {
    value = false;
  } else {
    return std::nullopt;
  }
  pos = i;
  return value;
}

namespace detail {

double out_of_range_value(std::string_view t) noexcept {
  std::int64_t magnitude = 0;  // decimal exponent of the first significant digit
  bool seen_point = false;
  bool found = false;
  std::int64_t int_digits = 0;
  std::int64_t leading_frac_zeros = 0;
  std::size_t i = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (!is_ascii_digit(c)) break;
    if (!found && c != '0') found = true;
    if (!seen_point) {
      if (found) ++int_digits;
    } else if (!found) {
      ++leading_frac_zeros;
    }
  }
  magnitude = int_digits > 0 ? int_digits - 1 : -(leading_frac_zeros + 1);
  std::int64_t exponent = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    for (; i < t.size() && is_ascii_digit(t[i]); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (t[i] - '0');
    }
  }
  magnitude += negative ? -exponent : exponent;
  return magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace detail

using detail::out_of_range_value;

std::optional<double> scan_number(std::string_view text, std::size_t& pos) noexcept {
  std::size_t i = pos;
  const std::size_t n = text.size();
  auto digits_at = [&](std::size_t k) { return k < n && is_ascii_digit(text[k]); };
  bool integral = true;
  if (digits_at(i)) {
    while (digits_at(i)) ++i;
    if (i < n && text[i] == '.' && digits_at(i + 1)) {
      integral = false;
      i += 1;
      while (digits_at(i)) ++i;
    }
  } else if (i < n && text[i] == '.' && digits_at(i + 1)) {
    integral = false;
    i += 1;
    while (digits_at(i)) ++i;
  } else {
    return std::nullopt;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
    if (digits_at(k)) {
      while (digits_at(k)) ++k;
      i = k;
      integral = false;
    }
  }
  std::string_view lit = text.substr(pos, i - pos);
  if (integral) {
    std::uint64_t acc = 0;
    bool overflow = false;
    for (char c : lit) {
      std::uint64_t d = static_cast<std::uint64_t>(c - '0');
      if (acc > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
        overflow = true;
        break;
      }
      acc = acc * 10 + d;
    }
    if (!overflow) {
      pos = i;
      return static_cast<double>(acc);
    }
  }
  double value = 0;
  auto res = std::from_chars(lit.data(), lit.data() + lit.size(), value);
  if (res.ec == std::errc::result_out_of_range) value = out_of_range_value(lit);
  pos = i;
  return value;
}

std::optional<char> scan_sign(std::string_view text, std::size_t& pos) noexcept {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++];
  return std::nullopt;
}

std::optional<std::string_view> scan_bracketed_parameter(std::string_view text,
                                                         std::size_t& pos) noexcept {
  std::size_t i = pos;
  if (i >= text.size() || text[i] != '[') return std::nullopt;
  ++i;
  auto name = scan_name(text, i);
  if (!name || i >= text.size() || text[i] != ']') return std::nullopt;
  pos = i + 1;
  return name;
}

}  // namespace vek::parser
