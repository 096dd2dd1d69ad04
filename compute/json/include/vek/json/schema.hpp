#pragma once
// Declarative schemas for records and enumerations, and the generic readers
// and writers driven by them.
//
// Include this header only in the source file that defines a library's
// records: it instantiates the templates there, once per type. Public headers
// declare the hooks with VEK_JSON_DECLARE (record.hpp).
//
// A type's schema is a constexpr function found by argument-dependent lookup:
//
//   constexpr auto json_schema(json::Tag<ExtensionList>) {
//     using namespace json::schema;
//     return record<ExtensionList>("ExtensionList",
//                                  field("raw_xml", &ExtensionList::raw_xml, optional));
//   }
//   VEK_JSON_DEFINE(ExtensionList)
//
// Records. Fields in declaration order (the order of the array form and of
// the written object), each with its key, member, presence and omit rule:
//   required  - must be given ("missing field `k`");
//   optional  - a std::optional member; absent or null gives none; in the
//               array form its element must be there;
//   defaulted - absent keeps the member's initial value; in the array form
//               it may be left off the end.
// Omit rules (writing): never (absent optionals are written null), if_none,
// if_false, if_empty, if_default. `.alias("k")` adds another key that names
// the field; `.deny_unknown_fields()` on a record refuses unlisted keys.
// `unit_record<T>("X")`: a record without fields, written null.
//
// Enumerations.
//   unit_enum<E>("E", "A", "B")  - an enum class whose values are 0, 1, ...;
//                                  written as the name. The names may also
//                                  come as one std::array of string_views.
//   Data enumerations over a type derived from std::variant, one descriptor
//   per alternative, in alternative order: unit("A") (an empty alternative),
//   newtype("B") (one value of the alternative's type), fields("C") (the
//   alternative is a record with its own schema: a struct variant).
//   external_enum<V>("V", ...)                  - "A" / {"B": value} / {"C": {...}}
//   internal_enum<V>("V", "type", ...)          - {"type": "C", fields...}
//   adjacent_enum<V>("V", "type", "value", ...) - {"type": "B", "value": value}
//   untagged_enum<V>("V", ...)                  - the payload alone, tried in order
// `.alias("n")` on a variant descriptor adds another name that selects it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "vek/json/codecs.hpp"

namespace vek::json {

namespace schema {

enum class Presence : std::uint8_t { required, optional, defaulted };
inline constexpr Presence required = Presence::required;
inline constexpr Presence optional = Presence::optional;
inline constexpr Presence defaulted = Presence::defaulted;

enum class Omit : std::uint8_t { never, if_none, if_false, if_empty, if_default };
inline constexpr Omit omit_if_none = Omit::if_none;
inline constexpr Omit omit_if_false = Omit::if_false;
inline constexpr Omit omit_if_empty = Omit::if_empty;
inline constexpr Omit omit_if_default = Omit::if_default;

inline constexpr std::size_t kMaxAliases = 4;

template <class T, class M>
struct Field {
  using Owner = T;
  using Member = M;
  std::string_view key;
  M T::*member;
  Presence presence = Presence::required;
  Omit omit = Omit::never;
  std::array<std::string_view, kMaxAliases> aliases{};
  std::size_t alias_count = 0;

  // Another key that names this field when reading.
  constexpr Field alias(std::string_view other) const {
    Field f = *this;
    f.aliases.at(f.alias_count++) = other;
    return f;
  }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member,
                            Presence presence = Presence::required, Omit omit = Omit::never) {
  return Field<T, M>{key, member, presence, omit};
}

template <class T, class... Fs>
struct Record {
  using Type = T;
  std::string_view name;
  std::tuple<Fs...> fields;
  bool deny_unknown = false;

