// Reading the function table: the omitted-argument values and criteria
// layouts of its rows, the index of its names, the registry's rules for a
// name as written, and the binding of a call to its row.
#include <utf8proc.h>

#include <absl/container/flat_hash_map.h>

#include <string>

#include "vek/catalog/function_table.hpp"
#include "vek/types/panic.hpp"

namespace vek::catalog {

using types::CellValue;

// ---------------------------------------------------------------------------
// Rows

CriteriaParamKind CriteriaArgSpec::kind_at(std::size_t position) const noexcept {
  if (position < params.size()) return params[position].kind;
  if (repeat.has_value() && !repeat->empty()) return (*repeat)[(position - params.size()) % repeat->size()];
  return CriteriaParamKind::Scalar;
}

CellValue DefaultValue::to_value() const noexcept {
  switch (kind) {
    case Kind::Number: return CellValue::number(number);
    case Kind::Boolean: return CellValue::boolean(number != 0);
    case Kind::NaError: return CellValue::error(types::CellErrorKind::Na);
  }
  return CellValue();
}

std::optional<CellValue> DefaultArgs::at(std::size_t position) const noexcept {
  for (const DefaultSlot& slot : slots)
    if (slot.position == position) return slot.value.to_value();
  if (even_from != 0 && position >= even_from && position % 2 == 0) return even_value.to_value();
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Names

namespace {

constexpr std::string_view kPrefixXlfnXlws = "_xlfn._xlws.";
constexpr std::string_view kPrefixXlfn = "_xlfn.";

// A written name longer than this matches no row, even with a prefix and
// upper-casing that shrinks it.
constexpr std::size_t kLongestBindableName = 256;

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (ascii_upper(text[i]) != ascii_upper(prefix[i])) return false;
  return true;
}

using NameIndex = absl::flat_hash_map<std::string_view, const FunctionRow*>;

// Every name of the table to its row, built once and never freed.
const NameIndex& name_index() {
  static const NameIndex& index = *[] {
    auto* map = new NameIndex();
    map->reserve(function_table().size());
    for (const FunctionRow& row : function_table())
      if (!map->emplace(row.name, &row).second)
        vek::panic(std::string("function table names a function twice: ") + std::string(row.name));
    return map;
  }();
  return index;
}

// The upper-case form of a name, as far as it can equal a registered name.
// Registered names are ASCII, so only an upper-case form made of ASCII can
// match; besides the ASCII letters, the characters whose full upper-case
// mapping is ASCII are U+00DF, U+0131, U+017F and the ligatures U+FB00 to
// U+FB06. Any other non-ASCII character (or a byte sequence that is not
// UTF-8) keeps the name from matching: none.
std::optional<std::string> registry_upper_case(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  std::size_t i = 0;
  while (i < name.size()) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out.push_back(ascii_upper(static_cast<char>(c)));
      ++i;
      continue;
    }
    // Decode one multi-byte character (two or three bytes are enough for the
    // characters listed above; anything longer cannot match).
    char32_t cp = 0;
    std::size_t len = 0;
    if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else {
      return std::nullopt;
    }
    if (i + len > name.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(name[i + k]);
      if ((cc & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    switch (cp) {
      case 0x00DF: out += "SS"; break;
      case 0x0131: out += "I"; break;
      case 0x017F: out += "S"; break;
      case 0xFB00: out += "FF"; break;
      case 0xFB01: out += "FI"; break;
      case 0xFB02: out += "FL"; break;
      case 0xFB03: out += "FFI"; break;
      case 0xFB04: out += "FFL"; break;
      case 0xFB05:
      case 0xFB06: out += "ST"; break;
      default: return std::nullopt;
    }
  }
  return out;
}

const FunctionRow* registered_row(std::string_view name) {
  const FunctionRow* row = find_function(name);
  return row != nullptr && row->registered ? row : nullptr;
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

const FunctionRow* find_function(std::string_view upper_name) noexcept {
  const NameIndex& index = name_index();
  auto it = index.find(upper_name);
  return it == index.end() ? nullptr : it->second;
}

const FunctionRow* find_registered(std::string_view written) {
  if (starts_with_ignore_ascii_case(written, kPrefixXlfnXlws)) {
    written.remove_prefix(kPrefixXlfnXlws.size());
  } else if (starts_with_ignore_ascii_case(written, kPrefixXlfn)) {
    written.remove_prefix(kPrefixXlfn.size());
  }
  if (const FunctionRow* row = registered_row(written)) return row;
  std::optional<std::string> upper = registry_upper_case(written);
  return upper ? registered_row(*upper) : nullptr;
}

std::string dispatched_name(std::string_view written) {
  std::string out;
  out.reserve(written.size());
  if (is_ascii(written)) {
    for (char c : written) out.push_back(ascii_upper(c));
    return out;
  }
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(written.data());
  auto left = static_cast<utf8proc_ssize_t>(written.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {
      out.push_back(static_cast<char>(*p));
      ++p;
      --left;
      continue;
    }
    utf8proc_uint8_t encoded[4];
    utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_toupper(cp), encoded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(m));
    p += n;
    left -= n;
  }
  return out;
}

CallBinding bind_call(std::string_view written) {
  if (written.empty() || written.size() > kLongestBindableName) return {};
  bool ascii = is_ascii(written);
  char buffer[64];
  std::string heap;
  std::string_view upper;
  if (ascii && written.size() <= sizeof buffer) {
    for (std::size_t i = 0; i < written.size(); ++i) buffer[i] = ascii_upper(written[i]);
    upper = std::string_view(buffer, written.size());
  } else {
    heap = dispatched_name(written);
    upper = heap;
  }
  if (const FunctionRow* row = find_function(upper))
    return {row_index(*row), ascii ? NameMatch::Exact : NameMatch::CaseMapped};
  if (const FunctionRow* row = find_registered(upper)) return {row_index(*row), NameMatch::Registry};
  return {};
}

}  // namespace vek::catalog
