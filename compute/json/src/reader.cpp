#include "vek/json/reader.hpp"

#include <algorithm>
#include <bit>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>

#include "scan.hpp"
#include "vek/types/memory_failure.hpp"
#include "vek/types/text.hpp"

namespace vek::json {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- Number

std::string Number::describe() const {
  switch (kind) {
    case Kind::uint: return msg::found_integer(u);
    case Kind::int_: return msg::found_integer(i);
    case Kind::floating: return msg::found_float(d);
  }
  return {};
}

Value Number::to_value() const {
  switch (kind) {
    case Kind::uint: return Value(u);
    case Kind::int_: return Value(i);
    case Kind::floating: return Value(d);
  }
  return Value();
}

// ---------------------------------------------------------------- failures

void fail_tree(std::string reason) { throw detail::Failure{std::move(reason), detail::Failure::kNoOffset}; }

void Reader::fail_at(std::string reason, std::size_t offset) const {
  throw detail::Failure{std::move(reason), offset};
}

void Reader::fail(std::string reason) const { fail_at(std::move(reason), offset()); }

void Reader::fail_peek(std::string reason) const {
  fail_at(std::move(reason), std::min(offset() + 1, static_cast<std::size_t>(end_ - begin_)));
}

void Reader::fail_invalid_type(std::string_view expected) {
  std::string found;
  switch (peek()) {
    case -1:
      fail_peek(std::string(msg::kEofValue));
    case 'n':
      ++cur_;
      parse_ident("ull");
      found = msg::kFoundNull;
      break;
    case 't':
      ++cur_;
      parse_ident("rue");
      found = msg::found_bool(true);
      break;
    case 'f':
      ++cur_;
      parse_ident("alse");
      found = msg::found_bool(false);
      break;
    case '-':
      ++cur_;
      found = parse_number(true).describe();
      break;
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      found = parse_number(false).describe();
      break;
    case '"':
      ++cur_;
      found = msg::found_string(parse_string());
      break;
    case '[':
      found = msg::kFoundSequence;
      break;
    case '{':
      found = msg::kFoundMap;
      break;
    default:
      fail_peek(std::string(msg::kExpectedValue));
  }
  fail(msg::invalid_type(found, expected));
}

int Reader::peek_after_space() noexcept {
  cur_ = detail::scan::skip_space(cur_, end_, level_);
  return cur_ == end_ ? -1 : static_cast<unsigned char>(*cur_);
}

void Reader::fail_depth() { fail_peek(std::string(msg::kRecursionLimit)); }

// ---------------------------------------------------------------- scalars

void Reader::parse_ident(const char* rest) {
  for (; *rest; ++rest) {
    if (cur_ == end_) fail(std::string(msg::kEofValue));
    if (*cur_++ != *rest) fail(std::string(msg::kExpectedIdent));
  }
}

void Reader::read_null(std::string_view expected) {
  if (peek() != 'n') fail_invalid_type(expected);
  ++cur_;
  parse_ident("ull");
}

bool Reader::try_null() {
  if (peek() != 'n') return false;
  ++cur_;
  parse_ident("ull");
  return true;
}

bool Reader::read_bool() {
  switch (peek()) {
    case 't':
      ++cur_;
      parse_ident("rue");
      return true;
    case 'f':
      ++cur_;
      parse_ident("alse");
      return false;
    default:
      fail_invalid_type(msg::kExpectBoolean);
  }
}

namespace {
// Powers of ten that doubles hold exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace

Number Reader::parse_number(bool negative) {
  // The sign, if any, is consumed; cur_ is at the first digit. The common
  // short forms (an integer of up to 19 digits, or one with a short
  // fraction) are read here; everything else by parse_number_slow.
  const char* p = cur_;
  const char* const end = end_;
  if (p == end || *p < '1' || *p > '9') return parse_number_slow(negative);
  std::uint64_t significand = static_cast<std::uint64_t>(*p++ - '0');
  int digits = 1;
  while (p != end && is_digit(*p) && digits < 19) {
    significand = significand * 10 + static_cast<std::uint64_t>(*p++ - '0');
    ++digits;
  }
  int fraction = 0;
  if (p != end && *p == '.') {
    const char* q = p + 1;
    while (q != end && is_digit(*q) && digits < 19) {
      significand = significand * 10 + static_cast<std::uint64_t>(*q++ - '0');
      ++digits;
      ++fraction;
    }
    if (fraction == 0) return parse_number_slow(negative);
    p = q;
  }
  if (p != end && (is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E')) {
    return parse_number_slow(negative);
  }
  Number n;
  if (fraction == 0) {
    if (!negative) {
      n.kind = Number::Kind::uint;
      n.u = significand;
    } else {
      if (significand > (std::uint64_t{1} << 63)) return parse_number_slow(negative);
      n.kind = Number::Kind::int_;
      n.i = static_cast<std::int64_t>(0 - significand);
    }
    cur_ = p;
    return n;
  }
  if (significand > (std::uint64_t{1} << 53)) return parse_number_slow(negative);
  // Exact operands give a correctly rounded quotient.
  const double d = static_cast<double>(significand) / kExactPow10[fraction];
  n.kind = Number::Kind::floating;
  n.d = negative ? -d : d;
  cur_ = p;
  return n;
}

Number Reader::parse_number_slow(bool negative) {
  const char* start = negative ? cur_ - 1 : cur_;
  if (cur_ == end_) fail(std::string(msg::kEofValue));
  const char first = *cur_++;
  std::uint64_t significand = 0;
  int digits = 0;          // significant digits held in `significand`
  bool overflow = false;   // more digits than `significand` holds
  if (first == '0') {
    if (cur_ != end_ && is_digit(*cur_)) fail_peek(std::string(msg::kInvalidNumber));
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    digits = 1;
    // Up to 19 digits cannot overflow.
    for (; digits < 19 && cur_ != end_ && is_digit(*cur_); ++digits, ++cur_) {
      significand = significand * 10 + static_cast<std::uint64_t>(*cur_ - '0');
    }
    while (cur_ != end_ && is_digit(*cur_)) {
      const auto digit = static_cast<std::uint64_t>(*cur_ - '0');
      if (!overflow) {
        if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          overflow = true;
        } else {
          significand = significand * 10 + digit;
          ++digits;
        }
      }
      ++cur_;
    }
  } else {
    fail(std::string(msg::kInvalidNumber));
  }

  bool is_float = overflow;
  long exponent10 = 0;  // the value is significand * 10^exponent10 while !overflow
  if (cur_ != end_ && *cur_ == '.') {
    is_float = true;
    ++cur_;
    const char* fraction = cur_;
    while (cur_ != end_ && is_digit(*cur_)) {
      if (!overflow && digits < 19) {
        significand = significand * 10 + static_cast<std::uint64_t>(*cur_ - '0');
        if (significand != 0) ++digits;
        --exponent10;
      } else if (*cur_ != '0') {
        overflow = true;
      }
      ++cur_;
    }
    if (cur_ == fraction) {
      fail_peek(std::string(cur_ == end_ ? msg::kEofValue : msg::kInvalidNumber));
    }
  }
  if (cur_ != end_ && (*cur_ == 'e' || *cur_ == 'E')) {
    is_float = true;
    ++cur_;
    bool exp_negative = false;
    if (cur_ != end_ && (*cur_ == '+' || *cur_ == '-')) exp_negative = *cur_++ == '-';
    if (cur_ == end_) fail(std::string(msg::kEofValue));
    if (!is_digit(*cur_)) {
      ++cur_;
      fail(std::string(msg::kInvalidNumber));
    }
    long e = 0;
    while (cur_ != end_ && is_digit(*cur_)) {
      if (e < 100000) e = e * 10 + (*cur_ - '0');
      ++cur_;
    }
    exponent10 += exp_negative ? -e : e;
  }

  Number n;
  if (!is_float) {
    if (!negative) {
      n.kind = Number::Kind::uint;
      n.u = significand;
      return n;
    }
    if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
      n.kind = Number::Kind::int_;
      n.i = static_cast<std::int64_t>(0 - significand);
      return n;
    }
    // -0 and integers below the signed range are floating.
    n.kind = Number::Kind::floating;
    n.d = -static_cast<double>(significand);
    return n;
  }
  n.kind = Number::Kind::floating;
  // Exact operands give a correctly rounded quotient or product.
  if (!overflow && significand <= (std::uint64_t{1} << 53) && exponent10 >= -22 &&
      exponent10 <= 22) {
    double d = static_cast<double>(significand);
    d = exponent10 < 0 ? d / kExactPow10[-exponent10] : d * kExactPow10[exponent10];
    n.d = negative ? -d : d;
    return n;
  }
  double d = 0;
  auto r = std::from_chars(start, cur_, d);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is a failure; too small reads as zero. Work out which from
    // the place of the first significant digit and the exponent.
    const char* p = start + (negative ? 1 : 0);
    long magnitude = 0;
    bool seen_point = false;
    bool seen_digit = false;
    for (; p != cur_ && *p != 'e' && *p != 'E'; ++p) {
      if (*p == '.') {
        seen_point = true;
      } else if (!seen_digit) {
        if (*p != '0') {
          seen_digit = true;
          if (!seen_point) ++magnitude;
        } else if (seen_point) {
          --magnitude;
        }
      } else if (!seen_point) {
        ++magnitude;
      }
    }
    long exponent = 0;
    if (p != cur_) {
      ++p;
      const bool exp_negative = *p == '-';
      if (*p == '+' || *p == '-') ++p;
      for (; p != cur_; ++p) {
        exponent = std::min(exponent * 10 + (*p - '0'), 1L << 40);
      }
      if (exp_negative) exponent = -exponent;
    }
    if (seen_digit && magnitude + exponent > 0) fail(std::string(msg::kNumberOutOfRange));
    d = negative ? -0.0 : 0.0;
  }
  n.d = d;
  return n;
}

