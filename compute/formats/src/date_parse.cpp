#include "vek/formats/date_parse.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "text_fields.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/text.hpp"

namespace vek::formats {
namespace {

using detail::signed_field;
using detail::split_fields;

constexpr std::string_view kIsoFormat = "yyyy-mm-dd";
constexpr std::string_view kSlashFormat = "M/d/yyyy";
constexpr std::string_view kNamedMonthFormat = "d-mmm-yyyy";
// The year of a typed date that names none.
constexpr std::int32_t kTypedDefaultYear = 2000;

std::vector<std::string_view> split_on_space(std::string_view s) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  std::size_t start = std::string_view::npos;
  while (i < s.size()) {
    std::size_t next = i;
    const bool space = types::is_white_space(types::next_char(s, next));
    if (space) {
      if (start != std::string_view::npos) tokens.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i = next;
  }
  if (start != std::string_view::npos) tokens.push_back(s.substr(start));
  return tokens;
}

std::optional<std::uint32_t> unsigned_field(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::int64_t pivot_year(std::int64_t y) {
  if (y >= 0 && y <= 29) return 2000 + y;
  if (y >= 30 && y <= 99) return 1900 + y;
  return y;
}

std::optional<double> validated_serial(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 9999) return std::nullopt;
  return types::checked_ymd_to_serial(static_cast<std::uint32_t>(year), static_cast<std::uint32_t>(month),
                                      static_cast<std::uint32_t>(day));
}

std::optional<ParsedDate> word_form(std::string_view text, const LocaleInfo& locale, std::int32_t default_year) {
  std::string spaced(text);
  for (char& c : spaced) {
    if (c == ',') c = ' ';
  }
  const std::vector<std::string_view> tokens = split_on_space(spaced);
  if (tokens.size() < 2) return std::nullopt;
  std::optional<std::uint32_t> day;
  std::optional<std::uint32_t> month = match_month_name(tokens[0], locale);
  std::optional<std::uint32_t> second = unsigned_field(tokens[1]);
  if (month && second) {
    day = second;
  } else {
    day = unsigned_field(tokens[0]);
    month = match_month_name(tokens[1], locale);
    if (!day || !month) return std::nullopt;
  }
  std::int64_t year = default_year;
  if (tokens.size() >= 3) {
    const auto y = signed_field<std::int32_t>(tokens[2]);
    if (!y) return std::nullopt;
    year = pivot_year(*y);
  }
  const auto serial = validated_serial(year, *month, *day);
  if (!serial) return std::nullopt;
  return ParsedDate{std::string(kNamedMonthFormat), *serial};
}

// The English month abbreviation ("jan" to "dec", any ASCII case) that a
// three-letter piece is.
std::optional<std::int32_t> english_month_abbr(std::string_view piece) {
  static constexpr std::array<std::string_view, 12> kMonthAbbr = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  if (piece.size() != 3) return std::nullopt;
  for (std::size_t i = 0; i < kMonthAbbr.size(); ++i) {
    if (types::eq_ignore_ascii_case(piece, kMonthAbbr[i])) return static_cast<std::int32_t>(i + 1);
  }
  return std::nullopt;
}

std::optional<std::int32_t> four_digit_year(std::string_view piece) {
  if (piece.size() != 4) return std::nullopt;
  return signed_field<std::int32_t>(piece);
}

// The serial of a fixed form's date: years 1900 to 2200, serial 1 or more.
std::optional<double> fixed_form_serial(std::int32_t y, std::int32_t m, std::int32_t d) {
  if (y < 1900 || y > 2200 || m < 1 || m > 12 || d < 1) return std::nullopt;
  if (static_cast<std::uint32_t>(d) > types::days_in_month(y, static_cast<std::uint32_t>(m))) return std::nullopt;
  const double serial = types::ymd_to_serial(y, m, d);
  if (!std::isfinite(serial) || serial < 1) return std::nullopt;
  return serial;
}

// The fixed English forms of a typed date: the first whose pieces read decides.
std::optional<double> fixed_date_forms(std::string_view t) {
  // month/day/year
  if (auto p = split_fields(t, '/'); p.size() == 3) {
    auto m = signed_field<std::int32_t>(p[0]);
    auto d = signed_field<std::int32_t>(p[1]);
    auto y = four_digit_year(p[2]);
    if (m && d && y) return fixed_form_serial(*y, *m, *d);
  }
  const auto dashed = split_fields(t, '-');
  // year-month-day
  if (dashed.size() == 3) {
    auto y = four_digit_year(dashed[0]);
    auto m = signed_field<std::int32_t>(dashed[1]);
    auto d = signed_field<std::int32_t>(dashed[2]);
    if (y && m && d) return fixed_form_serial(*y, *m, *d);
  }
  // day-month name-year
  if (dashed.size() == 3) {
    auto d = signed_field<std::int32_t>(dashed[0]);
    auto m = english_month_abbr(dashed[1]);
    auto y = four_digit_year(dashed[2]);
    if (d && m && y) return fixed_form_serial(*y, *m, *d);
  }
  // month name day, year
  if (t.size() > 3 && t.find(' ') == 3) {
    if (auto m = english_month_abbr(t.substr(0, 3))) {
      const std::string_view rest = types::trim_white_space(t.substr(4));
      const std::size_t comma = rest.find(',');
      if (comma != std::string_view::npos) {
        auto d = signed_field<std::int32_t>(types::trim_white_space(rest.substr(0, comma)));
        auto y = four_digit_year(types::trim_white_space(rest.substr(comma + 1)));
        if (d && y) return fixed_form_serial(*y, *m, *d);
      }
    }
  }
  return std::nullopt;
}

// A digit and one of "/", "-" and ",".
bool has_date_separator(std::string_view t) {
  bool digit = false;
  bool sep = false;
  for (char c : t) {
    digit = digit || (c >= '0' && c <= '9');
    sep = sep || c == '/' || c == '-' || c == ',';
  }
  return digit && sep;
}

}  // namespace

std::optional<std::uint32_t> match_month_name(std::string_view token, const LocaleInfo& locale) {
  const std::string lowered = types::unicode_lowercase(token);
  for (std::size_t m = 0; m < 12; ++m) {
    const std::string abbr = types::unicode_lowercase(locale.month_abbreviations[m]);
    if (!abbr.empty() && std::string_view(lowered).starts_with(abbr)) return static_cast<std::uint32_t>(m + 1);
  }
  for (std::size_t m = 0; m < 12; ++m) {
    if (lowered == types::unicode_lowercase(locale.month_names[m])) return static_cast<std::uint32_t>(m + 1);
  }
  return std::nullopt;
}

std::optional<char> first_date_field_letter(std::string_view pattern) {
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = pattern.find(c, i + 1);
      i = close == std::string_view::npos ? pattern.size() : close + 1;
      continue;
    }
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == 'M' || c == 'd' || c == 'y') {
      std::size_t end = i;
      while (end < pattern.size() && pattern[end] == c) ++end;
      const bool before_ok = i == 0 || !is_letter(pattern[i - 1]);
      const bool after_ok = end == pattern.size() || !is_letter(pattern[end]);
      if (before_ok && after_ok) return c;
      i = end;
      continue;
    }
    ++i;
  }
  return std::nullopt;
}

