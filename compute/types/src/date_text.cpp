#include "vek/types/date_text.hpp"

#include <array>
#include <cstdint>

#include "vek/types/text.hpp"
#include "vek/types/date_serial.hpp"

namespace vek::types {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A cursor over a trimmed text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  std::string_view rest() const { return text_.substr(pos_); }

  bool eat(char c) {
    if (peek() != c || at_end()) return false;
    ++pos_;
    return true;
  }

  void skip_spaces() {
    while (!at_end() && text_[pos_] == ' ') ++pos_;
  }

  // A run of at least one ASCII digit as an unsigned 32-bit number; none when
  // there is no digit or the value overflows.
  std::optional<std::uint32_t> number() {
    if (at_end() || !is_digit(text_[pos_])) return std::nullopt;
    std::uint64_t value = 0;
    while (!at_end() && is_digit(text_[pos_])) {
      value = value * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
      if (value > UINT32_MAX) return std::nullopt;
      ++pos_;
    }
    return static_cast<std::uint32_t>(value);
  }

  // A month name: a run of at least three ASCII letters whose first three
  // name a month; the rest of the run is ignored.
  std::optional<std::uint32_t> month_name() {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    std::size_t end = pos_;
    while (end < text_.size() && is_letter(text_[end])) ++end;
    if (end - pos_ < 3) return std::nullopt;
    const char prefix[3] = {ascii_lower(text_[pos_]), ascii_lower(text_[pos_ + 1]),
                            ascii_lower(text_[pos_ + 2])};
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
      if (kMonths[i] == std::string_view(prefix, 3)) {
        pos_ = end;
        return static_cast<std::uint32_t>(i + 1);
      }
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::uint32_t widen_two_digit_year(std::uint32_t year) {
  if (year > 99) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

// The date forms on an already trimmed text.
std::optional<double> read_date(std::string_view text) {
  Cursor in(text);
  std::optional<std::uint32_t> year, month, day;
  bool two_digit_rule = true;
  if (is_digit(in.peek())) {
    const auto first = in.number();
    if (!first) return std::nullopt;
    if (in.eat('-')) {
      if (*first > 99) {  // year-month-day
        two_digit_rule = false;
        year = first;
        month = in.number();
        if (!month || !in.eat('-')) return std::nullopt;
        day = in.number();
      } else if (is_letter(in.peek())) {  // day-month name-year
        day = first;
        month = in.month_name();
        if (!month || !in.eat('-')) return std::nullopt;
        year = in.number();
      } else {  // month-day-year
        month = first;
        day = in.number();
        if (!day || !in.eat('-')) return std::nullopt;
        year = in.number();
      }
    } else if (in.eat('/')) {  // month/day/year
      month = first;
      day = in.number();
      if (!day || !in.eat('/')) return std::nullopt;
      year = in.number();
    } else {
      return std::nullopt;
    }
  } else if (is_letter(in.peek())) {  // month name day[,] year
    month = in.month_name();
    if (!month) return std::nullopt;
    in.skip_spaces();
    day = in.number();
    if (!day) return std::nullopt;
    in.eat(',');
    in.skip_spaces();
    year = in.number();
  } else {
    return std::nullopt;
  }
  if (!year || !month || !day || !in.at_end()) return std::nullopt;
  const std::uint32_t full_year = two_digit_rule ? widen_two_digit_year(*year) : *year;
  return checked_ymd_to_serial(full_year, *month, *day);
}

// The time parts on an already trimmed text: the fraction of the day.
std::optional<double> read_time(std::string_view text) {
  Cursor in(text);
  if (!is_digit(in.peek())) return std::nullopt;
  auto hour = in.number();
  if (!hour || !in.eat(':')) return std::nullopt;
  const auto minute = in.number();
  if (!minute) return std::nullopt;
  std::uint32_t second = 0;
  if (in.eat(':')) {
    const auto s = in.number();
    if (!s) return std::nullopt;
    second = *s;
  }
  const std::string_view rest = trim_white_space(in.rest());
  if (rest.empty()) {
    if (*hour > 23) return std::nullopt;
  } else if (rest.size() == 2 && (ascii_lower(rest[0]) == 'a' || ascii_lower(rest[0]) == 'p') &&
             ascii_lower(rest[1]) == 'm') {
    if (*hour < 1 || *hour > 12) return std::nullopt;
    const bool pm = ascii_lower(rest[0]) == 'p';
    if (pm && *hour != 12) *hour += 12;
    if (!pm && *hour == 12) *hour = 0;
  } else {
    return std::nullopt;
  }
  if (*minute >= 60 || second >= 60) return std::nullopt;
  return (static_cast<double>(second) +
          (static_cast<double>(*minute) * 60 + static_cast<double>(*hour) * 3600)) /
         86400;
}

// A date, a space, then a time; each qualifying space is tried in turn.
std::optional<double> read_date_time(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ' || i + 1 >= text.size() || !is_digit(text[i + 1])) continue;
    if (text.find(':', i + 1) == std::string_view::npos) continue;
    const auto date = read_date(trim_white_space(text.substr(0, i)));
    if (!date) continue;
    const auto time = read_time(trim_white_space(text.substr(i + 1)));
    if (!time) continue;
    return *date + *time;
  }
  return std::nullopt;
}

// A field of one or two digits at `i`; advances past it.
std::optional<std::uint32_t> clock_field(std::string_view text, std::size_t& i) {
  std::size_t end = i;
  while (end < text.size() && end - i < 3 && is_digit(text[end])) ++end;
  if (end == i || end - i > 2) return std::nullopt;
  std::uint32_t value = 0;
  for (; i < end; ++i) value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  return value;
}

std::expected<double, DateSerialParseError> or_error(std::optional<double> value,
                                                     std::string_view input,
                                                     std::string_view expected) {
  if (value) return *value;
  return std::unexpected(DateSerialParseError{std::string(input), expected});
}

}  // namespace

std::optional<double> parse_date_time_serial(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (auto date = read_date(trimmed)) return date;
  if (auto date_time = read_date_time(trimmed)) return date_time;
  return read_time(trimmed);
}

std::optional<double> parse_clock_time(std::string_view text) {
  std::size_t i = 0;
  auto hour = clock_field(text, i);
  if (!hour || i >= text.size() || text[i] != ':') return std::nullopt;
  ++i;
  const auto minute = clock_field(text, i);
  if (!minute || *minute > 59) return std::nullopt;
  std::uint32_t second = 0;
  if (i < text.size() && text[i] == ':') {
    ++i;
    const auto s = clock_field(text, i);
    if (!s || *s > 60) return std::nullopt;
    second = *s == 60 ? 59 : *s;
  }
  if (i == text.size()) {
    if (*hour > 23) return std::nullopt;
  } else {
    const std::string_view marker = text.substr(i + white_space_run(text, i));
    if (marker.size() != 2 || ascii_lower(marker[1]) != 'm') return std::nullopt;
    const char half = ascii_lower(marker[0]);
    if ((half != 'a' && half != 'p') || *hour < 1 || *hour > 12) return std::nullopt;
    *hour = *hour % 12 + (half == 'p' ? 12 : 0);
  }
  return static_cast<double>(*hour * 3600 + *minute * 60 + second) / 86400;
}

std::expected<double, DateSerialParseError> parse_date(std::string_view text) {
  return or_error(read_date(trim_white_space(text)), text, kExpectedDate);
}

std::expected<double, DateSerialParseError> parse_date_time(std::string_view text) {
  return or_error(read_date_time(trim_white_space(text)), text, kExpectedDateTime);
}

std::expected<double, DateSerialParseError> parse_time(std::string_view text) {
  return or_error(read_time(trim_white_space(text)), text, kExpectedTime);
}

}  // namespace vek::types