  constexpr Record deny_unknown_fields() const {
    Record r = *this;
    r.deny_unknown = true;
    return r;
  }
};

template <class T, class... Fs>
constexpr Record<T, Fs...> record(std::string_view name, Fs... fields) {
  static_assert((std::is_same_v<typename Fs::Owner, T> && ...), "a field of another record");
  return Record<T, Fs...>{name, std::tuple<Fs...>(fields...)};
}

template <class T>
struct UnitRecord {
  using Type = T;
  std::string_view name;
};

template <class T>
constexpr UnitRecord<T> unit_record(std::string_view name) {
  return UnitRecord<T>{name};
}

template <class E, std::size_t N>
struct UnitEnum {
  using Type = E;
  std::string_view name;
  std::array<std::string_view, N> names;
};

template <class E, class... S>
constexpr UnitEnum<E, sizeof...(S)> unit_enum(std::string_view name, S... names) {
  static_assert(std::is_enum_v<E>);
  return UnitEnum<E, sizeof...(S)>{name, {std::string_view(names)...}};
}
// The names from a table kept with the enumeration.
template <class E, std::size_t N>
constexpr UnitEnum<E, N> unit_enum(std::string_view name, const std::array<std::string_view, N>& names) {
  static_assert(std::is_enum_v<E>);
  return UnitEnum<E, N>{name, names};
}

enum class VariantKind : std::uint8_t { unit, newtype, fields };
struct Variant {
  std::string_view name;
  VariantKind kind;
  std::array<std::string_view, kMaxAliases> aliases{};
  std::size_t alias_count = 0;

