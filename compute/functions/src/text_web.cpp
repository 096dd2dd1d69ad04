// ENCODEURL (percent-encoding of a text's UTF-8 bytes), BAHTTEXT (an amount
// of money in Thai words) and HYPERLINK (the text a link cell shows).
#include <cmath>
#include <cstdint>
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/arg_readers.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

constexpr std::size_t kTextLimit = 32767;

// ------------------------------------------------------------ ENCODEURL

bool is_unreserved(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
         b == '_' || b == '~';
}

CellValue encodeurl_body(std::span<const CellValue> args) {
  auto text = text_arg(args, 0);
  if (!text) return text.error();
  const std::string_view t = text->view();
  // Every output character is ASCII: the length is known before writing.
  std::size_t length = 0;
  for (const char c : t) length += is_unreserved(static_cast<unsigned char>(c)) ? 1 : 3;
  if (length > kTextLimit)
    return CellValue::error(CellErrorKind::Value, "ENCODEURL: result exceeds 32767 character limit");
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length);
  for (const char c : t) {
    const auto b = static_cast<unsigned char>(c);
    if (is_unreserved(b)) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return CellValue::from_text(out);
}

// ------------------------------------------------------------ BAHTTEXT

constexpr std::string_view kDigitWords[10] = {
    "\u0E28\u0E39\u0E19\u0E22\u0E4C",        // zero
    "\u0E2B\u0E19\u0E36\u0E48\u0E07",        // one
    "\u0E2A\u0E2D\u0E07",                    // two
    "\u0E2A\u0E32\u0E21",                    // three
    "\u0E2A\u0E35\u0E48",                    // four
    "\u0E2B\u0E49\u0E32",                    // five
    "\u0E2B\u0E01",                          // six
    "\u0E40\u0E08\u0E47\u0E14",              // seven
    "\u0E41\u0E1B\u0E14",                    // eight
    "\u0E40\u0E01\u0E49\u0E32",              // nine
};
// Units to hundred-thousands.
constexpr std::string_view kPlaceWords[6] = {
    "",
    "\u0E2A\u0E34\u0E1A",                    // ten
    "\u0E23\u0E49\u0E2D\u0E22",              // hundred
    "\u0E1E\u0E31\u0E19",                    // thousand
    "\u0E2B\u0E21\u0E37\u0E48\u0E19",        // ten thousand
    "\u0E41\u0E2A\u0E19",                    // hundred thousand
};
constexpr std::string_view kMillion = "\u0E25\u0E49\u0E32\u0E19";
constexpr std::string_view kUnitOne = "\u0E40\u0E2D\u0E47\u0E14";   // a final one
constexpr std::string_view kTwenty = "\u0E22\u0E35\u0E48";          // the two of twenty
constexpr std::string_view kMinus = "\u0E25\u0E1A";
constexpr std::string_view kBaht = "\u0E1A\u0E32\u0E17";
constexpr std::string_view kBahtExactly = "\u0E1A\u0E32\u0E17\u0E16\u0E49\u0E27\u0E19";
constexpr std::string_view kSatang = "\u0E2A\u0E15\u0E32\u0E07\u0E04\u0E4C";

// The Thai words of n (at least 1).
void thai_number_words(std::string& out, std::uint64_t n, bool after_million) {
  if (n >= 1000000) {
    thai_number_words(out, n / 1000000, false);
    out += kMillion;
    const std::uint64_t r = n % 1000000;
    if (r == 1) {
      out += kUnitOne;
    } else if (r != 0) {
      thai_number_words(out, r, true);
    }
    return;
  }
  std::uint64_t scale = 100000;
  for (int place = 5; place >= 0; --place, scale /= 10) {
    const auto digit = static_cast<int>(n / scale % 10);
    if (digit == 0) continue;
    if (place == 1 && digit == 1) {
      out += kPlaceWords[1];
    } else if (place == 1 && digit == 2) {
      out += kTwenty;
      out += kPlaceWords[1];
    } else if (place == 0 && digit == 1 && (n > 1 || after_million)) {
      out += kUnitOne;
    } else {
      out += kDigitWords[digit];
      out += kPlaceWords[place];
    }
  }
}

CellValue bahttext_body(std::span<const CellValue> args) {
  auto x = number_arg(args, 0);
  if (!x) return x.error();
  if (!std::isfinite(*x)) return CellValue::error(CellErrorKind::Value, "BAHTTEXT: non-finite number");
  const double a = std::fabs(*x);
  const CellValue too_large = CellValue::error(CellErrorKind::Value, "BAHTTEXT: number is too large");
  if (a > 1e18) return too_large;
  const double hundredths = std::trunc(std::fma(a, 100, 1e-7) + 0.49999999999999994);
  if (hundredths >= 1e20) return too_large;
  // Up to 10^20 hundredths: beyond 64 bits, within 128.
  const auto s = static_cast<unsigned __int128>(hundredths);
  const auto baht = static_cast<std::uint64_t>(s / 100);
  const auto satang = static_cast<std::uint64_t>(s % 100);
  std::string out;
  if (std::signbit(*x) && s != 0) out += kMinus;
  if (baht == 0) {
    out += kDigitWords[0];
  } else {
    thai_number_words(out, baht, false);
  }
  if (satang == 0) {
    out += kBahtExactly;
  } else {
    out += kBaht;
    thai_number_words(out, satang, false);
    out += kSatang;
  }
  return CellValue::from_text(out);
}

// ------------------------------------------------------------ HYPERLINK

CellValue hyperlink_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  const CellValue& shown = args.size() > 1 ? args[1] : args[0];
  if (shown.is_error() || shown.is_text()) return shown;
  auto text = read_text_arg(shown);
  if (!text) return text.error();
  return CellValue::from_text(text->view());
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("ENCODEURL", encodeurl_body),
    detail::over_values("BAHTTEXT", bahttext_body),
    detail::over_values("HYPERLINK", hyperlink_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_web_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions
