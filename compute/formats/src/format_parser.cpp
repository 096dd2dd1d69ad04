#include <charconv>
#include <cstdint>

#include "format_code.hpp"
#include "vek/types/text.hpp"

namespace vek::formats {
namespace detail {
namespace {

// The byte length of the character starting at `i`: a well-formed UTF-8
// sequence as a whole, any other byte alone.
std::size_t char_length(std::string_view s, std::size_t i) {
  std::size_t next = i;
  types::next_char(s, next);
  return next - i;
}

bool equals_upper(std::string_view text, std::string_view upper) { return types::eq_ignore_ascii_case(text, upper); }

bool starts_upper(std::string_view text, std::string_view upper) {
  return text.size() >= upper.size() && equals_upper(text.substr(0, upper.size()), upper);
}

bool is_color_name(std::string_view content) {
  for (std::string_view name : {"RED", "BLUE", "CYAN", "BLACK", "GREEN", "WHITE", "YELLOW", "MAGENTA"}) {
    if (equals_upper(content, name)) return true;
  }
  return content.size() >= 5 && starts_upper(content, "COLOR");
}

bool is_datetime_kind(Kind k) {
  const auto n = static_cast<unsigned>(k);
  return (n >= static_cast<unsigned>(Kind::Year4) && n <= static_cast<unsigned>(Kind::AmPm)) ||
         n >= static_cast<unsigned>(Kind::ElapsedHours);
}

bool is_transparent(Kind k) {
  return k == Kind::Literal || k == Kind::Skip || k == Kind::Color || k == Kind::Condition;
}

class SectionReader {
 public:
  SectionReader(std::string_view text, ParsedCode& out) : s_(text), out_(out) {}

  void run() {
    while (i_ < s_.size()) step();
  }

 private:
  void emit(Kind kind, std::string_view text = {}, bool plus = false) {
    out_.tokens.push_back(Token{kind, plus, false, text});
    if (is_placeholder(kind)) seen_placeholder_ = true;
  }

  std::size_t run_length(char lower) const {
    std::size_t n = 0;
    while (i_ + n < s_.size() && (s_[i_ + n] | 0x20) == lower) ++n;
    return n;
  }

  // Emits the character at i_ as a one-character literal.
  void literal_char() {
    const std::size_t n = char_length(s_, i_);
    emit(Kind::Literal, s_.substr(i_, n));
    i_ += n;
  }

  // The character after i_ as the payload of `kind` (nothing at the end).
  void with_next(Kind kind) {
    if (i_ + 1 >= s_.size()) {
      i_ = s_.size();
      return;
    }
    const std::size_t n = char_length(s_, i_ + 1);
    emit(kind, s_.substr(i_ + 1, n));
    i_ += 1 + n;
  }

  void step() {
    const char c = s_[i_];
    switch (c) {
      case '"': {
        const std::size_t close = s_.find('"', i_ + 1);
        const std::size_t end = close == std::string_view::npos ? s_.size() : close;
        if (end > i_ + 1) emit(Kind::Literal, s_.substr(i_ + 1, end - i_ - 1));
        i_ = close == std::string_view::npos ? s_.size() : close + 1;
        return;
      }
      case '#': emit(Kind::DigitHash); ++i_; return;
      case '?': emit(Kind::DigitSpace); ++i_; return;
      case '0': emit(Kind::DigitZero); ++i_; return;
      case '.': emit(Kind::DecimalPoint); ++i_; return;
      case ',': emit(Kind::Thousands); ++i_; return;
      case '%': emit(Kind::Percent); ++i_; return;
      case '@': emit(Kind::TextPlaceholder); ++i_; return;
      case '*': with_next(Kind::Fill); return;
      case '_': with_next(Kind::Skip); return;
      case '\\': with_next(Kind::Literal); return;
      case 'E':
      case 'e':
        if (i_ + 1 < s_.size() && (s_[i_ + 1] == '+' || s_[i_ + 1] == '-')) {
          emit(Kind::Exponent, {}, s_[i_ + 1] == '+');
          i_ += 2;
        } else {
          literal_char();
        }
        return;
      case 'A':
      case 'a': {
        const std::string_view rest = s_.substr(i_);
        if (starts_upper(rest, "AM/PM")) {
          emit(Kind::AmPm, rest.substr(0, 5));
          i_ += 5;
        } else if (starts_upper(rest, "A/P")) {
          emit(Kind::AmPm, rest.substr(0, 3));
          i_ += 3;
        } else {
          literal_char();
        }
        return;
      }
      case 'G':
      case 'g':
        if (starts_upper(s_.substr(i_), "GENERAL")) {
          emit(Kind::Literal, "General");
          i_ += 7;
        } else {
          literal_char();
        }
        return;
      case 'd':
      case 'D': {
        const std::size_t n = run_length('d');
        emit(n == 1 ? Kind::Day1 : n == 2 ? Kind::Day2 : n == 3 ? Kind::DayAbbr : Kind::DayName);
        i_ += n;
        return;
      }
      case 'm':
      case 'M': {
        const std::size_t n = run_length('m');
        emit(n == 1   ? Kind::Month1
             : n == 2 ? Kind::Month2
             : n == 3 ? Kind::MonthAbbr
             : n == 4 ? Kind::MonthName
                      : Kind::MonthLetter);
        i_ += n;
        return;
      }
      case 'h':
      case 'H': {
        const std::size_t n = run_length('h');
        emit(n == 1 ? Kind::Hour1 : Kind::Hour2);
        i_ += n;
        return;
      }
      case 's':
      case 'S': {
        const std::size_t n = run_length('s');
        emit(n == 1 ? Kind::Second1 : Kind::Second2);
        i_ += n;
        return;
      }
      case 'y':
      case 'Y': {
        const std::size_t n = run_length('y');
        emit(n >= 4 ? Kind::Year4 : Kind::Year2);
        i_ += n;
        return;
      }
      case '/': slash(); return;
      case '[': bracket(); return;
      default: literal_char(); return;
    }
  }

