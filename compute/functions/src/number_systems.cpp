// BASE and DECIMAL (integers written in a radix from 2 to 36), ROMAN and
// ARABIC (Roman numerals).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using namespace detail;

// An error argument whole, else the number (a failure #VALUE!).
std::expected<double, CellValue> read_number(const CellValue& arg) {
  if (arg.is_error()) return std::unexpected(arg);
  auto n = number_of(arg);
  if (!n) return std::unexpected(value_error());
  return *n;
}

bool radix_in_range(std::uint32_t r) { return r >= 2 && r <= 36; }

CellValue base_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args.first(2))) return *e;
  auto number = read_number(args[0]);
  if (!number) return number.error();
  auto radix = read_number(args[1]);
  if (!radix) return radix.error();
  const std::int64_t n = types::trunc_to_i64(*number);
  const std::uint32_t r = types::trunc_to_u32(*radix);
  std::uint64_t min_length = 0;
  if (args.size() > 2) {
    if (args[2].is_error()) return args[2];
    auto m = types::coerce_to_number(args[2]);
    if (!m) return CellValue::error(m.error());
    min_length = types::trunc_to_u64(*m);
  }
  if (!radix_in_range(r)) return error_with(CellErrorKind::Num, fmt::format("BASE: radix must be 2-36, got {}", r));
  if (n < 0) return error_with(CellErrorKind::Num, fmt::format("BASE: number must be >= 0, got {}", n));
  if (min_length > 255)
    return error_with(CellErrorKind::Num, fmt::format("BASE: min_length must be <= 255, got {}", min_length));
  constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string digits;
  auto rest = static_cast<std::uint64_t>(n);
  do {
    digits.push_back(kDigits[rest % r]);
    rest /= r;
  } while (rest != 0);
  if (digits.size() < min_length) digits.append(min_length - digits.size(), '0');
  std::reverse(digits.begin(), digits.end());
  return CellValue::from_text(digits);
}

CellValue decimal_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  auto text = types::coerce_to_text(args[0]);
  if (!text) return CellValue::error(text.error());
  auto radix = read_number(args[1]);
  if (!radix) return radix.error();
  const std::uint32_t r = types::trunc_to_u32(*radix);
  if (!radix_in_range(r)) return error_with(CellErrorKind::Num, fmt::format("DECIMAL: radix must be 2-36, got {}", r));
  if (text->empty()) return error_with(CellErrorKind::Num, "DECIMAL: text must not be empty");
  auto value = parse_integer_radix(*text, r);
  if (!value) return error_with(CellErrorKind::Num, fmt::format("DECIMAL: '{}' is not valid in base {}", *text, r));
  return number(static_cast<double>(*value));
}

// ---------------------------------------------------------------------------
// ROMAN and ARABIC

struct RomanPair {
  std::uint16_t value;
  std::string_view symbol;
};

// The classic pairs, then the pairs each form adds (form f adds those whose
// `forms` mask has bit f).
constexpr RomanPair kClassic[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                                  {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},   {4, "IV"},  {1, "I"}};
struct FormPair {
  RomanPair pair;
  std::uint8_t forms;
};
constexpr FormPair kFormPairs[] = {
    {{999, "IM"}, 0b10000}, {{995, "VM"}, 0b11000}, {{990, "XM"}, 0b11100}, {{950, "LM"}, 0b11110},
    {{499, "ID"}, 0b10000}, {{495, "VD"}, 0b11000}, {{490, "XD"}, 0b11100}, {{450, "LD"}, 0b11110},
    {{95, "VC"}, 0b11110},  {{45, "VL"}, 0b11110},
};

std::string roman_numeral(std::int64_t n, std::int64_t form) {
  std::array<RomanPair, std::size(kClassic) + std::size(kFormPairs)> table{};
  std::size_t count = 0;
  for (const RomanPair& p : kClassic) table[count++] = p;
  for (const FormPair& p : kFormPairs)
    if ((p.forms >> form) & 1) table[count++] = p.pair;
  std::stable_sort(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(count),
                   [](const RomanPair& a, const RomanPair& b) { return a.value > b.value; });
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    while (n >= table[i].value) {
      out += table[i].symbol;
      n -= table[i].value;
    }
  }
  return out;
}

CellValue roman_body(std::span<const CellValue> args) {
  auto number = read_number(args[0]);
  if (!number) return number.error();
  const std::int64_t n = types::trunc_to_i64(*number);
  std::int64_t form = 0;
  if (args.size() > 1) {
    if (args[1].is_boolean()) {
      form = args[1].as_boolean() ? 0 : 4;
    } else {
      auto f = read_number(args[1]);
      if (!f) return f.error();
      form = types::trunc_to_i64(*f);
    }
  }
  if (form < 0 || form > 4)
    return error_with(CellErrorKind::Value, fmt::format("ROMAN: form must be 0-4, got {}", form));
  if (n < 1 || n > 3999)
    return error_with(CellErrorKind::Value, fmt::format("ROMAN: number must be 1-3999, got {}", n));
  return CellValue::from_text(roman_numeral(n, form));
}

int roman_value(char32_t c) {
  switch (c) {
    case 'I':
      return 1;
    case 'V':
      return 5;
    case 'X':
      return 10;
    case 'L':
      return 50;
    case 'C':
      return 100;
    case 'D':
      return 500;
    case 'M':
      return 1000;
    default:
      return 0;
  }
}

CellValue arabic_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto text = types::coerce_to_text(args[0]);
  if (!text) return CellValue::error(text.error());
  const std::string upper = types::unicode_uppercase(types::trim_white_space(*text));
  std::string_view s = upper;
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  std::int64_t total = 0;
  int right = 0;  // the value of the character read just before, to the right
  for (std::size_t end = s.size(); end > 0;) {
    const std::size_t start = types::previous_char_start(s, end);
    std::size_t at = start;
    const int value = roman_value(types::next_char(s, at));
    if (value == 0)
      return error_with(CellErrorKind::Value,
                        fmt::format("ARABIC: invalid Roman numeral character '{}'", s.substr(start, end - start)));
    total += value < right ? -value : value;
    right = value;
    end = start;
  }
  return number(static_cast<double>(negative ? -total : total));
}

constexpr BodyRow kBodies[] = {
    over_values("BASE", base_body),
    over_values("DECIMAL", decimal_body),
    over_values("ROMAN", roman_body),
    over_values("ARABIC", arabic_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> number_systems_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
