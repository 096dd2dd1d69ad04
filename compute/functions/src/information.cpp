// The information functions: the IS functions, ISBETWEEN, TYPE, N, NA,
// ERROR.TYPE, CELL, INFO, SHEET and SHEETS; and the validators ISDATE,
// ISEMAIL and ISURL. They see argument values only: what needs the place of
// a reference (CELL's "row", "col" and "address", SHEETS without argument)
// the evaluator answers before a call reaches these bodies.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "family_bodies.hpp"
#include "vek/formats/date_parse.hpp"
#include "vek/formats/locale.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/parser/lexer.hpp"
#include "vek/types/date_text.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellArray;
using types::CellErrorKind;
using types::CellValue;

CellValue reduced(const CellValue& error) { return CellValue::error(error.error_kind()); }

// An array gives an array of the answers for its elements (one level deep),
// any other value one boolean.
template <class Pred>
CellValue map_elements(const CellValue& v, Pred pred) {
  if (!v.is_array()) return CellValue::boolean(pred(v));
  const CellArray& array = v.as_array();
  std::vector<CellValue> out;
  out.reserve(array.size());
  for (const CellValue& e : array.data()) out.push_back(CellValue::boolean(pred(e)));
  return CellValue::new_array(std::move(out), array.cols());
}

template <bool (*Pred)(const CellValue&)>
CellValue predicate_body(std::span<const CellValue> args) {
  return map_elements(args[0], Pred);
}

bool is_blank(const CellValue& v) { return v.is_null(); }
bool is_error(const CellValue& v) { return v.is_error(); }
bool is_number(const CellValue& v) { return v.is_number(); }
bool is_text(const CellValue& v) { return v.is_text(); }
bool is_logical(const CellValue& v) { return v.is_boolean(); }
bool is_nontext(const CellValue& v) { return !v.is_text(); }
bool is_na(const CellValue& v) { return v.is_error() && v.error_kind() == CellErrorKind::Na; }
bool is_err(const CellValue& v) { return v.is_error() && v.error_kind() != CellErrorKind::Na; }

CellValue isref_body(std::span<const CellValue> args) { return CellValue::boolean(!args[0].is_error()); }

CellValue parity(std::span<const CellValue> args, bool odd) {
  const CellValue& v = args[0];
  if (v.is_boolean())
    return CellValue::error(CellErrorKind::Value,
                            odd ? "ISODD: boolean argument is not allowed" : "ISEVEN: boolean argument is not allowed");
  if (v.is_error()) return reduced(v);
  auto x = types::coerce_to_number(v);
  if (!x)
    return CellValue::error(CellErrorKind::Value,
                            odd ? "ISODD: could not convert to number" : "ISEVEN: could not convert to number");
  const bool is_odd_number = types::trunc_to_i64(*x) % 2 != 0;
  return CellValue::boolean(is_odd_number == odd);
}

CellValue isodd_body(std::span<const CellValue> args) { return parity(args, true); }
CellValue iseven_body(std::span<const CellValue> args) { return parity(args, false); }

CellValue isbetween_body(std::span<const CellValue> args) {
  static constexpr std::string_view kNotANumber = "ISBETWEEN: could not convert argument to number";
  static constexpr std::string_view kBadFlag = "ISBETWEEN: inclusivity flag is invalid";
  double x[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = types::coerce_to_number(args[i]);
    if (!n) return CellValue::error(n.error(), kNotANumber);
    x[i] = *n;
  }
  bool flags[2] = {true, true};
  for (std::size_t i = 3; i < args.size(); ++i) {
    auto b = coerce_to_bool(args[i]);
    if (!b) return CellValue::error(b.error(), kBadFlag);
    flags[i - 3] = *b;
  }
  const bool above = flags[0] ? x[0] >= x[1] : x[0] > x[1];
  const bool below = flags[1] ? x[0] <= x[2] : x[0] < x[2];
  return CellValue::boolean(above && below);
}

CellValue error_type_body(std::span<const CellValue> args) {
  const CellValue& v = args[0];
  if (!v.is_error()) return CellValue::error(CellErrorKind::Na, "ERROR.TYPE: argument is not an error value");
  switch (v.error_kind()) {
    case CellErrorKind::Null: return CellValue::number(1);
    case CellErrorKind::Div0: return CellValue::number(2);
    case CellErrorKind::Value: return CellValue::number(3);
    case CellErrorKind::Ref: return CellValue::number(4);
    case CellErrorKind::Name: return CellValue::number(5);
    case CellErrorKind::Num: return CellValue::number(6);
    case CellErrorKind::Na: return CellValue::number(7);
    case CellErrorKind::GettingData: return CellValue::number(8);
    case CellErrorKind::Spill:
    case CellErrorKind::Calc:
    case CellErrorKind::Circ:
      break;
  }
  return CellValue::error(CellErrorKind::Na, "ERROR.TYPE: unrecognized error variant");
}