  void slash() {
    const std::size_t next = i_ + 1;
    if (!seen_placeholder_ || next >= s_.size()) {
      literal_char();
      return;
    }
    const char c = s_[next];
    if (c == '#' || c == '?' || c == '0') {
      emit(Kind::FractionBar);
      i_ = next;
      return;
    }
    if (c >= '1' && c <= '9') {
      std::size_t end = next;
      while (end < s_.size() && s_[end] >= '0' && s_[end] <= '9') ++end;
      const std::string_view digits = s_.substr(next, end - next);
      std::uint64_t value = 0;
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (ec == std::errc() && ptr == digits.data() + digits.size() && value != 0) {
        emit(Kind::FractionBar);
        emit(Kind::Denominator, digits);
        i_ = end;
        return;
      }
    }
    literal_char();
  }

  void bracket() {
    const std::size_t close = s_.find(']', i_ + 1);
    const bool closed = close != std::string_view::npos;
    const std::size_t end = closed ? close : s_.size();
    const std::string_view content = s_.substr(i_ + 1, end - i_ - 1);
    const std::string_view whole = s_.substr(i_, end - i_ + (closed ? 1 : 0));
    i_ = closed ? close + 1 : s_.size();
    if (content.empty()) {
      emit(Kind::Literal, "[]");
      return;
    }
    if (content.front() == '$') {
      std::string_view tag = content.substr(1);
      tag = tag.substr(0, tag.find('-'));
      if (!tag.empty()) emit(Kind::Literal, tag);
      return;
    }
    if (is_color_name(content)) {
      emit(Kind::Color, content);
      return;
    }
    if (content.front() == '<' || content.front() == '=' || content.front() == '>') {
      emit(Kind::Condition, content);
      return;
    }
    if (equals_upper(content, "H") || equals_upper(content, "HH")) {
      emit(Kind::ElapsedHours);
    } else if (equals_upper(content, "M") || equals_upper(content, "MM")) {
      emit(Kind::ElapsedMinutes);
    } else if (equals_upper(content, "S") || equals_upper(content, "SS")) {
      emit(Kind::ElapsedSeconds);
    } else {
      out_.tokens.push_back(Token{Kind::Literal, false, !closed, whole});
    }
  }

  std::string_view s_;
  ParsedCode& out_;
  std::size_t i_ = 0;
  bool seen_placeholder_ = false;
};

void post_process(std::span<Token> t, Section& sec) {
  const std::size_t n = t.size();
  // Months next to hours or seconds are minutes.
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i].kind != Kind::Month1 && t[i].kind != Kind::Month2) continue;
    bool minute = false;
    for (std::size_t j = i; j-- > 0;) {
      if (is_transparent(t[j].kind)) continue;
      minute = t[j].kind == Kind::Hour1 || t[j].kind == Kind::Hour2 || t[j].kind == Kind::ElapsedHours;
      break;
    }
    if (!minute) {
      for (std::size_t j = i + 1; j < n; ++j) {
        if (is_transparent(t[j].kind)) continue;
        minute = t[j].kind == Kind::Second1 || t[j].kind == Kind::Second2 || t[j].kind == Kind::ElapsedSeconds;
        break;
      }
    }
    if (minute) t[i].kind = t[i].kind == Kind::Month1 ? Kind::Minute1 : Kind::Minute2;
  }

