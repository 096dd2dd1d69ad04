#pragma once
// Questions asked of the raw text of a number-format code, with its quoted
// text, bracket groups and escapes removed: does it show dates or times,
// which category does it belong to, and which code suits an entered time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vek/formats/format_category.hpp"

namespace vek::formats {

// The code without "\x" escapes, "[...]" groups and quoted text.
std::string strip_format_literals(std::string_view code);

// Whether the code formats dates or times ("General" and "@" do not).
bool detect_datetime_format(std::string_view code);

// Tests on a stripped code: hour, second or AM/PM letters; year or day letters.
bool has_time_tokens(std::string_view stripped);
bool has_date_tokens(std::string_view stripped);

FormatCategory classify_format_category(std::string_view code);

struct TimeValue {
  std::optional<std::string> format;  // none: keep the cell's current format
  double value = 0;                   // the time as a fraction of a day
};

// A time entered as hours, minutes and seconds, and the format its cell gets.
TimeValue build_time_value(std::uint32_t hour, std::uint32_t minute, std::uint32_t second,
                           std::optional<std::string_view> current_code);

}  // namespace vek::formats