  // Another name that selects this variant when reading.
  constexpr Variant alias(std::string_view other) const {
    Variant v = *this;
    v.aliases.at(v.alias_count++) = other;
    return v;
  }
};
constexpr Variant unit(std::string_view name) { return {name, VariantKind::unit}; }
constexpr Variant newtype(std::string_view name) { return {name, VariantKind::newtype}; }
constexpr Variant fields(std::string_view name) { return {name, VariantKind::fields}; }

enum class Tagging : std::uint8_t { external, internal, adjacent, untagged };

template <class V, std::size_t N>
struct DataEnum {
  using Type = V;
  std::string_view name;
  Tagging tagging;
  std::string_view tag;
  std::string_view content;
  std::array<Variant, N> variants;
  std::array<std::string_view, N> names;
};

namespace detail {
template <class V, class... D>
constexpr DataEnum<V, sizeof...(D)> data_enum(std::string_view name, Tagging tagging,
                                              std::string_view tag, std::string_view content,
                                              D... variants) {
  return DataEnum<V, sizeof...(D)>{
      name, tagging, tag, content, {variants...}, {variants.name...}};
}
}  // namespace detail

template <class V, class... D>
constexpr auto external_enum(std::string_view name, D... variants) {
  return detail::data_enum<V>(name, Tagging::external, {}, {}, variants...);
}
template <class V, class... D>
constexpr auto internal_enum(std::string_view name, std::string_view tag, D... variants) {
  return detail::data_enum<V>(name, Tagging::internal, tag, {}, variants...);
}
template <class V, class... D>
constexpr auto adjacent_enum(std::string_view name, std::string_view tag,
                             std::string_view content, D... variants) {
  return detail::data_enum<V>(name, Tagging::adjacent, tag, content, variants...);
}
template <class V, class... D>
constexpr auto untagged_enum(std::string_view name, D... variants) {
  return detail::data_enum<V>(name, Tagging::untagged, {}, {}, variants...);
}

}  // namespace schema

namespace detail {

using schema::Omit;
using schema::Presence;
using schema::Tagging;
using schema::VariantKind;

// ---------------------------------------------------------------- runtime descriptions
//
// Each schema becomes a constant table of the description types below; the
// readers and writers that walk the tables are ordinary functions
// (schema.cpp). Only small per-member and per-variant access functions are
// instantiated per type.

// The expectation texts of a record, or of a struct variant `first::variant`.
struct Names {
  std::string_view first;
  std::string_view variant;
  std::string expecting() const;
  std::string expecting_len(std::size_t n) const;
};

inline constexpr std::size_t kKeyBlock = Writer::kKeyBlock;

struct FieldInfo {
  std::string_view key;
  Presence presence = Presence::required;
  // The quoted key and colon, when the key needs no escape and fits.
  char quoted[kKeyBlock] = {};
  std::size_t quoted_len = 0;
  const void* member = nullptr;  // the member pointer, type-erased
  void (*read_text)(Reader&, void* obj, const void* member) = nullptr;
  void (*read_tree)(const Value&, ValueMode, void* obj, const void* member) = nullptr;
  bool (*omitted)(const void* obj, const void* member) = nullptr;  // null: never
  void (*write_text)(Writer&, const void* obj, const void* member) = nullptr;
  void (*write_tree)(ValueBuilder&, const void* obj, const void* member) = nullptr;
};

struct KeyInfo {
  std::string_view key;
  std::uint32_t field = 0;
};

struct RecordInfo {
  std::string_view name;
  std::span<const FieldInfo> fields;
  std::span<const KeyInfo> keys;  // the main keys in field order, then the aliases
  std::span<const std::string_view> main_keys;
  bool deny_unknown = false;
};

struct VariantInfo {
  std::string_view name;
  VariantKind kind = VariantKind::unit;
  // Makes the alternative current (default-constructed) and returns it.
  void* (*emplace)(void* obj) = nullptr;
  // The current alternative.
  const void* (*get)(const void* obj) = nullptr;
  // The record of a struct variant, or of an internally tagged newtype variant.
  const RecordInfo* record = nullptr;
  // A newtype variant's payload.
  void (*read_text)(Reader&, void* alt) = nullptr;
  void (*read_tree)(const Value&, ValueMode, void* alt) = nullptr;
  void (*write_text)(Writer&, const void* alt) = nullptr;
  void (*write_tree)(ValueBuilder&, const void* alt) = nullptr;
};

// The names of an enumeration's variants.
struct NameSet {
  std::span<const std::string_view> names;  // in variant order, for messages
  std::span<const KeyInfo> matchers;        // every accepted name, with its variant
};

struct EnumInfo {
  std::string_view name;
  Tagging tagging = Tagging::external;
  std::string_view tag;
  std::string_view content;
  std::span<const VariantInfo> variants;
  NameSet names;
  std::size_t (*index)(const void* obj) = nullptr;
};

// ---------------------------------------------------------------- the walkers (schema.cpp)

void read_record_text(Reader& r, const RecordInfo& rec, void* obj, const Names& names);
void read_record_tree(const Value& v, ValueMode m, const RecordInfo& rec, void* obj,
                      const Names& names);
void write_record(Writer& w, const RecordInfo& rec, const void* obj);
void write_record(ValueBuilder& b, const RecordInfo& rec, const void* obj);

void read_enum_text(Reader& r, const EnumInfo& e, void* obj);
void read_enum_tree(const Value& v, ValueMode m, const EnumInfo& e, void* obj);
void write_enum(Writer& w, const EnumInfo& e, const void* obj);
void write_enum(ValueBuilder& b, const EnumInfo& e, const void* obj);

std::size_t read_unit_enum_text(Reader& r, const NameSet& names);
std::size_t read_unit_enum_tree(const Value& v, ValueMode m, const NameSet& names);
void read_unit_record_text(Reader& r, std::string_view name);
void read_unit_record_tree(const Value& v, ValueMode m, std::string_view name);

// ---------------------------------------------------------------- schema access

template <class T>
inline constexpr auto schema_of = json_schema(Tag<T>{});

template <class S>
struct SchemaKind {
  static constexpr int value = 0;
};
template <class T, class... Fs>
struct SchemaKind<schema::Record<T, Fs...>> {
  static constexpr int value = 1;
};
template <class T>
struct SchemaKind<schema::UnitRecord<T>> {
  static constexpr int value = 2;
};
template <class E, std::size_t N>
struct SchemaKind<schema::UnitEnum<E, N>> {
  static constexpr int value = 3;
};
template <class V, std::size_t N>
struct SchemaKind<schema::DataEnum<V, N>> {
  static constexpr int value = 4;
};
template <class T>
inline constexpr int kind_of = SchemaKind<std::remove_cvref_t<decltype(schema_of<T>)>>::value;

template <class T>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(schema_of<T>.fields)>>;

template <class T, std::size_t I>
inline constexpr const auto& field_at = std::get<I>(schema_of<T>.fields);

template <class M>
struct IsOptional : std::false_type {};
template <class M>
struct IsOptional<std::optional<M>> : std::true_type {};

// ---------------------------------------------------------------- record tables

template <class T, class M>
M& member_of(void* obj, const void* mp) {
  return static_cast<T*>(obj)->*(*static_cast<M T::* const*>(mp));
}
template <class T, class M>
const M& member_of(const void* obj, const void* mp) {
  return static_cast<const T*>(obj)->*(*static_cast<M T::* const*>(mp));
}

// The work on a value of type A, shared by every member and payload of
// that type.
template <class A>
void read_as_text(Reader& r, void* p) {
  json_read(r, *static_cast<A*>(p));
}
template <class A>
void read_as_tree(const Value& v, ValueMode m, void* p) {
  json_read(v, m, *static_cast<A*>(p));
}
template <class A>
void write_as_text(Writer& w, const void* p) {
  json_write(w, *static_cast<const A*>(p));
}
template <class A>
void write_as_tree(ValueBuilder& b, const void* p) {
  json_write(b, *static_cast<const A*>(p));
}
template <class A, Omit O>
bool omitted_as(const void* p) {
  const A& m = *static_cast<const A*>(p);
  if constexpr (O == Omit::if_none) {
    return !m.has_value();
  } else if constexpr (O == Omit::if_false) {
    return !m;
  } else if constexpr (O == Omit::if_empty) {
    return m.empty();
  } else {
    return m == A{};
  }
}

template <class T, class M>
void read_member_text(Reader& r, void* obj, const void* mp) {
  read_as_text<M>(r, &member_of<T, M>(obj, mp));
}
template <class T, class M>
void read_member_tree(const Value& v, ValueMode m, void* obj, const void* mp) {
  read_as_tree<M>(v, m, &member_of<T, M>(obj, mp));
}
template <class T, class M>
void write_member_text(Writer& w, const void* obj, const void* mp) {
  write_as_text<M>(w, &member_of<T, M>(obj, mp));
}
template <class T, class M>
void write_member_tree(ValueBuilder& b, const void* obj, const void* mp) {
  write_as_tree<M>(b, &member_of<T, M>(obj, mp));
}
template <class T, class M, Omit O>
bool member_omitted(const void* obj, const void* mp) {
  return omitted_as<M, O>(&member_of<T, M>(obj, mp));
}

template <class T, std::size_t I>
constexpr FieldInfo make_field() {
  constexpr auto& f = field_at<T, I>;
  using M = typename std::remove_cvref_t<decltype(f)>::Member;
  static_assert(f.presence != Presence::optional || IsOptional<M>::value,
                "an optional field must be a std::optional");
  static_assert(f.omit != Omit::if_none || IsOptional<M>::value,
                "omit_if_none needs a std::optional");
  FieldInfo info;
  info.key = f.key;
  info.presence = f.presence;
  bool plain = f.key.size() + 3 <= kKeyBlock;
  for (char c : f.key) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') plain = false;
  }
  if (plain) {
    info.quoted[0] = '"';
    for (std::size_t i = 0; i < f.key.size(); ++i) info.quoted[i + 1] = f.key[i];
    info.quoted[f.key.size() + 1] = '"';
    info.quoted[f.key.size() + 2] = ':';
    info.quoted_len = f.key.size() + 3;
  }
  info.member = &f.member;
  info.read_text = &read_member_text<T, M>;
  info.read_tree = &read_member_tree<T, M>;
  if constexpr (f.omit != Omit::never) info.omitted = &member_omitted<T, M, f.omit>;
  info.write_text = &write_member_text<T, M>;
  info.write_tree = &write_member_tree<T, M>;
  return info;
}

template <class T>
struct RecordTable {
  static constexpr std::size_t N = field_count<T>;

