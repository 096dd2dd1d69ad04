#include "vek/types/criteria.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"
#include "vek/types/date_text.hpp"
#include "vek/types/value_display.hpp"

namespace vek::types {

namespace {

constexpr char32_t kAnyOne = 0xFFFFFFFE;
constexpr char32_t kAnyRun = 0xFFFFFFFF;
constexpr double kEqualityTolerance = 1e-10;

// The byte of an ASCII pattern's piece that stands for "?": no ASCII text
// byte equals it.
constexpr char kAsciiOne = static_cast<char>(0x80);

bool all_ascii(std::string_view s) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if ((w & 0x8080808080808080ull) != 0) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

// Whether a piece (literal bytes and "?") matches the ASCII text at `at`,
// A to Z folded.
bool piece_at(std::string_view piece, std::string_view text, std::size_t at) noexcept {
  for (std::size_t k = 0; k < piece.size(); ++k)
    if (piece[k] != kAsciiOne && piece[k] != ascii_lower(text[at + k])) return false;
  return true;
}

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

// The first start of a run that a pattern, split at its stars into pieces,
// matches: the first piece must match at the start, each later piece is
// taken at its leftmost place after the one before, and the run may end
// anywhere. Leftmost places leave the most room to the pieces after them, so
// only the leftmost place of the first piece needs trying. `at(k, i)`
// answers whether element k of a piece matches text character i.
template <class Pieces, class At>
std::optional<std::size_t> leftmost_run(const Pieces& pieces, std::size_t n, At at) {
  auto fits = [&](const auto& piece, std::size_t from) {
    for (std::size_t k = 0; k < piece.size(); ++k)
      if (!at(piece[k], from + k)) return false;
    return true;
  };
  auto place = [&](const auto& piece, std::size_t from) -> std::optional<std::size_t> {
    for (std::size_t i = from; i + piece.size() <= n; ++i)
      if (fits(piece, i)) return i;
    return std::nullopt;
  };
  const std::optional<std::size_t> start = place(pieces.front(), 0);
  if (!start) return std::nullopt;
  std::size_t from = *start + pieces.front().size();
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    const std::optional<std::size_t> found = place(pieces[k], from);
    if (!found) return std::nullopt;
    from = *found + pieces[k].size();
  }
  return start;
}

// A text holding one of these may be a date, a date-time or a time.
constexpr std::string_view kDateSeparators = " ,-/:";

// The numeric reading of a value by the comparing kinds: a number itself; a
// text trimmed, as a float literal (the words inf, infinity and nan too),
// else, when it holds a date separator, as a date, date-time or time.
std::optional<double> criterion_number(const CellValue& value) {
  if (value.is_number()) return value.as_number();
  if (!value.is_text()) return std::nullopt;
  const std::string_view t = trim_white_space(value.text());
  if (t.empty()) return std::nullopt;
  if (auto x = parse_float_literal(t)) return x;
  if (t.find_first_of(kDateSeparators) != std::string_view::npos) return parse_date_time_serial(t);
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

}  // namespace

std::optional<double> parse_criterion_number(std::string_view text) noexcept {
  if (auto x = parse_float_literal(text)) return x;
  if (!text.empty() && text.back() == '%') {
    if (auto x = parse_float_literal(text.substr(0, text.size() - 1))) return *x / 100;
  }
  return std::nullopt;
}

WildcardPattern WildcardPattern::from_text(std::string_view text) {
  return WildcardPattern(unicode_lowercase(text));
}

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
  if (ascii_) {
    pieces_.emplace_back();
    for (const char32_t e : elements_) {
      if (e == kAnyRun) {
        pieces_.emplace_back();
      } else {
        pieces_.back() += e == kAnyOne ? kAsciiOne : static_cast<char>(e);
      }
    }
  }
}

// An ASCII pattern is split at its stars into pieces: the first must start
// the text, the last end it, and each one between is taken at its leftmost
// place after the one before (the leftmost place leaves the most room to
// the rest).
bool WildcardPattern::matches(std::string_view text) const {
  if (!ascii_ || !all_ascii(text)) return match_elements(elements_, LowerCursor(text));
  const std::string_view first = pieces_.front();
  if (pieces_.size() == 1) return text.size() == first.size() && piece_at(first, text, 0);
  const std::string_view last = pieces_.back();
  if (text.size() < first.size() + last.size()) return false;
  if (!piece_at(first, text, 0) || !piece_at(last, text, text.size() - last.size())) return false;
  std::size_t from = first.size();
  const std::size_t end = text.size() - last.size();
  for (std::size_t k = 1; k + 1 < pieces_.size(); ++k) {
    const std::string_view piece = pieces_[k];
    for (;;) {
      if (end - from < piece.size()) return false;
      if (piece_at(piece, text, from)) break;
      ++from;
    }
    from += piece.size();
  }
  return true;
}

std::optional<std::size_t> WildcardPattern::find_in(std::string_view text) const {
  if (ascii_ && all_ascii(text)) {
    return leftmost_run(pieces_, text.size(), [&](char p, std::size_t i) {
      return p == kAsciiOne || p == ascii_lower(text[i]);
    });
  }
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  LowerCursor cursor(text);
  for (char32_t c = 0; cursor.peek(c); cursor.advance()) chars.push_back(c);
  std::vector<std::span<const char32_t>> pieces(1, std::span<const char32_t>(elements_.data(), 0));
  for (std::size_t k = 0; k < elements_.size(); ++k) {
    if (elements_[k] == kAnyRun) {
      pieces.emplace_back(elements_.data() + k + 1, 0);
    } else {
      pieces.back() = std::span<const char32_t>(pieces.back().data(), pieces.back().size() + 1);
    }
  }
  return leftmost_run(pieces, chars.size(),
                      [&](char32_t p, std::size_t i) { return p == kAnyOne || p == chars[i]; });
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
    case CellValue::Kind::Null:
      return text_.empty();
    case CellValue::Kind::Boolean:
    case CellValue::Kind::Control:
    case CellValue::Kind::Image: {
      std::string display;
      append_coerced_text(display, value);
      return eq_ignore_ascii_case(display, text_.view());
    }
    case CellValue::Kind::Error:
    case CellValue::Kind::Array:
      break;
  }
  has_text = false;
  return false;
}

bool CriterionMatcher::matches(const CellValue& value) const {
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
    if (const auto x = parse_criterion_number(rest)) return with_number(op.number_kind, *x);
    if (op.text_kind == CriterionKind::TextNotEquals && rest.empty()) {
      return CriterionMatcher(CriterionKind::NotEmpty);
    }
    return with_text(op.text_kind, SharedText(rest));
  }

  // A bare text is used as it is, untrimmed.
  if (raw.find_first_of("*?") != std::string_view::npos) {
    CriterionMatcher m(CriterionKind::WildcardMatch);
    m.pattern_.emplace(WildcardPattern::from_text(raw));
    return m;
  }
  if (const auto x = parse_criterion_number(raw)) return with_number(CriterionKind::NumberEquals, *x);
  return with_text(CriterionKind::TextEquals, criterion.shared_text());
}

}  // namespace vek::types