std::uint64_t Reader::read_unsigned(std::uint64_t max, std::string_view expected) {
  const Number n = read_number(expected);
  switch (n.kind) {
    case Number::Kind::uint:
      if (n.u > max) fail(msg::invalid_value(msg::found_integer(n.u), expected));
      return n.u;
    case Number::Kind::int_:
      fail(msg::invalid_value(msg::found_integer(n.i), expected));
    case Number::Kind::floating:
      break;
  }
  fail(msg::invalid_type(msg::found_float(n.d), expected));
}

std::int64_t Reader::read_signed(std::int64_t min, std::int64_t max, std::string_view expected) {
  const Number n = read_number(expected);
  switch (n.kind) {
    case Number::Kind::uint:
      if (n.u > static_cast<std::uint64_t>(max)) {
        fail(msg::invalid_value(msg::found_integer(n.u), expected));
      }
      return static_cast<std::int64_t>(n.u);
    case Number::Kind::int_:
      if (n.i < min) fail(msg::invalid_value(msg::found_integer(n.i), expected));
      return n.i;
    case Number::Kind::floating:
      break;
  }
  fail(msg::invalid_type(msg::found_float(n.d), expected));
}

double Reader::read_f64() {
  const Number n = read_number(msg::kExpectF64);
  switch (n.kind) {
    case Number::Kind::uint: return static_cast<double>(n.u);
    case Number::Kind::int_: return static_cast<double>(n.i);
    case Number::Kind::floating: return n.d;
  }
  return 0;
}