  static constexpr auto fields = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FieldInfo, N>{make_field<T, I>()...};
  }(std::make_index_sequence<N>{});

  static constexpr std::size_t key_count = []<std::size_t... I>(std::index_sequence<I...>) {
    return (std::size_t{0} + ... + (1 + field_at<T, I>.alias_count));
  }(std::make_index_sequence<N>{});

  static constexpr auto keys = [] {
    std::array<KeyInfo, key_count> out{};
    std::size_t j = 0;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((out[j++] = KeyInfo{field_at<T, I>.key, I}), ...);
      (
          [&] {
            for (std::size_t a = 0; a < field_at<T, I>.alias_count; ++a) {
              out[j++] = KeyInfo{field_at<T, I>.aliases[a], I};
            }
          }(),
          ...);
    }(std::make_index_sequence<N>{});
    return out;
  }();

  static constexpr auto main_keys = [] {
    std::array<std::string_view, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = keys[i].key;
    return out;
  }();

  static constexpr RecordInfo info{schema_of<T>.name, fields, keys, main_keys,
                                   schema_of<T>.deny_unknown};
};

// ---------------------------------------------------------------- enumeration tables

template <class... A>
std::variant<A...>& as_variant(std::variant<A...>& v) {
  return v;
}
template <class... A>
const std::variant<A...>& as_variant(const std::variant<A...>& v) {
  return v;
}