  bool has_text_placeholder = false;
  bool has_number_token = false;
  for (const Token& tok : t) {
    if (is_datetime_kind(tok.kind)) sec.facts.has_datetime = true;
    if (tok.kind == Kind::TextPlaceholder) has_text_placeholder = true;
    if (static_cast<unsigned>(tok.kind) <= static_cast<unsigned>(Kind::DecimalPoint)) has_number_token = true;
  }
  sec.facts.is_text = has_text_placeholder && !has_number_token;

  if (sec.facts.has_datetime) {
    for (Token& tok : t) {
      if (tok.kind == Kind::DecimalPoint) tok = Token{Kind::Literal, false, false, "."};
      if (tok.kind == Kind::Thousands) tok = Token{Kind::Literal, false, false, ","};
    }
  }

  // Commas right after the last digit placeholder divide by 1000 each.
  std::size_t last = n;
  for (std::size_t i = n; i-- > 0;) {
    if (is_placeholder(t[i].kind)) {
      last = i;
      break;
    }
  }
  if (last != n) {
    for (std::size_t i = last + 1; i < n && t[i].kind == Kind::Thousands; ++i) {
      t[i].kind = Kind::ScaleComma;
      ++sec.facts.scale_commas;
    }
  }

  bool seen_digit = false;
  bool in_integer = true;
  bool after_point = false;
  bool before_exponent = true;
  for (const Token& tok : t) {
    if (tok.kind == Kind::Exponent) {
      in_integer = false;
      before_exponent = false;
    } else if (tok.kind == Kind::DecimalPoint) {
      in_integer = false;
      after_point = true;
    } else if (is_placeholder(tok.kind)) {
      seen_digit = true;
      if (before_exponent) {
        sec.facts.has_digits = true;
        ++(after_point ? sec.facts.fraction_digits : sec.facts.integer_digits);
      }
    } else if (tok.kind == Kind::Thousands && in_integer && seen_digit) {
      sec.facts.has_thousands = true;
    }
    switch (tok.kind) {
      case Kind::Percent: sec.facts.has_percent = true; break;
      case Kind::Exponent: sec.facts.has_exponent = true; break;
      case Kind::Condition: sec.has_condition = true; break;
      case Kind::FractionBar: sec.has_fraction_bar = true; break;
      case Kind::Literal:
        if (tok.text == "General" && !tok.close_bracket) sec.has_general = true;
        break;
      case Kind::Color:
        if (!sec.has_color) {
          sec.has_color = true;
          sec.color = tok.text;
        }
        break;
      default: break;
    }
  }
}

}  // namespace

void tokenize_section(std::string_view text, ParsedCode& out) {
  Section sec;
  sec.begin = static_cast<std::uint32_t>(out.tokens.size());
  SectionReader(text, out).run();
  sec.end = static_cast<std::uint32_t>(out.tokens.size());
  post_process(std::span<Token>(out.tokens.data() + sec.begin, sec.end - sec.begin), sec);
  out.sections.push_back(sec);
}

void parse_code(std::string_view code, ParsedCode& out) {
  out.tokens.clear();
  out.sections.clear();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      i = close == std::string_view::npos ? code.size() : close + 1;
    } else if (c == '\\') {
      i = std::min(i + 2, code.size());
    } else if (c == ';') {
      tokenize_section(code.substr(start, i - start), out);
      start = ++i;
    } else {
      ++i;
    }
  }
  tokenize_section(code.substr(start), out);
}

}  // namespace detail

namespace {

FormatSection to_public(const detail::ParsedCode& parsed, const detail::Section& s) {
  FormatSection out = s.facts;
  out.tokens.reserve(s.end - s.begin);
  for (const detail::Token& t : parsed.tokens_of(s)) {
    FormatToken tok{t.kind, std::string(t.text), t.plus};
    if (t.close_bracket) tok.text += ']';
    out.tokens.push_back(std::move(tok));
  }
  if (s.has_color) out.color = std::string(s.color);
  return out;
}

}  // namespace

NumberFormatCode parse_number_format(std::string_view code) {
  detail::ParsedCode parsed;
  detail::parse_code(code, parsed);
  NumberFormatCode out;
  out.sections.reserve(parsed.sections.size());
  for (const detail::Section& s : parsed.sections) out.sections.push_back(to_public(parsed, s));
  return out;
}

FormatSection tokenize_format_section(std::string_view section) {
  detail::ParsedCode parsed;
  detail::tokenize_section(section, parsed);
  return to_public(parsed, parsed.sections.front());
}

}  // namespace vek::formats