CellValue type_body(std::span<const CellValue> args) {
  switch (args[0].kind()) {
    case CellValue::Kind::Number:
    case CellValue::Kind::Null:
      return CellValue::number(1);
    case CellValue::Kind::Text:
      return CellValue::number(2);
    case CellValue::Kind::Boolean:
    case CellValue::Kind::Control:
      return CellValue::number(4);
    case CellValue::Kind::Error:
      return CellValue::number(16);
    case CellValue::Kind::Image:
    case CellValue::Kind::Array:
      break;
  }
  return CellValue::number(64);
}

CellValue n_body(std::span<const CellValue> args) {
  const CellValue& v = args[0];
  if (v.is_number()) return v;
  if (v.is_boolean()) return CellValue::number(v.as_boolean() ? 1 : 0);
  if (v.is_error()) return reduced(v);
  return CellValue::number(0);
}

CellValue na_body(std::span<const CellValue>) { return CellValue::error(CellErrorKind::Na); }

// SHEET and SHEETS: what the values alone tell.
CellValue sheet_body(std::span<const CellValue> args) {
  if (!args.empty() && args[0].is_error()) return reduced(args[0]);
  return CellValue::number(1);
}

CellValue unsupported_info_type(std::string_view prefix, std::string_view lowered) {
  std::string message(prefix);
  message += " \"";
  message += lowered;
  message += '"';
  return CellValue::error(CellErrorKind::Na, message);
}

CellValue cell_body(std::span<const CellValue> args) {
  const CellValue& type = args[0];
  if (type.is_error()) return reduced(type);
  if (!type.is_text()) return CellValue::error(CellErrorKind::Value, "CELL: first argument must be a text info_type");
  const std::string lowered = types::unicode_lowercase(type.text());
  const CellValue reference = args.size() > 1 ? args[1] : CellValue();
  if (lowered == "type") {
    if (reference.is_text()) return CellValue::from_text("l");
    return CellValue::from_text(reference.is_null() ? "b" : "v");
  }
  if (lowered == "contents") return reference;
  return unsupported_info_type("CELL: unsupported info_type", lowered);
}

CellValue info_body(std::span<const CellValue> args) {
  const CellValue& v = args[0];
  if (v.is_error()) return reduced(v);
  auto text = types::coerce_to_text(v);
  if (!text) return CellValue::error(text.error(), "INFO: could not convert argument to text");
  const std::string lowered = types::unicode_lowercase(*text);
  struct Answer {
    std::string_view type;
    std::string_view text;  // empty: the number 1
  };
  static constexpr Answer kAnswers[] = {
      {"origin", "$A$1"},   {"recalc", "Automatic"}, {"system", "pcdos"},        {"numfile", ""},
      {"release", "16.0"},  {"directory", "/"},      {"osversion", "Lumarion"},
  };
  for (const Answer& a : kAnswers) {
    if (a.type != lowered) continue;
    if (a.text.empty()) return CellValue::number(1);
    return CellValue::from_text(a.text);
  }
  return unsupported_info_type("INFO: unsupported info_type", lowered);
}

// ---------------------------------------------------------------------------
// ISDATE, ISEMAIL, ISURL

// The serial of 31 December 9999.
constexpr double kLastDateSerial = 2958465;
constexpr std::int32_t kIsDateReferenceYear = 2000;

bool is_date_serial(double x) { return std::isfinite(x) && x >= 1 && std::floor(x) <= kLastDateSerial; }

bool is_date(const CellValue& v) {
  if (v.is_number()) return is_date_serial(v.as_number());
  if (!v.is_text()) return false;
  const std::string_view t = types::trim_white_space(v.text());
  if (t.empty()) return false;
  static const formats::LocaleInfo& en_us = *new formats::LocaleInfo(formats::LocaleInfo::en_us());
  if (auto d = formats::parse_date_text(t, en_us, kIsDateReferenceYear)) return is_date_serial(d->serial);
  if (auto d = types::parse_date_time(t)) return is_date_serial(*d);
  return false;
}

using parser::is_ascii_digit;
using parser::is_ascii_letter;

bool has_control_or_blank(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 32 || b == 127) return true;
  }
  return false;
}

