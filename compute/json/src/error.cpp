#include "vek/json/error.hpp"

#include <fmt/format.h>
#include <cmath>
#include <utf8proc.h>

#include "vek/json/writer.hpp"
#include "vek/types/text.hpp"

namespace vek::json {

JsonError::JsonError(std::string reason) : reason_(std::move(reason)), message_(reason_) {}

JsonError::JsonError(std::string reason, std::size_t line, std::size_t column)
    : reason_(std::move(reason)),
      message_(fmt::format("{} at line {} column {}", reason_, line, column)),
      line_(line),
      column_(column) {}

namespace msg {

namespace {

// A code point written as \u{hex} in a message: control, format, separator
// (other than the space), surrogate, private-use and unassigned characters,
// and marks that extend the previous character.
bool escaped_in_message(utf8proc_int32_t c) {
  if (c == ' ') return false;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
      return true;
    default:
      break;
  }
  return utf8proc_get_property(c)->boundclass == UTF8PROC_BOUNDCLASS_EXTEND;
}

void append_names(std::string& out, std::span<const std::string_view> names) {
  if (names.size() == 1) {
    fmt::format_to(std::back_inserter(out), "`{}`", names[0]);
  } else if (names.size() == 2) {
    fmt::format_to(std::back_inserter(out), "`{}` or `{}`", names[0], names[1]);
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) out += ", ";
      fmt::format_to(std::back_inserter(out), "`{}`", names[i]);
    }
  }
}

}  // namespace

std::string found_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }
std::string found_integer(std::uint64_t n) { return fmt::format("integer `{}`", n); }
std::string found_integer(std::int64_t n) { return fmt::format("integer `{}`", n); }

std::string found_float(double d) {
  if (!std::isfinite(d)) {
    return fmt::format("floating point `{}`", std::isnan(d) ? "NaN" : (d < 0 ? "-inf" : "inf"));
  }
  return fmt::format("floating point `{}`", format_double(d));
}

std::string found_string(std::string_view s) {
  std::string out = "string \"";
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    char32_t c = types::next_char(s, i);
    if (types::is_raw_byte(c)) c = 0xFFFD;  // not UTF-8: shown as the replacement character
    switch (c) {
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (escaped_in_message(static_cast<utf8proc_int32_t>(c))) {
          fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else if (c == 0xFFFD && i - start == 1) {
          out += "\xEF\xBF\xBD";
        } else {
          out.append(s.substr(start, i - start));
        }
        break;
    }
  }
  out += '"';
  return out;
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string unknown_field(std::string_view key, std::span<const std::string_view> expected) {
  std::string out = fmt::format("unknown field `{}`, ", key);
  if (expected.empty()) {
    out += "there are no fields";
  } else {
    out += "expected ";
    append_names(out, expected);
  }
  return out;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
  std::string out = fmt::format("unknown variant `{}`, ", name);
  if (expected.empty()) {
    out += "there are no variants";
  } else {
    out += "expected ";
    append_names(out, expected);
  }
  return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}
std::string invalid_length(std::size_t n, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", n, expected);
}
std::string untagged_mismatch(std::string_view enum_name) {
  return fmt::format("data did not match any variant of untagged enum {}", enum_name);
}

std::string expect_struct(std::string_view name) { return fmt::format("struct {}", name); }
std::string expect_struct_len(std::string_view name, std::size_t n) {
  return fmt::format("struct {} with {} element{}", name, n, n == 1 ? "" : "s");
}
std::string expect_struct_variant(std::string_view e, std::string_view v) {
  return fmt::format("struct variant {}::{}", e, v);
}
std::string expect_struct_variant_len(std::string_view e, std::string_view v, std::size_t n) {
  return fmt::format("struct variant {}::{} with {} element{}", e, v, n, n == 1 ? "" : "s");
}
std::string expect_unit_struct(std::string_view name) { return fmt::format("unit struct {}", name); }
std::string expect_internally_tagged(std::string_view name) {
  return fmt::format("internally tagged enum {}", name);
}
std::string expect_adjacently_tagged(std::string_view name) {
  return fmt::format("adjacently tagged enum {}", name);
}
std::string expect_in_sequence(std::size_t n) {
  return fmt::format("{} element{} in sequence", n, n == 1 ? "" : "s");
}
std::string expect_array_of_length(std::size_t n) { return fmt::format("an array of length {}", n); }
std::string expect_tuple_of_size(std::size_t n) { return fmt::format("a tuple of size {}", n); }
std::string expect_variant_index(std::size_t n) { return fmt::format("variant index 0 <= i < {}", n); }

}  // namespace msg
}  // namespace vek::json
