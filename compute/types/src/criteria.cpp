#include "vek/types/criteria.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"
#include "vek/types/value_display.hpp"

namespace vek::types {

namespace {

constexpr char32_t kAnyOne = 0xFFFFFFFE;
constexpr char32_t kAnyRun = 0xFFFFFFFF;
constexpr double kEqualityTolerance = 1e-10;
constexpr std::string_view kTrueText = "TRUE";
constexpr std::string_view kFalseText = "FALSE";

// A text cursor for the match: ASCII bytes with A to Z folded, or the full
// lower-case characters of any text.
struct AsciiCursor {
  std::string_view s;
  std::size_t i = 0;
  bool peek(char32_t& c) const {
    if (i >= s.size()) return false;
    const auto b = static_cast<unsigned char>(s[i]);
    c = static_cast<unsigned char>(ascii_lower(static_cast<char>(b)));
    return true;
  }
  void advance() { ++i; }
};

// Anchored match, "*" tried shortest first: on a mismatch the last "*" takes
// one more character and the match resumes after it.
template <class Cursor>
bool match_elements(const std::vector<char32_t>& pattern, Cursor text) {
  std::size_t p = 0;
  std::size_t star = pattern.size();  // none
  Cursor star_text = text;
  char32_t c = 0;
  while (text.peek(c)) {
    if (p < pattern.size() && pattern[p] == kAnyRun) {
      star = p++;
      star_text = text;
    } else if (p < pattern.size() && (pattern[p] == kAnyOne || pattern[p] == c)) {
      ++p;
      text.advance();
    } else if (star != pattern.size()) {
      p = star + 1;
      star_text.advance();
      text = star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == kAnyRun) ++p;
  return p == pattern.size();
}

// A decimal floating-point literal (sign, digits with at most one point and
// at least one digit, optional exponent) or inf, infinity, nan in any case.
std::optional<double> read_float_literal(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::string_view body = s.substr(i);
  const auto word = [&](std::string_view w) { return eq_ignore_ascii_case(body, w); };
  if (word("inf") || word("infinity")) return negative ? -HUGE_VAL : HUGE_VAL;
  if (word("nan")) return negative ? -std::nan("") : std::nan("");
  std::size_t digits = 0;
  bool point = false;
  // The decimal exponent of the first significant digit, to tell overflow
  // from underflow when the value leaves the double range.
  long long lead = 0;
  bool seen_nonzero = false;
  for (; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch >= '0' && ch <= '9') {
      ++digits;
      if (!seen_nonzero && ch != '0') seen_nonzero = true;
      if (seen_nonzero && !point) ++lead;
      if (!seen_nonzero && point) --lead;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  long long exponent = 0;
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
    const std::size_t exp_start = i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (i == exp_start || i != s.size()) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  double value = 0;
  const std::string_view digits_text = s.substr(negative || s[0] == '+' ? 1 : 0);
  const auto res = std::from_chars(digits_text.data(), digits_text.data() + digits_text.size(), value,
                                   std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    value = (seen_nonzero && lead + exponent > 0) ? HUGE_VAL : 0.0;
  } else if (res.ec != std::errc() || res.ptr != digits_text.data() + digits_text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// The number of a criterion operand: the literal, or a literal followed by
// "%" divided by 100.
std::optional<double> read_criterion_number(std::string_view s) {
  if (auto x = read_float_literal(s)) return x;
  if (!s.empty() && s.back() == '%') {
    if (auto x = read_float_literal(s.substr(0, s.size() - 1))) return *x / 100;
  }
  return std::nullopt;
}

std::optional<double> criterion_number(const CellValue& value) {
  if (value.is_number()) return value.as_number();
  if (value.is_text()) return parse_numeric_text(value.text());
  return std::nullopt;
}

// A general number text holds only digits, ".", "-" and "E".
bool may_be_number_text(std::string_view t) {
  if (t.empty()) return false;
  for (const char ch : t) {
    if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == 'e' || ch == 'E')) return false;
  }
  return true;
}

std::string_view image_text(const CellImage& image) {
  return image.alt_text ? image.alt_text->view() : image.source.view();
}

}  // namespace

WildcardPattern::WildcardPattern(std::string_view lowered) {
  std::vector<char32_t> chars;
  std::size_t i = 0;
  while (i < lowered.size()) chars.push_back(next_char(lowered, i));
  ascii_ = types::is_ascii(lowered);
  elements_.reserve(chars.size());
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const char32_t c = chars[k];
    if (c == '*') {
      elements_.push_back(kAnyRun);
    } else if (c == '?') {
      elements_.push_back(kAnyOne);
    } else if (c == '~' && k + 1 < chars.size() &&
               (chars[k + 1] == '*' || chars[k + 1] == '?' || chars[k + 1] == '~')) {
      elements_.push_back(chars[++k]);
    } else {
      elements_.push_back(c);
    }
  }
}

bool WildcardPattern::matches(std::string_view text) const {
  if (ascii_ && types::is_ascii(text)) return match_elements(elements_, AsciiCursor{text});
  return match_elements(elements_, LowerCursor(text));
}

bool CriterionMatcher::text_equals(const CellValue& value, bool& has_text) const {
  has_text = true;
  switch (value.kind()) {
    case CellValue::Kind::Number:
      // Skip the formatting when no number's text can equal the operand.
      if (!may_equal_number_) return false;
      return eq_ignore_ascii_case(format_number_general(value.as_number()), text_.view());
    case CellValue::Kind::Text:
      return eq_ignore_ascii_case(value.text(), text_.view());
    case CellValue::Kind::Boolean:
      return eq_ignore_ascii_case(value.as_boolean() ? kTrueText : kFalseText, text_.view());
    case CellValue::Kind::Null:
      return text_.empty();
    case CellValue::Kind::Control:
      return eq_ignore_ascii_case(value.as_control().value ? kTrueText : kFalseText, text_.view());
    case CellValue::Kind::Image:
      return eq_ignore_ascii_case(image_text(value.as_image()), text_.view());
    case CellValue::Kind::Error:
    case CellValue::Kind::Array:
      break;
  }
  has_text = false;
  return false;
}

bool CriterionMatcher::operator()(const CellValue& value) const {
  switch (kind_) {
    case CriterionKind::NumberEquals: {
      const auto v = criterion_number(value);
      return v && std::fabs(*v - number_) < kEqualityTolerance;
    }
    case CriterionKind::NumberNotEquals: {
      const auto v = criterion_number(value);
      if (v) return std::fabs(*v - number_) >= kEqualityTolerance;
      return value.is_text();
    }
    case CriterionKind::NumberLess: {
      const auto v = criterion_number(value);
      return v && *v < number_;
    }
    case CriterionKind::NumberLessOrEqual: {
      const auto v = criterion_number(value);
      return v && *v <= number_;
    }
    case CriterionKind::NumberGreater:
      return value.is_number() && value.as_number() > number_;
    case CriterionKind::NumberGreaterOrEqual:
      return value.is_number() && value.as_number() >= number_;
    case CriterionKind::TextEquals: {
      bool has_text = false;
      return text_equals(value, has_text);
    }
    case CriterionKind::TextNotEquals: {
      bool has_text = false;
      const bool equal = text_equals(value, has_text);
      return has_text && !equal;
    }
    case CriterionKind::TextLess:
      return value.is_text() && compare_ignore_case_unicode(value.text(), text_.view()) < 0;
    case CriterionKind::TextLessOrEqual:
      return value.is_text() && compare_ignore_case_unicode(value.text(), text_.view()) <= 0;
    case CriterionKind::TextGreater:
      return value.is_text() && compare_ignore_case_unicode(value.text(), text_.view()) > 0;
    case CriterionKind::TextGreaterOrEqual:
      return value.is_text() && compare_ignore_case_unicode(value.text(), text_.view()) >= 0;
    case CriterionKind::WildcardMatch:
      return value.is_text() && pattern_->matches(value.text());
    case CriterionKind::IsEmpty:
      return value.is_null();
    case CriterionKind::NotEmpty:
      return !value.is_null() && !value.is_error();
    case CriterionKind::BooleanEquals:
      return value.is_boolean() && value.as_boolean() == flag_;
    case CriterionKind::BooleanOrCheckboxEquals:
      return (value.is_boolean() && value.as_boolean() == flag_) ||
             (value.is_control() && value.as_control().value == flag_);
    case CriterionKind::ErrorEquals:
      return value.is_error() && value.error_kind() == error_ && !value.has_error_message();
  }
  return false;
}

CriterionMatcher compile_criterion(const CellValue& criterion) {
  const auto with_number = [](CriterionKind kind, double x) {
    CriterionMatcher m(kind);
    m.number_ = x;
    return m;
  };
  const auto with_text = [](CriterionKind kind, SharedText t) {
    CriterionMatcher m(kind);
    m.may_equal_number_ = may_be_number_text(t.view());
    m.text_ = std::move(t);
    return m;
  };
  const auto with_flag = [](CriterionKind kind, bool b) {
    CriterionMatcher m(kind);
    m.flag_ = b;
    return m;
  };

  switch (criterion.kind()) {
    case CellValue::Kind::Number:
      return with_number(CriterionKind::NumberEquals, criterion.as_number());
    case CellValue::Kind::Null:
      return CriterionMatcher(CriterionKind::IsEmpty);
    case CellValue::Kind::Boolean:
      return with_flag(CriterionKind::BooleanEquals, criterion.as_boolean());
    case CellValue::Kind::Error: {
      CriterionMatcher m(CriterionKind::ErrorEquals);
      m.error_ = criterion.error_kind();
      return m;
    }
    case CellValue::Kind::Control:
      return with_flag(CriterionKind::BooleanOrCheckboxEquals, criterion.as_control().value);
    case CellValue::Kind::Image: {
      const CellImage& image = criterion.as_image();
      return with_text(CriterionKind::TextEquals, image.alt_text ? *image.alt_text : image.source);
    }
    case CellValue::Kind::Array: {
      const CellArray& array = criterion.as_array();
      if (array.empty()) return CriterionMatcher(CriterionKind::IsEmpty);
      return compile_criterion(array.data()[0]);
    }
    case CellValue::Kind::Text:
      break;
  }

  const std::string_view raw = criterion.text();
  const std::string_view trimmed = trim_white_space(raw);
  struct Operator {
    std::string_view token;
    CriterionKind number_kind;
    CriterionKind text_kind;
  };
  static constexpr Operator kOperators[] = {
      {">=", CriterionKind::NumberGreaterOrEqual, CriterionKind::TextGreaterOrEqual},
      {"<=", CriterionKind::NumberLessOrEqual, CriterionKind::TextLessOrEqual},
      {"<>", CriterionKind::NumberNotEquals, CriterionKind::TextNotEquals},
      {"<", CriterionKind::NumberLess, CriterionKind::TextLess},
      {"=", CriterionKind::NumberEquals, CriterionKind::TextEquals},
      {">", CriterionKind::NumberGreater, CriterionKind::TextGreater},
  };
  for (const Operator& op : kOperators) {
    if (!trimmed.starts_with(op.token)) continue;
    const std::string_view rest = trim_white_space(trimmed.substr(op.token.size()));
    if (const auto x = read_criterion_number(rest)) return with_number(op.number_kind, *x);
    if (op.text_kind == CriterionKind::TextNotEquals && rest.empty()) {
      return CriterionMatcher(CriterionKind::NotEmpty);
    }
    return with_text(op.text_kind, SharedText(rest));
  }

  // A bare text is used as it is, untrimmed.
  if (raw.find_first_of("*?") != std::string_view::npos) {
    CriterionMatcher m(CriterionKind::WildcardMatch);
    m.pattern_.emplace(unicode_lowercase(raw));
    return m;
  }
  if (const auto x = read_criterion_number(raw)) return with_number(CriterionKind::NumberEquals, *x);
  return with_text(CriterionKind::TextEquals, criterion.shared_text());
}

}  // namespace vek::types