bool valid_domain(std::string_view d) {
  if (d.empty() || d.front() == '.' || d.back() == '.' || d.find("..") != std::string_view::npos) return false;
  if (has_control_or_blank(d)) return false;
  std::size_t labels = 0;
  std::string_view last;
  for (std::size_t start = 0; start <= d.size();) {
    std::size_t end = d.find('.', start);
    if (end == std::string_view::npos) end = d.size();
    const std::string_view label = d.substr(start, end - start);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-') return false;
    ++labels;
    last = label;
    start = end + 1;
  }
  if (labels < 2 || last.size() < 2 || last.size() > 24) return false;
  for (char c : last)
    if (!is_ascii_letter(c)) return false;
  return true;
}

bool valid_host(std::string_view h) {
  if (h.starts_with('[') || h.ends_with(']')) return false;
  const std::size_t colon = h.rfind(':');
  if (colon == std::string_view::npos) return valid_domain(h);
  const std::string_view name = h.substr(0, colon);
  const std::string_view port = h.substr(colon + 1);
  if (name.empty() || port.empty()) return false;
  std::uint32_t value = 0;
  for (char c : port) {
    if (!is_ascii_digit(c)) return false;
    value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), 1000000);
  }
  return value >= 1 && value <= 65535 && valid_domain(name);
}

bool valid_email(std::string_view s) {
  if (s != types::trim_white_space(s) || has_control_or_blank(s)) return false;
  const std::size_t at = s.find('@');
  if (at == std::string_view::npos || s.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = s.substr(0, at);
  if (local.empty() || local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
    return false;
  static constexpr std::string_view kLocalPunctuation = "!#$%&'*+-./=?^_`{|}~";
  for (char c : local)
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && kLocalPunctuation.find(c) == std::string_view::npos)
      return false;
  return valid_domain(s.substr(at + 1));
}

std::string_view up_to_first_of(std::string_view s, std::string_view stops) {
  return s.substr(0, std::min(s.find_first_of(stops), s.size()));
}

bool valid_url(std::string_view s) {
  if (s.empty() || s != types::trim_white_space(s) || has_control_or_blank(s)) return false;
  const std::size_t colon = s.find(':');
  const std::string_view before = colon == std::string_view::npos ? std::string_view() : s.substr(0, colon);
  const bool has_scheme = !before.empty() && std::all_of(before.begin(), before.end(), is_ascii_letter);
  if (!has_scheme) return valid_host(up_to_first_of(s, "/?#"));
  std::string scheme(before);
  for (char& c : scheme) c = types::ascii_lower(c);
  static constexpr std::string_view kSchemes[] = {"http", "https", "ftp", "mailto", "news", "telnet", "gopher", "aim"};
  if (std::find(std::begin(kSchemes), std::end(kSchemes), scheme) == std::end(kSchemes)) return false;
  const std::string_view rest = s.substr(colon + 1);
  if (scheme == "mailto") return valid_email(up_to_first_of(rest, "?#"));
  if (rest.starts_with("//")) return valid_host(up_to_first_of(rest.substr(2), "/?#"));
  if (scheme == "news" || scheme == "aim") return valid_host(up_to_first_of(rest, "/?#"));
  return false;
}

bool is_email(const CellValue& v) { return v.is_text() && valid_email(v.text()); }
bool is_url(const CellValue& v) { return v.is_text() && valid_url(v.text()); }

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("NA", na_body),
    detail::over_values("ISERROR", predicate_body<is_error>),
    detail::over_values("ISNA", predicate_body<is_na>),
    detail::over_values("ISBLANK", predicate_body<is_blank>),
    detail::over_values("ISNUMBER", predicate_body<is_number>),
    detail::over_values("ISTEXT", predicate_body<is_text>),
    detail::over_values("ISERR", predicate_body<is_err>),
    detail::over_values("ISEVEN", iseven_body),
    detail::over_values("ISODD", isodd_body),
    detail::over_values("ISLOGICAL", predicate_body<is_logical>),
    detail::over_values("ISNONTEXT", predicate_body<is_nontext>),
    detail::over_values("ISBETWEEN", isbetween_body),
    detail::over_values("ISDATE", predicate_body<is_date>),
    detail::over_values("ISEMAIL", predicate_body<is_email>),
    detail::over_values("ISURL", predicate_body<is_url>),
    detail::over_values("ISREF", isref_body),
    detail::over_values("N", n_body),
    detail::over_values("TYPE", type_body),
    detail::over_values("ERROR.TYPE", error_type_body),
    detail::over_values("CELL", cell_body),
    detail::over_values("INFO", info_body),
    detail::over_values("SHEET", sheet_body),
    detail::over_values("SHEETS", sheet_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> information_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
