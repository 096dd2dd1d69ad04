// Reading the function table: the omitted-argument values and criteria
// layouts of its rows, the index of its names, the registry's rules for a
// name as written, and the binding of a call to its row.
#include <utf8proc.h>

#include <absl/container/flat_hash_map.h>

#include <string>

#include "vek/catalog/function_table.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/text.hpp"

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
    char32_t c = types::next_char(name, i);
    if (c < 0x80) {
      out.push_back(types::ascii_upper(static_cast<char>(c)));
      continue;
    }
    switch (c) {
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

}  // namespace

const FunctionRow* find_function(std::string_view upper_name) noexcept {
  const NameIndex& index = name_index();
  auto it = index.find(upper_name);
  return it == index.end() ? nullptr : it->second;
}

const FunctionRow* find_registered(std::string_view written) {
  if (types::starts_with_ignore_ascii_case(written, kPrefixXlfnXlws)) {
    written.remove_prefix(kPrefixXlfnXlws.size());
  } else if (types::starts_with_ignore_ascii_case(written, kPrefixXlfn)) {
    written.remove_prefix(kPrefixXlfn.size());
  }
  if (const FunctionRow* row = registered_row(written)) return row;
  std::optional<std::string> upper = registry_upper_case(written);
  return upper ? registered_row(*upper) : nullptr;
}

std::string dispatched_name(std::string_view written) {
  std::string out;
  out.reserve(written.size());
  std::size_t i = 0;
  while (i < written.size()) {
    char32_t c = types::next_char(written, i);
    if (c < 0x80) {
      out.push_back(types::ascii_upper(static_cast<char>(c)));
    } else if (types::is_raw_byte(c)) {
      types::append_utf8(out, c);
    } else {
      types::append_utf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

CallBinding bind_call(std::string_view written) {
  if (written.empty() || written.size() > kLongestBindableName) return {};
  bool ascii = types::is_ascii(written);
  char buffer[64];
  std::string heap;
  std::string_view upper;
  if (ascii && written.size() <= sizeof buffer) {
    for (std::size_t i = 0; i < written.size(); ++i) buffer[i] = types::ascii_upper(written[i]);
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
