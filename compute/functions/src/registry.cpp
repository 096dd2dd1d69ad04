#include "vek/functions/registry.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/types/panic.hpp"

namespace vek::functions {

using types::CellValue;

namespace {

// Room reserved for entries, so that building the registry never grows it.
constexpr std::size_t kEntryCapacity = 600;

constexpr std::string_view kPrefixXlfnXlws = "_xlfn._xlws.";
constexpr std::string_view kPrefixXlfn = "_xlfn.";

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (ascii_upper(text[i]) != ascii_upper(prefix[i])) return false;
  return true;
}

// The upper-case form of a name, as far as it can equal a registered name.
// Registered names are ASCII, so only an upper-case form made of ASCII can
// match; besides the ASCII letters, the characters whose full upper-case
// mapping is ASCII are U+00DF, U+0131, U+017F and the ligatures U+FB00 to
// U+FB06. Any other non-ASCII character (or a byte sequence that is not
// UTF-8) keeps the name from matching: none.
std::optional<std::string> upper_case_name(std::string_view name) {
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

}  // namespace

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

namespace {

CellValue eval_body(const FunctionDef& def, std::span<const CellValue> args) {
  if (def.body == nullptr) {
    std::string message(def.name);
    message += kBodyMissingSuffix;
    return CellValue::error(types::CellErrorKind::Name, message);
  }
  return def.body(args);
}

std::optional<std::uint32_t> bound(std::uint16_t max_args) {
  if (max_args == kUnboundedArgs) return std::nullopt;
  return max_args;
}

}  // namespace

CellValue SheetFunction::eval(std::span<const CellValue> args) const { return eval_body(*def_, args); }

std::optional<std::uint32_t> SheetFunction::max_args() const noexcept { return bound(def_->max_args); }

std::optional<CellValue> SheetFunction::default_arg(std::size_t position) const noexcept {
  if (def_->defaults == nullptr) return std::nullopt;
  return def_->defaults->at(position);
}

CellValue CriteriaFunction::eval(std::span<const CellValue> args) const { return eval_body(*def_, args); }

CellValue RegisteredFunction::eval(std::span<const CellValue> args) const { return eval_body(*def_, args); }

std::uint32_t RegisteredFunction::min_args() const noexcept {
  return kind() == Kind::Criteria ? def_->criteria->min_args : def_->min_args;
}

std::optional<std::uint32_t> RegisteredFunction::max_args() const noexcept {
  return kind() == Kind::Criteria ? def_->criteria->max_args : bound(def_->max_args);
}

bool RegisteredFunction::is_volatile() const noexcept {
  return kind() == Kind::Criteria ? false : def_->is_volatile;
}

bool RegisteredFunction::returns_array() const noexcept {
  return kind() == Kind::Criteria ? false : def_->returns_array;
}

std::optional<CellValue> RegisteredFunction::default_arg(std::size_t position) const noexcept {
  return kind() == Kind::Criteria ? std::nullopt : as_sheet().default_arg(position);
}

bool RegisteredFunction::lifts_position(std::size_t position) const noexcept {
  if (kind() == Kind::Criteria) return def_->criteria->kind_at(position) == CriteriaParamKind::Scalar;
  return def_->scalar.at(position);
}

// ---------------------------------------------------------------------------
// The registry

struct FunctionRegistry::Impl {
  std::vector<FunctionDef> defs;
  std::vector<RegisteredFunction> entries;
  absl::flat_hash_map<std::string, std::uint16_t> index;
};

FunctionRegistry::FunctionRegistry() {
  auto* impl = new Impl();
  impl->defs.reserve(kEntryCapacity);
  impl->entries.reserve(kEntryCapacity);

  absl::flat_hash_map<std::string_view, FunctionBody> bodies;
  for (std::span<const detail::BodyRow> family : detail::family_bodies()) {
    for (const detail::BodyRow& row : family) {
      if (row.body == nullptr) continue;
      if (!bodies.emplace(row.name, row.body).second)
        vek::panic(std::string("function body given twice: ") + std::string(row.name));
    }
  }

  std::span<const FunctionDef> table = function_table();
  if (table.size() > kEntryCapacity) vek::panic("function table exceeds the registry's capacity");
  for (const FunctionDef& row : table) {
    FunctionDef& def = impl->defs.emplace_back(row);
    if (auto it = bodies.find(def.name); it != bodies.end()) {
      def.body = it->second;
      bodies.erase(it);
    }
    std::optional<std::string> key = upper_case_name(def.name);
    if (!key) vek::panic(std::string("function name cannot be upper-cased: ") + std::string(def.name));
    // A later registration of the same name wins; the earlier entry stays
    // in the list but is no longer reachable by name.
    impl->index.insert_or_assign(std::move(*key), static_cast<std::uint16_t>(impl->entries.size()));
    impl->entries.emplace_back(def);
  }
  if (!bodies.empty())
    vek::panic(std::string("function body for an unregistered name: ") + std::string(bodies.begin()->first));
  impl_ = impl;
}

const FunctionRegistry& FunctionRegistry::global() {
  // Built once under the guard of a function-local static, never freed:
  // detached engine threads may still read it during process exit.
  static const FunctionRegistry& registry = *new FunctionRegistry();
  return registry;
}

const RegisteredFunction* FunctionRegistry::lookup(std::string_view name) const {
  if (starts_with_ignore_ascii_case(name, kPrefixXlfnXlws)) {
    name.remove_prefix(kPrefixXlfnXlws.size());
  } else if (starts_with_ignore_ascii_case(name, kPrefixXlfn)) {
    name.remove_prefix(kPrefixXlfn.size());
  }
  auto it = impl_->index.find(absl::string_view(name.data(), name.size()));
  if (it == impl_->index.end()) {
    std::optional<std::string> upper = upper_case_name(name);
    if (!upper) return nullptr;
    it = impl_->index.find(*upper);
    if (it == impl_->index.end()) return nullptr;
  }
  if (it->second >= impl_->entries.size()) return nullptr;
  return &impl_->entries[it->second];
}

std::span<const RegisteredFunction> FunctionRegistry::entries() const noexcept { return impl_->entries; }

}  // namespace vek::functions
