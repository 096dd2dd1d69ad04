#include "vek/formats/format_detection.hpp"

#include <array>

#include "vek/types/text.hpp"

namespace vek::formats {
namespace {

constexpr std::string_view kTimeFormat = "h:mm:ss AM/PM";

bool is_general(std::string_view code) { return types::eq_ignore_ascii_case(code, "general"); }

bool contains_any(std::string_view s, std::string_view bytes) { return s.find_first_of(bytes) != std::string_view::npos; }

bool has_am_pm(std::string_view s) {
  std::string upper(s);
  for (char& c : upper) c = types::ascii_upper(c);
  return upper.find("AM/PM") != std::string::npos || upper.find("A/P") != std::string::npos;
}

bool is_fraction_neighbour(char c) { return c == '#' || c == '?' || (c >= '0' && c <= '9'); }

constexpr std::array<std::string_view, 10> kCurrencyCodes = {"CHF", "CA$", "A$",  "HK$", "NT$",
                                                             "S$",  "R$",  "Mex$", "AED", "SAR"};

}  // namespace

std::string strip_format_literals(std::string_view code) {
  std::string out;
  out.reserve(code.size());
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    if (c == '\\' && i + 1 < code.size()) {
      // The escaped character is dropped whole, however many bytes it has.
      ++i;
      types::next_char(code, i);
    } else if (c == '[' || c == '"') {
      const std::size_t close = code.find(c == '[' ? ']' : '"', i + 1);
      i = close == std::string_view::npos ? code.size() : close + 1;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

bool has_time_tokens(std::string_view s) { return contains_any(s, "hHsS") || has_am_pm(s); }

bool has_date_tokens(std::string_view s) { return contains_any(s, "yYdD"); }

namespace {

// Date or time letters in a stripped code; an "s" right after "#" or "0"
// is no second ("0s").
bool datetime_letters(std::string_view s) {
  if (contains_any(s, "yYdDhH") || has_am_pm(s)) return true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 's' && s[i] != 'S') continue;
    if (i == 0 || (s[i - 1] != '#' && s[i - 1] != '0')) return true;
  }
  return false;
}

std::string without_currency_codes(std::string s) {
  for (std::string_view c : kCurrencyCodes) {
    for (std::size_t at = s.find(c); at != std::string::npos; at = s.find(c, at)) s.erase(at, c.size());
  }
  return s;
}

}  // namespace

bool detect_datetime_format(std::string_view code) {
  if (code.empty() || code == "@" || is_general(code)) return false;
  return datetime_letters(strip_format_literals(code));
}

FormatCategory classify_format_category(std::string_view code) {
  if (code.empty()) return FormatCategory::General;
  if (code == "@") return FormatCategory::Text;
  if (is_general(code)) return FormatCategory::General;
  const std::string s = strip_format_literals(code);
  // The letters of a currency code ("CHF", "AED") are no hours or days here.
  const std::string letters = without_currency_codes(s);
  if (datetime_letters(letters)) {
    return has_time_tokens(letters) && !has_date_tokens(letters) ? FormatCategory::Time : FormatCategory::Date;
  }
  if (s.find('%') != std::string::npos) return FormatCategory::Percentage;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if ((s[i] == 'E' || s[i] == 'e') && (s[i + 1] == '+' || s[i + 1] == '-')) return FormatCategory::Scientific;
  }
  if (s.size() >= 3) {
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
      if (s[i] == '/' && is_fraction_neighbour(s[i - 1]) && is_fraction_neighbour(s[i + 1])) {
        return FormatCategory::Fraction;
      }
    }
  }
  if (code.starts_with("_(")) return FormatCategory::Accounting;
  static constexpr std::array<std::string_view, 10> kSymbols = {
      "$", "\u00a3", "\u00a5", "\u0e3f", "\u20a9", "\u20ac", "\u20b1", "\u20b9", "\u20ba", "\u20bd"};
  for (std::string_view symbol : kSymbols) {
    if (s.find(symbol) != std::string::npos) return FormatCategory::Currency;
  }
  for (std::string_view c : kCurrencyCodes) {
    if (s.find(c) != std::string::npos) return FormatCategory::Currency;
  }
  for (std::string_view special : {"00000", "00000-0000", "000-00-0000", "(###) ###-####"}) {
    if (code == special) return FormatCategory::Special;
  }
  if (contains_any(s, "#0")) return FormatCategory::Number;
  return FormatCategory::Custom;
}

TimeValue build_time_value(std::uint32_t hour, std::uint32_t minute, std::uint32_t second,
                           std::optional<std::string_view> current_code) {
  TimeValue out;
  out.value = (static_cast<double>(hour) * 3600 + static_cast<double>(minute) * 60 + static_cast<double>(second)) /
              86400;
  bool keep = false;
  if (current_code) {
    const std::string s = strip_format_literals(*current_code);
    keep = (!current_code->empty() && has_time_tokens(s) && !has_date_tokens(s)) ||
           detect_datetime_format(*current_code);
  }
  if (!keep) out.format = std::string(kTimeFormat);
  return out;
}

}  // namespace vek::formats