std::optional<ParsedDate> parse_date_text(std::string_view text_in, const LocaleInfo& locale,
                                          std::int32_t default_year) {
  const std::string_view text = types::trim_white_space(text_in);
  if (text.empty()) return std::nullopt;

  // ISO form: year-month-day, no pivot.
  if (auto pieces = split_fields(text, '-', 3); pieces.size() == 3) {
    const auto y = signed_field<std::int32_t>(pieces[0]);
    const auto m = unsigned_field(pieces[1]);
    const auto d = unsigned_field(pieces[2]);
    if (y && m && d) {
      if (auto serial = validated_serial(*y, *m, *d)) return ParsedDate{std::string(kIsoFormat), *serial};
    }
  }

  // Slash form: the locale decides whether the day or the month comes first.
  if (auto pieces = split_fields(text, '/'); pieces.size() == 3) {
    const auto a = unsigned_field(pieces[0]);
    const auto b = unsigned_field(pieces[1]);
    const auto y = signed_field<std::int32_t>(pieces[2]);
    if (a && b && y) {
      const bool day_first = first_date_field_letter(locale.short_date_pattern) == 'd';
      const std::uint32_t day = day_first ? *a : *b;
      const std::uint32_t month = day_first ? *b : *a;
      if (auto serial = validated_serial(pivot_year(*y), month, day))
        return ParsedDate{std::string(kSlashFormat), *serial};
    }
  }

  // Hyphen form with a month name: day-month-year.
  if (auto pieces = split_fields(text, '-', 3); pieces.size() == 3) {
    const auto d = unsigned_field(pieces[0]);
    const auto m = match_month_name(pieces[1], locale);
    const auto y = signed_field<std::int32_t>(pieces[2]);
    if (d && m && y) {
      if (auto serial = validated_serial(pivot_year(*y), *m, *d))
        return ParsedDate{std::string(kNamedMonthFormat), *serial};
    }
  }

  return word_form(text, locale, default_year);
}

std::optional<double> parse_typed_date(std::string_view text, const LocaleInfo& locale) {
  const std::string_view t = types::trim_white_space(text);
  if (auto parsed = parse_date_text(t, locale, kTypedDefaultYear)) return parsed->serial;
  if (has_date_separator(t)) return fixed_date_forms(t);
  return std::nullopt;
}

}  // namespace vek::formats
