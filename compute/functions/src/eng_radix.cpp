// The twelve conversions between binary, octal, decimal and hexadecimal:
// ten-digit texts with negative numbers in two's complement.
#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using namespace detail;

enum class Notation { Binary, Octal, Decimal, Hex };

struct NotationInfo {
  unsigned radix;
  unsigned bits;              // two's complement width of the ten digits
  std::string_view invalid;   // the closing piece of the invalid-text message
  std::string_view range;     // the closing piece of a conversion's range message
};

constexpr NotationInfo info(Notation n) {
  switch (n) {
    case Notation::Binary:
      return {2, 10, "' is not a valid binary number", " is out of range for binary conversion"};
    case Notation::Octal:
      return {8, 30, "' is not a valid octal number", " is out of range for octal conversion"};
    case Notation::Hex:
      return {16, 40, "' is not a valid hexadecimal number", " is out of range for hex conversion"};
    case Notation::Decimal:
      break;
  }
  return {10, 0, "", ""};
}

// The value of a text in binary, octal or hexadecimal notation: 1 to 10
// digits of the radix, negative when the value reaches half the ten-digit
// range. A binary text is negative only with all ten digits, its first 1.
std::optional<std::int64_t> read_notation(std::string_view text, Notation n) {
  const NotationInfo i = info(n);
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text) {
    const bool ok = n == Notation::Hex ? ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
                                       : (c >= '0' && c < static_cast<char>('0' + i.radix));
    if (!ok) return std::nullopt;
  }
  auto value = parse_integer_radix(text, i.radix);
  if (!value) return std::nullopt;
  const std::int64_t half = std::int64_t{1} << (i.bits - 1);
  if (*value >= half) *value -= std::int64_t{1} << i.bits;
  return *value;
}

// A value in the fewest digits, or ten digits of two's complement when it
// is negative; hexadecimal letters upper case.
std::string write_notation(std::int64_t value, Notation n) {
  const NotationInfo i = info(n);
  auto v = static_cast<std::uint64_t>(value);
  if (value < 0) v += std::uint64_t{1} << i.bits;
  constexpr char kDigits[] = "0123456789ABCDEF";
  char buf[64];
  std::size_t len = 0;
  do {
    buf[len++] = kDigits[v % i.radix];
    v /= i.radix;
  } while (v != 0);
  std::string out;
  out.reserve(len);
  while (len > 0) out.push_back(buf[--len]);
  return out;
}

// The range of a target notation, -2^(bits-1) to 2^(bits-1) - 1.
bool fits(std::int64_t value, Notation to) {
  const std::int64_t half = std::int64_t{1} << (info(to).bits - 1);
  return value >= -half && value < half;
}

// Pads the text to `places` digits when the call gives them; a negative
// value's text is never changed.
CellValue apply_places(std::string text, std::span<const CellValue> args, bool negative) {
  if (args.size() < 2) return CellValue::from_text(text);
  auto places = number_arg(args, 1);
  if (!places) return places.error();
  if (negative) return CellValue::from_text(text);
  const std::int64_t p = types::trunc_to_i64(*places);
  if (p < 0 || p > 10)
    return error_with(CellErrorKind::Num, fmt::format("places must be between 0 and 10, got {}", p));
  if (static_cast<std::int64_t>(text.size()) > p)
    return error_with(CellErrorKind::Num,
                      fmt::format("result '{}' has {} digits which exceeds places={}", text, text.size(), p));
  text.insert(0, static_cast<std::size_t>(p) - text.size(), '0');
  return CellValue::from_text(text);
}

// The function names, by source and target notation.
constexpr std::string_view kNames[4][4] = {
    {"", "BIN2OCT", "BIN2DEC", "BIN2HEX"},
    {"OCT2BIN", "", "OCT2DEC", "OCT2HEX"},
    {"DEC2BIN", "DEC2OCT", "", "DEC2HEX"},
    {"HEX2BIN", "HEX2OCT", "HEX2DEC", ""},
};

template <Notation From, Notation To>
CellValue convert(std::span<const CellValue> args) {
  constexpr std::string_view name = kNames[static_cast<int>(From)][static_cast<int>(To)];
  std::int64_t value = 0;
  if constexpr (From == Notation::Decimal) {
    auto x = number_arg(args, 0);
    if (!x) return x.error();
    value = types::trunc_to_i64(*x);
  } else {
    auto text = text_arg(args, 0);
    if (!text) return text.error();
    std::string trimmed(types::trim_white_space(text->view()));
    if (From == Notation::Hex) trimmed = types::unicode_uppercase(trimmed);
    auto read = read_notation(trimmed, From);
    if (!read)
      return error_with(CellErrorKind::Num, fmt::format("{}: value '{}{}", name, trimmed, info(From).invalid));
    value = *read;
  }
  if constexpr (To == Notation::Decimal) {
    return number(static_cast<double>(value));
  } else {
    // A wider notation holds every value of a narrower one.
    if (info(To).bits < info(From).bits || From == Notation::Decimal) {
      if (!fits(value, To)) {
        if (From == Notation::Decimal && To == Notation::Binary)
          return error_with(CellErrorKind::Num,
                            fmt::format("DEC2BIN: value {} is out of range (-512 to 511)", value));
        return error_with(CellErrorKind::Num, fmt::format("{}: value {}{}", name, value, info(To).range));
      }
    }
    return apply_places(write_notation(value, To), args, value < 0);
  }
}

using N = Notation;

constexpr BodyRow kBodies[] = {
    over_values("BIN2DEC", convert<N::Binary, N::Decimal>), over_values("BIN2HEX", convert<N::Binary, N::Hex>),
    over_values("BIN2OCT", convert<N::Binary, N::Octal>),   over_values("DEC2BIN", convert<N::Decimal, N::Binary>),
    over_values("DEC2HEX", convert<N::Decimal, N::Hex>),    over_values("DEC2OCT", convert<N::Decimal, N::Octal>),
    over_values("HEX2BIN", convert<N::Hex, N::Binary>),     over_values("HEX2DEC", convert<N::Hex, N::Decimal>),
    over_values("HEX2OCT", convert<N::Hex, N::Octal>),      over_values("OCT2BIN", convert<N::Octal, N::Binary>),
    over_values("OCT2DEC", convert<N::Octal, N::Decimal>),  over_values("OCT2HEX", convert<N::Octal, N::Hex>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> eng_radix_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