template <class V>
using VariantBase = std::remove_cvref_t<decltype(as_variant(std::declval<V&>()))>;

template <class V>
inline constexpr std::size_t alternative_count = std::variant_size_v<VariantBase<V>>;

template <class V, std::size_t I>
using Alternative = std::variant_alternative_t<I, VariantBase<V>>;

template <class V, std::size_t I>
void* emplace_alternative(void* obj) {
  return &static_cast<V*>(obj)->template emplace<I>();
}
template <class V, std::size_t I>
const void* get_alternative(const void* obj) {
  return &std::get<I>(as_variant(*static_cast<const V*>(obj)));
}
template <class V>
std::size_t variant_index(const void* obj) {
  return as_variant(*static_cast<const V*>(obj)).index();
}
template <class V, std::size_t I>
constexpr VariantInfo make_variant() {
  constexpr auto& s = schema_of<V>;
  constexpr schema::Variant d = s.variants[I];
  using A = Alternative<V, I>;
  VariantInfo info;
  info.name = d.name;
  info.kind = d.kind;
  info.emplace = &emplace_alternative<V, I>;
  info.get = &get_alternative<V, I>;
  if constexpr (d.kind == VariantKind::unit) {
    static_assert(std::is_empty_v<A>, "a unit variant holds nothing");
  } else if constexpr (d.kind == VariantKind::fields) {
    static_assert(kind_of<A> == 1, "a struct variant holds a record");
    info.record = &RecordTable<A>::info;
  } else {
    if constexpr (s.tagging == Tagging::internal) {
      static_assert(kind_of<A> == 1, "an internally tagged variant holds a record");
      info.record = &RecordTable<A>::info;
    }
    info.read_text = &read_as_text<A>;
    info.read_tree = &read_as_tree<A>;
    info.write_text = &write_as_text<A>;
    info.write_tree = &write_as_tree<A>;
  }
  return info;
}

template <class V>
struct EnumTable {
  static constexpr std::size_t N = alternative_count<V>;
  static_assert(N == schema_of<V>.variants.size(), "one variant descriptor per alternative");

  static constexpr auto variants = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<VariantInfo, N>{make_variant<V, I>()...};
  }(std::make_index_sequence<N>{});

  static constexpr std::size_t matcher_count = [] {
    std::size_t n = 0;
    for (const auto& v : schema_of<V>.variants) n += 1 + v.alias_count;
    return n;
  }();

  static constexpr auto matchers = [] {
    std::array<KeyInfo, matcher_count> out{};
    std::size_t j = 0;
    for (std::size_t i = 0; i < N; ++i) out[j++] = KeyInfo{schema_of<V>.variants[i].name, static_cast<std::uint32_t>(i)};
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t a = 0; a < schema_of<V>.variants[i].alias_count; ++a) {
        out[j++] = KeyInfo{schema_of<V>.variants[i].aliases[a], static_cast<std::uint32_t>(i)};
      }
    }
    return out;
  }();

  static constexpr EnumInfo info{schema_of<V>.name,
                                 schema_of<V>.tagging,
                                 schema_of<V>.tag,
                                 schema_of<V>.content,
                                 variants,
                                 NameSet{schema_of<V>.names, matchers},
                                 &variant_index<V>};
};

template <class E>
struct UnitEnumTable {
  static constexpr auto matchers = [] {
    constexpr auto& names = schema_of<E>.names;
    std::array<KeyInfo, names.size()> out{};
    for (std::size_t i = 0; i < names.size(); ++i) {
      out[i] = KeyInfo{names[i], static_cast<std::uint32_t>(i)};
    }
    return out;
  }();
  static constexpr NameSet names{schema_of<E>.names, matchers};
};

// ---------------------------------------------------------------- entries of the hooks

template <class T>
void schema_read(Reader& r, T& out) {
  constexpr int kind = kind_of<T>;
  static_assert(kind != 0, "json_schema does not return a schema");
  if constexpr (kind == 1) {
    read_record_text(r, RecordTable<T>::info, &out, Names{schema_of<T>.name, {}});
  } else if constexpr (kind == 2) {
    read_unit_record_text(r, schema_of<T>.name);
  } else if constexpr (kind == 3) {
    out = static_cast<T>(read_unit_enum_text(r, UnitEnumTable<T>::names));
  } else {
    read_enum_text(r, EnumTable<T>::info, &out);
  }
}

template <class T>
void schema_read(const Value& v, ValueMode m, T& out) {
  constexpr int kind = kind_of<T>;
  static_assert(kind != 0, "json_schema does not return a schema");
  if constexpr (kind == 1) {
    read_record_tree(v, m, RecordTable<T>::info, &out, Names{schema_of<T>.name, {}});
  } else if constexpr (kind == 2) {
    read_unit_record_tree(v, m, schema_of<T>.name);
  } else if constexpr (kind == 3) {
    out = static_cast<T>(read_unit_enum_tree(v, m, UnitEnumTable<T>::names));
  } else {
    read_enum_tree(v, m, EnumTable<T>::info, &out);
  }
}

template <Sink O, class T>
void schema_write(O& o, const T& x) {
  constexpr int kind = kind_of<T>;
  static_assert(kind != 0, "json_schema does not return a schema");
  if constexpr (kind == 1) {
    write_record(o, RecordTable<T>::info, &x);
  } else if constexpr (kind == 2) {
    o.null();
  } else if constexpr (kind == 3) {
    o.string(schema_of<T>.names[static_cast<std::size_t>(x)]);
  } else {
    write_enum(o, EnumTable<T>::info, &x);
  }
}

}  // namespace detail
}  // namespace vek::json

// Defines the JSON hooks of T from its schema; place it in T's namespace, in
// the source file that holds the library's schemas.
#define VEK_JSON_DEFINE(T)                                                      \
  void json_read(::vek::json::Reader& r, T& out) {                              \
    ::vek::json::detail::schema_read(r, out);                                   \
  }                                                                             \
  void json_read(const ::vek::json::Value& v, ::vek::json::ValueMode m, T& out) { \
    ::vek::json::detail::schema_read(v, m, out);                                \
  }                                                                             \
  void json_write(::vek::json::Writer& w, const T& x) {                         \
    ::vek::json::detail::schema_write(w, x);                                    \
  }                                                                             \
  void json_write(::vek::json::ValueBuilder& w, const T& x) {                   \
    ::vek::json::detail::schema_write(w, x);                                    \
  }
