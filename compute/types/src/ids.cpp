#include "vek/types/ids.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <ostream>

#include "vek/types/siphash.hpp"
#include "vek/types/text.hpp"

namespace vek::types {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

constexpr std::string_view kUrnPrefix = "urn:uuid:";
// Offsets of the five groups of the hyphenated form.
constexpr std::array<std::size_t, 5> kGroupStarts = {0, 9, 14, 19, 24};
constexpr std::array<std::size_t, 5> kGroupLengths = {8, 4, 4, 4, 12};

// The value of each byte as a hex digit, or -1.
constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
  return t;
}();

int hex_value(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

bool is_hex(char c) { return hex_value(c) >= 0; }

// Ids are read on every snapshot and update: the digits go into two 64-bit
// halves, and one test at the end finds a byte that is no digit.
bool read_simple(std::string_view s, U128& out) {
  int bad = 0;
  auto digits = [&](std::string_view part) {
    std::uint64_t v = 0;
    for (char c : part) {
      const int d = hex_value(c);
      bad |= d;
      v = (v << 4) | static_cast<std::uint64_t>(d & 0xf);
    }
    return v;
  };
  const std::size_t split = s.size() > 16 ? s.size() - 16 : 0;
  const std::uint64_t high = digits(s.substr(0, split));
  const std::uint64_t low = digits(s.substr(split));
  if (bad < 0) return false;
  out = (static_cast<U128>(high) << 64) | low;
  return true;
}

bool read_hyphenated(std::string_view s, U128& out) {
  if (s.size() != 36) return false;
  std::string digits;
  digits.reserve(32);
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place) {
      if (s[i] != '-') return false;
    } else {
      digits.push_back(s[i]);
    }
  }
  return read_simple(digits, out);
}

// Describes why a text is no UUID, in the reader's wording.
std::string describe_failure(std::string_view input) {
  if (!is_valid_utf8(input)) return "non-UTF8 input";
  std::string_view body = input;
  std::size_t offset = 0;
  bool simple = false;
  if (input.size() >= 2 && input.front() == '{' && input.back() == '}') {
    body = input.substr(1, input.size() - 2);
    offset = 1;
  } else if (input.starts_with(kUrnPrefix)) {
    body = input.substr(kUrnPrefix.size());
    offset = kUrnPrefix.size();
  } else {
    simple = true;
  }

  std::size_t hyphens = 0;
  std::array<std::size_t, 4> bounds = {0, 0, 0, 0};
  for (std::size_t i = 0; i < body.size(); ++i) {
    auto c = static_cast<unsigned char>(body[i]);
    if (c >= 0x80) {
      // Report the whole character when it is valid UTF-8.
      std::size_t end = i;
      next_char(body, end);
      std::string_view ch = body.substr(i, end - i);
      return fmt::format(
          "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `{}` at {}",
          ch, i + offset + 1);
    }
    if (c == '-') {
      if (hyphens < 4) bounds[hyphens] = i;
      ++hyphens;
    } else if (!is_hex(static_cast<char>(c))) {
      return fmt::format(
          "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `{}` at {}",
          static_cast<char>(c), i + offset + 1);
    }
  }
  if (hyphens == 0 && simple)
    return fmt::format("invalid length: expected length 32 for simple format, found {}", input.size());
  if (hyphens != 4) return fmt::format("invalid group count: expected 5, found {}", hyphens + 1);
  for (std::size_t g = 0; g < 4; ++g) {
    if (bounds[g] != kGroupStarts[g + 1] - 1)
      return fmt::format("invalid group length in group {}: expected {}, found {}", g, kGroupLengths[g],
                         bounds[g] - kGroupStarts[g]);
  }
  return fmt::format("invalid group length in group 4: expected 12, found {}", body.size() - kGroupStarts[4]);
}

}  // namespace

void append_hex_id(std::string& out, U128 id) {
  std::size_t at = out.size();
  out.resize(at + 32);
  for (int i = 31; i >= 0; --i) {
    out[at + static_cast<std::size_t>(i)] = kHexDigits[static_cast<unsigned>(id & 0xf)];
    id >>= 4;
  }
}

std::string encode_hex_id(U128 id) {
  std::string out;
  append_hex_id(out, id);
  return out;
}

std::string uuid_text(U128 id) {
  std::string hex = encode_hex_id(id);
  std::string out;
  out.reserve(36);
  for (std::size_t g = 0; g < 5; ++g) {
    if (g > 0) out.push_back('-');
    std::size_t start = kGroupStarts[g] - g;  // offset in the 32 digits
    out.append(hex, start, kGroupLengths[g]);
  }
  return out;
}

void write_id_debug(std::ostream& os, std::string_view name, U128 id) { os << name << '(' << uuid_text(id) << ')'; }

std::expected<U128, UuidError> parse_uuid(std::string_view text) {
  U128 value = 0;
  bool ok = false;
  switch (text.size()) {
    case 32:
      ok = read_simple(text, value);
      break;
    case 36:
      ok = read_hyphenated(text, value);
      break;
    case 38:
      ok = text.front() == '{' && text.back() == '}' && read_hyphenated(text.substr(1, 36), value);
      break;
    case 45:
      ok = text.starts_with(kUrnPrefix) && read_hyphenated(text.substr(kUrnPrefix.size()), value);
      break;
    default:
      break;
  }
  if (ok) return value;
  return std::unexpected(UuidError{describe_failure(text)});
}

std::expected<U128, UuidError> deserialize_uuid_str(std::string_view text) { return parse_uuid(text); }

CellId virtual_cell_id(SheetId sheet, RowId row, ColId col) noexcept {
  std::array<std::uint8_t, 48> message{};
  auto put = [&](std::size_t at, U128 v) {
    for (std::size_t i = 0; i < 16; ++i) message[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, sheet.value());
  put(16, row.value());
  put(32, col.value());
  return CellId(kVirtualCellIdHigh, siphash24_128(message).first);
}

void col_to_letter(std::uint32_t col, std::string& out) {
  char buf[8];
  std::size_t n = 0;
  std::uint64_t k = static_cast<std::uint64_t>(col) + 1;
  while (k > 0) {
    buf[n++] = static_cast<char>('A' + (k - 1) % 26);
    k = (k - 1) / 26;
  }
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace vek::types