// ---------------------------------------------------------------- strings

std::string_view Reader::read_string(std::string_view expected) {
  const int c = peek();
  if (c == '"') {
    ++cur_;
    return parse_string();
  }
  fail_invalid_type(expected);
}

std::string_view Reader::parse_string() {
  // cur_ is just after the opening quote.
  const char* const start = cur_;
  const char* p = detail::scan::string_stop(start, end_, level_);
  if (p != end_ && *p == '"') {
    cur_ = p + 1;
    return {start, static_cast<std::size_t>(p - start)};
  }
  cur_ = p;
  return parse_string_slow(start);
}

std::string_view Reader::parse_string_slow(const char* start) {
  bool escaped = false;
  bool bad_utf8 = false;
  for (;;) {
    cur_ = detail::scan::string_stop(cur_, end_, level_);
    if (cur_ == end_) fail(std::string(msg::kEofString));
    const auto c = static_cast<unsigned char>(*cur_);
    if (c == '"') {
      std::string_view out;
      if (escaped) {
        scratch_.append(start, cur_);
        out = scratch_;
      } else {
        out = std::string_view(start, static_cast<std::size_t>(cur_ - start));
      }
      ++cur_;
      if (bad_utf8) fail(std::string(msg::kInvalidUnicode));
      return out;
    }
    if (c == '\\') {
      if (!escaped) {
        scratch_.clear();
        escaped = true;
      }
      scratch_.append(start, cur_);
      ++cur_;
      parse_escape();
      start = cur_;
      continue;
    }
    if (c >= 0x80) {
      const std::string_view rest(cur_, static_cast<std::size_t>(end_ - cur_));
      std::size_t n = 0;
      if (types::is_raw_byte(types::next_char(rest, n))) bad_utf8 = true;
      cur_ += n;
      continue;
    }
    ++cur_;
    fail(std::string(msg::kControlCharacter));
  }
}

std::uint16_t Reader::decode_hex_escape() {
  if (end_ - cur_ < 4) {
    cur_ = end_;
    fail(std::string(msg::kEofString));
  }
  std::uint16_t n = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = hex_value(*cur_++);
    if (v < 0) fail(std::string(msg::kInvalidEscape));
    n = static_cast<std::uint16_t>((n << 4) | v);
  }
  return n;
}

void Reader::parse_escape() {
  // The backslash is consumed.
  if (cur_ == end_) fail(std::string(msg::kEofString));
  switch (*cur_++) {
    case '"': scratch_.push_back('"'); return;
    case '\\': scratch_.push_back('\\'); return;
    case '/': scratch_.push_back('/'); return;
    case 'b': scratch_.push_back('\b'); return;
    case 'f': scratch_.push_back('\f'); return;
    case 'n': scratch_.push_back('\n'); return;
    case 'r': scratch_.push_back('\r'); return;
    case 't': scratch_.push_back('\t'); return;
    case 'u': break;
    default: fail(std::string(msg::kInvalidEscape));
  }
  const std::uint16_t n = decode_hex_escape();
  if (n >= 0xDC00 && n <= 0xDFFF) fail(std::string(msg::kLoneLeadingSurrogate));
  if (n < 0xD800 || n > 0xDBFF) {
    types::append_utf8(scratch_, n);
    return;
  }
  // A leading surrogate must be followed by an escaped trailing one.
  if (cur_ == end_) fail(std::string(msg::kEofString));
  if (*cur_++ != '\\') fail(std::string(msg::kUnexpectedEndOfHexEscape));
  if (cur_ == end_) fail(std::string(msg::kEofString));
  if (*cur_++ != 'u') fail(std::string(msg::kUnexpectedEndOfHexEscape));
  const std::uint16_t n2 = decode_hex_escape();
  if (n2 < 0xDC00 || n2 > 0xDFFF) fail(std::string(msg::kLoneLeadingSurrogate));
  types::append_utf8(scratch_, ((static_cast<char32_t>(n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
}

void Reader::ignore_string() {
  for (;;) {
    cur_ = detail::scan::string_special(cur_, end_, level_);
    if (cur_ == end_) fail(std::string(msg::kEofString));
    switch (*cur_) {
      case '"':
        ++cur_;
        return;
      case '\\':
        ++cur_;
        if (cur_ == end_) fail(std::string(msg::kEofString));
        switch (*cur_++) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            break;
          case 'u':
            decode_hex_escape();
            break;
          default:
            fail(std::string(msg::kInvalidEscape));
        }
        break;
      default:
        fail(std::string(msg::kControlCharacter));
    }
  }
}

// ---------------------------------------------------------------- structure

void Reader::after_comma_in_object() {
  switch (peek()) {
    case '}': fail_peek(std::string(msg::kTrailingComma));
    case -1: fail_peek(std::string(msg::kEofValue));
    default: fail_peek(std::string(msg::kKeyMustBeString));
  }
}

void Reader::bad_key(bool first, int c) {
  if (c == -1) fail_peek(std::string(msg::kEofObject));
  fail_peek(std::string(first ? msg::kKeyMustBeString : msg::kExpectedObjectCommaOrEnd));
}

void Reader::bad_colon() {
  fail_peek(std::string(peek() == -1 ? msg::kEofObject : msg::kExpectedColon));
}

void Reader::bad_end_object() {
  switch (peek()) {
    case ',': fail_peek(std::string(msg::kTrailingComma));
    case -1: fail_peek(std::string(msg::kEofObject));
    default: fail_peek(std::string(msg::kTrailingCharacters));
  }
}

void Reader::after_comma_in_array(int c) {
  fail_peek(std::string(c == ']' ? msg::kTrailingComma : msg::kEofValue));
}

void Reader::bad_element(int c) {
  fail_peek(std::string(c == -1 ? msg::kEofList : msg::kExpectedListCommaOrEnd));
}

void Reader::bad_end_array() {
  switch (peek()) {
    case ',':
      ++cur_;
      fail_peek(std::string(peek() == ']' ? msg::kTrailingComma : msg::kTrailingCharacters));
    case -1: fail_peek(std::string(msg::kEofList));
    default: fail_peek(std::string(msg::kTrailingCharacters));
  }
}

std::size_t Reader::remaining_elements(std::size_t element_size) noexcept {
  const char* close = nullptr;
  const std::size_t n = detail::scan::count_elements(cur_, end_, level_, &close);
  if (n == 0 || element_size == 0) return n;
  const auto bytes = static_cast<std::size_t>(close - cur_);
  return std::min(n, bytes * 4 / element_size);
}

void Reader::finish() {
  if (peek() != -1) fail_peek(std::string(msg::kTrailingCharacters));
}

// ---------------------------------------------------------------- skipping

void Reader::ignore_number() {
  // Checks the syntax of a number without converting it.
  if (cur_ == end_) fail(std::string(msg::kInvalidNumber));
  const char first = *cur_++;
  if (first == '0') {
    if (cur_ != end_ && is_digit(*cur_)) fail_peek(std::string(msg::kInvalidNumber));
  } else if (first >= '1' && first <= '9') {
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
  } else {
    fail(std::string(msg::kInvalidNumber));
  }
  if (cur_ != end_ && *cur_ == '.') {
    ++cur_;
    const char* digits = cur_;
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
    if (cur_ == digits) fail_peek(std::string(msg::kInvalidNumber));
  }
  if (cur_ != end_ && (*cur_ == 'e' || *cur_ == 'E')) {
    ++cur_;
    if (cur_ != end_ && (*cur_ == '+' || *cur_ == '-')) ++cur_;
    if (cur_ == end_ || !is_digit(*cur_++)) fail(std::string(msg::kInvalidNumber));
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
  }
}

void Reader::skip_value() {
  // The brackets still open, innermost last; no nesting levels are used.
  std::string open;
  for (;;) {
    // One value.
    const int c = peek();
    bool opened = false;
    switch (c) {
      case -1: fail_peek(std::string(msg::kEofValue));
      case 'n': ++cur_; parse_ident("ull"); break;
      case 't': ++cur_; parse_ident("rue"); break;
      case 'f': ++cur_; parse_ident("alse"); break;
      case '-': ++cur_; ignore_number(); break;
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        ignore_number();
        break;
      case '"': ++cur_; ignore_string(); break;
      case '[':
      case '{':
        ++cur_;
        open.push_back(static_cast<char>(c));
        opened = true;
        break;
      default: fail_peek(std::string(msg::kExpectedValue));
    }
    if (open.empty()) return;
    // After the value: close brackets, or find the next element.
    bool accept_comma = !opened;
    for (;;) {
      const char frame = open.back();
      const int d = peek();
      if (d == ',' && accept_comma) {
        ++cur_;
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        ++cur_;
        open.pop_back();
        if (open.empty()) return;
        accept_comma = true;
        continue;
      }
      if (d == -1) fail_peek(std::string(frame == '[' ? msg::kEofList : msg::kEofObject));
      if (accept_comma) {
        fail_peek(std::string(frame == '[' ? msg::kExpectedListCommaOrEnd
                                           : msg::kExpectedObjectCommaOrEnd));
      }
      break;
    }
    if (open.back() == '{') {
      const int k = peek();
      if (k == -1) fail_peek(std::string(msg::kEofObject));
      if (k != '"') fail_peek(std::string(msg::kKeyMustBeString));
      ++cur_;
      ignore_string();
      const int colon = peek();
      if (colon == -1) fail_peek(std::string(msg::kEofObject));
      if (colon != ':') fail_peek(std::string(msg::kExpectedColon));
      ++cur_;
    }
  }
}

// ---------------------------------------------------------------- trees

namespace {
// Objects of at most this many members are checked for repeated keys before
// they are built.
constexpr std::size_t kPlainObject = 12;
}  // namespace

Value Reader::read_value(bool keep_duplicates) {
  switch (peek()) {
    case -1: fail_peek(std::string(msg::kEofValue));
    case 'n': ++cur_; parse_ident("ull"); return Value();
    case 't': ++cur_; parse_ident("rue"); return Value(true);
    case 'f': ++cur_; parse_ident("alse"); return Value(false);
    case '-': ++cur_; return parse_number(true).to_value();
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return parse_number(false).to_value();
    case '"': ++cur_; return Value(parse_string());
    case '[': {
      // Elements gather on a stack shared by all levels, so each array is
      // allocated once at its final size.
      begin_array();
      const std::size_t base = elements_.size();
      bool first = true;
      while (next_element(first)) {
        Value v = read_value(keep_duplicates);
        elements_.push_back(std::move(v));
      }
      end_array();
      Array a;
      a.reserve(elements_.size() - base);
      for (std::size_t i = base; i < elements_.size(); ++i) a.push_back(std::move(elements_[i]));
      elements_.resize(base);
      return Value(std::move(a));
    }
    case '{': {
      begin_object();
      const std::size_t base = members_.size();
      const std::size_t keys_base = keys_.size();
      bool first = true;
      std::string_view k;
      while (next_key(first, k)) {
        const char* key = k.data();
        std::size_t key_at = 0;
        if (std::less<>{}(key, begin_) || std::less<>{}(end_, key)) {  // decoded into scratch_
          key = nullptr;
          key_at = keys_.size();
          keys_.append(k);
        }
        read_colon();
        members_.push_back(PendingMember{key, key_at, k.size(), read_value(keep_duplicates)});
      }
      end_object();
      auto key_of = [&](const PendingMember& m) {
        return m.key ? std::string_view(m.key, m.key_size) : std::string_view(keys_).substr(m.key_at, m.key_size);
      };
      // Small objects are checked for repeated keys here, so that members
      // without repeats are appended as they stand.
      bool repeats = !keep_duplicates;
      if (repeats && members_.size() - base <= kPlainObject) {
        repeats = false;
        for (std::size_t i = base + 1; i < members_.size() && !repeats; ++i) {
          for (std::size_t j = base; j < i && !repeats; ++j) repeats = key_of(members_[i]) == key_of(members_[j]);
        }
      }
      Object o;
      o.reserve(members_.size() - base);
      for (std::size_t i = base; i < members_.size(); ++i) {
        PendingMember& m = members_[i];
        const std::string_view key = key_of(m);
        Value* present = repeats ? o.find(key) : nullptr;
        if (present) {
          *present = std::move(m.value);
        } else {
          o.append_copy(key, std::move(m.value));
        }
      }
      members_.resize(base);
      keys_.resize(keys_base);
      return Value(std::move(o));
    }
    default: fail_peek(std::string(msg::kExpectedValue));
  }
}

// ---------------------------------------------------------------- entries

namespace detail {

JsonError to_error(const Failure& f, std::string_view text, std::size_t fallback_offset) {
  std::size_t offset = f.offset == Failure::kNoOffset ? fallback_offset : f.offset;
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return JsonError(f.reason, line, offset - line_start);
}

static std::optional<JsonError> out_of_memory() { return JsonError(std::string(types::kOutOfMemoryMessage)); }

std::optional<JsonError> run_text(std::string_view text, void (*fn)(Reader&, void*), void* ctx) {
  return types::on_memory_failure(
      [&]() -> std::optional<JsonError> {
        Reader r(text);
        try {
          fn(r, ctx);
          r.finish();
        } catch (const Failure& f) {
          return to_error(f, text, r.offset());
        }
        return std::nullopt;
      },
      out_of_memory);
}

std::optional<JsonError> run_tree(void (*fn)(void*), void* ctx) {
  return types::on_memory_failure(
      [&]() -> std::optional<JsonError> {
        try {
          fn(ctx);
        } catch (const Failure& f) {
          return JsonError(f.reason);
        }
        return std::nullopt;
      },
      out_of_memory);
}

}  // namespace detail

std::expected<Value, JsonError> parse(std::string_view text) {
  return read_with(text, [](Reader& r) { return r.read_value(); });
}

}  // namespace vek::json
