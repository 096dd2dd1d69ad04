// The character functions: LEN, LEFT, RIGHT and MID (the byte-named forms
// evaluate exactly as these), EXACT, T, REPT, CHAR, CODE, UNICHAR and
// UNICODE. Lengths and positions count characters.
#include <algorithm>
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

// The longest text REPT builds, in characters.
constexpr std::uint64_t kReptLimit = 32767;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// CHAR's characters for the codes 128 to 255: the Mac OS Roman character set
// with the euro sign at 219.
constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

CellValue text_value(std::string_view s) { return CellValue::from_text(s); }

CellValue one_char(char32_t c) {
  std::string out;
  types::append_utf8(out, c);
  return CellValue::from_text(out);
}

// The code of CHAR and UNICHAR: clamped to 0 to 4294967295, truncated.
std::uint32_t char_code(double x) noexcept {
  if (!(x > 0)) return 0;
  if (x >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(x);
}

std::string code_message(std::string_view name, std::uint32_t code, std::string_view tail) {
  std::string message(name);
  message += ": code ";
  message += std::to_string(code);
  message += tail;
  return message;
}

CellValue len_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  return CellValue::number(static_cast<double>(types::char_count(text->view())));
}

// LEFT and RIGHT: the first or last n characters.
CellValue left_right(std::span<const CellValue> args, bool left) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  double x = 1;
  if (args.size() > 1) {
    auto n = read_number_arg(args[1]);
    if (!n) return n.error();
    x = *n;
  }
  if (x < 0) return value_error_got(left ? "LEFT" : "RIGHT", "num_chars must be >= 0", x);
  const std::uint64_t n = types::trunc_to_u64(x);
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  const std::string_view s = text->view();
  if (left) return text_value(s.substr(0, types::char_offset(s, n)));
  const std::uint64_t length = types::char_count(s);
  if (n >= length) return text_value(s);
  return text_value(s.substr(types::char_offset(s, length - n)));
}

CellValue left_body(std::span<const CellValue> args) { return left_right(args, true); }
CellValue right_body(std::span<const CellValue> args) { return left_right(args, false); }

CellValue mid_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  auto start = read_number_arg(args[1]);
  if (!start) return start.error();
  if (*start < 1) return value_error_got("MID", "start_num must be >= 1", *start);
  const std::uint64_t s = types::trunc_to_u64(*start);
  auto count = read_number_arg(args[2]);
  if (!count) return count.error();
  if (*count < 0) return value_error_got("MID", "num_chars must be >= 0", *count);
  const std::uint64_t n = types::trunc_to_u64(*count);
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  const std::string_view t = text->view();
  const std::uint64_t end = s - 1 > UINT64_MAX - n ? UINT64_MAX : s - 1 + n;
  const std::size_t from = types::char_offset(t, s - 1);
  const std::size_t to = from + types::char_offset(t.substr(from), end - (s - 1));
  return text_value(t.substr(from, to - from));
}

CellValue exact_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  auto a = read_text_arg(args[0]);
  if (!a) return a.error();
  auto b = read_text_arg(args[1]);
  if (!b) return b.error();
  return CellValue::boolean(a->view() == b->view());
}

CellValue t_body(std::span<const CellValue> args) {
  const CellValue& v = args[0];
  if (v.is_text() || v.is_error()) return v;
  return text_value("");
}

CellValue rept_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  auto times = read_number_arg(args[1]);
  if (!times) return times.error();
  if (*times < 0) return value_error_got("REPT", "number_times must be >= 0", *times);
  const std::uint64_t k = types::trunc_to_u64(*times);
  const std::string_view s = text->view();
  const std::uint64_t c = types::char_count(s);
  // c x k beyond the limit, the product never formed where it would wrap.
  if (c != 0 && k > kReptLimit / c) {
    std::string message = "REPT: result would exceed 32767 character limit (";
    message += std::to_string(c);
    message += " x ";
    message += std::to_string(k);
    message += ")";
    return CellValue::error(CellErrorKind::Value, message);
  }
  std::string out;
  if (c != 0) {
    out.reserve(s.size() * k);
    for (std::uint64_t i = 0; i < k; ++i) out += s;
  }
  return text_value(out);
}

CellValue char_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto x = read_number_arg(args[0]);
  if (!x) return x.error();
  const std::uint32_t code = char_code(*x);
  if (code < 1 || code > 255)
    return CellValue::error(CellErrorKind::Value, code_message("CHAR", code, " out of range, must be 1-255"));
  return one_char(code < 128 ? code : kMacRoman[code - 128]);
}

CellValue unichar_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto x = read_number_arg(args[0]);
  if (!x) return x.error();
  const std::uint32_t code = char_code(*x);
  if (code < 1 || code > kLastCodePoint)
    return CellValue::error(CellErrorKind::Value, code_message("UNICHAR", code, " out of range, must be 1-1114111"));
  if (code >= 0xD800 && code <= 0xDFFF)
    return CellValue::error(CellErrorKind::Value,
                            code_message("UNICHAR", code, " is in surrogate pair range (U+D800-U+DFFF)"));
  return one_char(code);
}

// CODE and UNICODE: the code point of the first character (a byte that is
// not UTF-8 gives its own value).
CellValue first_code(std::span<const CellValue> args, std::string_view empty_message) {
  if (args[0].is_error()) return args[0];
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  const std::string_view s = text->view();
  if (s.empty()) return CellValue::error(CellErrorKind::Value, empty_message);
  std::size_t i = 0;
  char32_t c = types::next_char(s, i);
  if (types::is_raw_byte(c)) c -= types::kRawByteBase;
  return CellValue::number(static_cast<double>(c));
}

CellValue code_body(std::span<const CellValue> args) { return first_code(args, "CODE: text must not be empty"); }
CellValue unicode_body(std::span<const CellValue> args) {
  return first_code(args, "UNICODE: text must not be empty");
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("LEN", len_body),         detail::over_values("LENB", len_body),
    detail::over_values("LEFT", left_body),       detail::over_values("LEFTB", left_body),
    detail::over_values("RIGHT", right_body),     detail::over_values("RIGHTB", right_body),
    detail::over_values("MID", mid_body),         detail::over_values("MIDB", mid_body),
    detail::over_values("EXACT", exact_body),     detail::over_values("T", t_body),
    detail::over_values("REPT", rept_body),       detail::over_values("CHAR", char_body),
    detail::over_values("CODE", code_body),       detail::over_values("UNICHAR", unichar_body),
    detail::over_values("UNICODE", unicode_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_chars_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
