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
//                                  written as the name.
//   Data enumerations over a type derived from std::variant, one descriptor
//   per alternative, in alternative order: unit("A") (an empty alternative),
//   newtype("B") (one value of the alternative's type), fields("C") (the
//   alternative is a record with its own schema: a struct variant).
//   external_enum<V>("V", ...)                  - "A" / {"B": value} / {"C": {...}}
//   internal_enum<V>("V", "type", ...)          - {"type": "C", fields...}
//   adjacent_enum<V>("V", "type", "value", ...) - {"type": "B", "value": value}
//   untagged_enum<V>("V", ...)                  - the payload alone, tried in order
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

enum class VariantKind : std::uint8_t { unit, newtype, fields };
struct Variant {
  std::string_view name;
  VariantKind kind;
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

// ---------------------------------------------------------------- shared, not templated

// The expectation texts of a record, or of a struct variant `first::variant`.
struct Names {
  std::string_view first;
  std::string_view variant;
  std::string expecting() const;
  std::string expecting_len(std::size_t n) const;
};

int find_name(std::string_view name, std::span<const std::string_view> names) noexcept;
// The variant index of an enumeration read from text by name: a string, or
// an object whose first key is the name (then `braced`, the `:` consumed).
int enum_open_text(Reader& r, std::span<const std::string_view> names, bool& braced);
// After the payload of a braced enumeration: the `}`.
void enum_close_text(Reader& r);
// The variant index named by a tree: a string, or an object of one member
// whose value is returned as the payload.
int enum_open_tree(const Value& v, std::span<const std::string_view> names, const Value*& payload);
// The payload of a unit variant in a tree.
void unit_payload_tree(const Value& v, ValueMode m);
// A tag read from text (a string naming a variant).
int tag_text(Reader& r, std::span<const std::string_view> names);
// A tag read from a tree (in buffered mode also a variant index).
int tag_tree(const Value& v, ValueMode m, std::span<const std::string_view> names);
// The body of an internally tagged unit variant given as an array.
void unit_body_array(std::span<const Value> rest);
[[noreturn]] void fail_unit_variant(Reader* r, std::string_view expected);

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

template <class T>
inline constexpr Names names_of{schema_of<T>.name, {}};

// Keys of a record: the main keys in field order, then the aliases.
struct KeyEntry {
  std::string_view key;
  std::uint32_t field = 0;
};

template <class T>
constexpr std::size_t key_count() {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (std::size_t{0} + ... + (1 + field_at<T, I>.alias_count));
  }(std::make_index_sequence<field_count<T>>{});
}

template <class T>
constexpr auto make_keys() {
  std::array<KeyEntry, key_count<T>()> out{};
  std::size_t j = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((out[j++] = KeyEntry{field_at<T, I>.key, I}), ...);
    (
        [&] {
          for (std::size_t a = 0; a < field_at<T, I>.alias_count; ++a) {
            out[j++] = KeyEntry{field_at<T, I>.aliases[a], I};
          }
        }(),
        ...);
  }(std::make_index_sequence<field_count<T>>{});
  return out;
}

template <class T>
inline constexpr auto keys_of = make_keys<T>();

template <class T>
constexpr auto make_main_keys() {
  std::array<std::string_view, field_count<T>> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = keys_of<T>[i].key;
  return out;
}
template <class T>
inline constexpr auto main_keys_of = make_main_keys<T>();

inline bool same_key(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The field named by `key`, or -1. `hint` is the field expected next (keys
// usually come in declaration order).
template <class T>
int match_key(std::string_view key, std::size_t& hint) noexcept {
  constexpr auto& keys = keys_of<T>;
  if (hint < field_count<T> && same_key(keys[hint].key, key)) return static_cast<int>(hint++);
  for (std::size_t j = 0; j < keys.size(); ++j) {
    if (same_key(keys[j].key, key)) {
      hint = keys[j].field + 1;
      return static_cast<int>(keys[j].field);
    }
  }
  return -1;
}

template <std::size_t N>
struct Seen {
  std::array<std::uint64_t, (N + 63) / 64> bits{};
  bool test(std::size_t i) const noexcept { return (bits[i / 64] >> (i % 64)) & 1; }
  void set(std::size_t i) noexcept { bits[i / 64] |= std::uint64_t{1} << (i % 64); }
};

// Calls f(integral_constant<I>) for the field at runtime index i.
template <class T, class F>
void with_field(std::size_t i, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((i == I && (f(std::integral_constant<std::size_t, I>{}), true)) || ...);
  }(std::make_index_sequence<field_count<T>>{});
}

template <class T, class Fail>
void check_missing(const Seen<field_count<T>>& seen, Fail&& fail) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if constexpr (field_at<T, I>.presence == Presence::required) {
            if (!seen.test(I)) fail(field_at<T, I>.key);
          }
        }(),
        ...);
  }(std::make_index_sequence<field_count<T>>{});
}

template <class M>
struct IsOptional : std::false_type {};
template <class M>
struct IsOptional<std::optional<M>> : std::true_type {};

template <class T, std::size_t I>
constexpr void check_field() {
  constexpr auto& f = field_at<T, I>;
  using M = typename std::remove_cvref_t<decltype(f)>::Member;
  static_assert(f.presence != Presence::optional || IsOptional<M>::value,
                "an optional field must be a std::optional");
  static_assert(f.omit != Omit::if_none || IsOptional<M>::value,
                "omit_if_none needs a std::optional");
}

// ---------------------------------------------------------------- records from text

template <class T>
void read_object_text(Reader& r, T& out) {
  constexpr std::size_t N = field_count<T>;
  r.begin_object();
  Seen<N> seen;
  bool first = true;
  std::string_view key;
  std::size_t hint = 0;
  while (r.next_key(first, key)) {
    const int i = match_key<T>(key, hint);
    if (i < 0) {
      if constexpr (schema_of<T>.deny_unknown) {
        r.fail(msg::unknown_field(key, main_keys_of<T>));
      }
      r.read_colon();
      r.skip_value();
      continue;
    }
    if (seen.test(static_cast<std::size_t>(i))) {
      r.fail(msg::duplicate_field(keys_of<T>[static_cast<std::size_t>(i)].key));
    }
    seen.set(static_cast<std::size_t>(i));
    r.read_colon();
    with_field<T>(static_cast<std::size_t>(i), [&](auto I) {
      check_field<T, I>();
      json_read(r, out.*(field_at<T, I>.member));
    });
  }
  r.end_object();
  check_missing<T>(seen, [&](std::string_view k) { r.fail(msg::missing_field(k)); });
}

template <class T>
void read_array_text(Reader& r, T& out, const Names& names) {
  constexpr std::size_t N = field_count<T>;
  r.begin_array();
  bool first = true;
  bool ended = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          check_field<T, I>();
          if (!ended && !r.next_element(first)) ended = true;
          if (ended) {
            if constexpr (field_at<T, I>.presence == Presence::defaulted) {
              return;
            } else {
              r.end_array();
              r.fail(msg::invalid_length(I, names.expecting_len(N)));
            }
          }
          json_read(r, out.*(field_at<T, I>.member));
        }(),
        ...);
  }(std::make_index_sequence<N>{});
  r.end_array();
}

template <class T>
void read_record_text(Reader& r, T& out, const Names& names) {
  switch (r.peek()) {
    case '{': read_object_text(r, out); return;
    case '[': read_array_text(r, out, names); return;
    default: r.fail_invalid_type(names.expecting());
  }
}

// ---------------------------------------------------------------- records from trees

template <class T>
void read_object_tree(const Object& o, ValueMode m, T& out, const std::string_view* skip = nullptr) {
  constexpr std::size_t N = field_count<T>;
  Seen<N> seen;
  std::size_t hint = 0;
  for (const auto& [k, v] : o) {
    if (skip && k == *skip) continue;
    const int i = match_key<T>(k, hint);
    if (i < 0) {
      if constexpr (schema_of<T>.deny_unknown) fail_tree(msg::unknown_field(k, main_keys_of<T>));
      continue;
    }
    if (seen.test(static_cast<std::size_t>(i))) {
      fail_tree(msg::duplicate_field(keys_of<T>[static_cast<std::size_t>(i)].key));
    }
    seen.set(static_cast<std::size_t>(i));
    with_field<T>(static_cast<std::size_t>(i), [&](auto I) {
      check_field<T, I>();
      json_read(v, m, out.*(field_at<T, I>.member));
    });
  }
  check_missing<T>(seen, [](std::string_view k) { fail_tree(msg::missing_field(k)); });
}

template <class T>
void read_array_tree(std::span<const Value> a, ValueMode m, T& out, const Names& names) {
  constexpr std::size_t N = field_count<T>;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          check_field<T, I>();
          if (I >= a.size()) {
            if constexpr (field_at<T, I>.presence == Presence::defaulted) {
              return;
            } else {
              fail_tree(msg::invalid_length(I, names.expecting_len(N)));
            }
          }
          json_read(a[I], m, out.*(field_at<T, I>.member));
        }(),
        ...);
  }(std::make_index_sequence<N>{});
  if (a.size() > N) fail_too_long(m, a.size(), N);
}

template <class T>
void read_record_tree(const Value& v, ValueMode m, T& out, const Names& names,
                      bool allow_array = true) {
  if (v.is_object()) {
    read_object_tree(v.as_object(), m, out);
  } else if (v.is_array() && allow_array) {
    read_array_tree(v.as_array(), m, out, names);
  } else {
    fail_tree(msg::invalid_type(describe(v), names.expecting()));
  }
}

// ---------------------------------------------------------------- record writers

template <Omit O, class M>
bool omitted(const M& m) {
  if constexpr (O == Omit::never) {
    return false;
  } else if constexpr (O == Omit::if_none) {
    return !m.has_value();
  } else if constexpr (O == Omit::if_false) {
    return !m;
  } else if constexpr (O == Omit::if_empty) {
    return m.empty();
  } else {
    return m == M{};
  }
}

template <class T>
std::size_t written_count(const T& x) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (std::size_t{0} + ... +
            (omitted<field_at<T, I>.omit>(x.*(field_at<T, I>.member)) ? 0 : 1));
  }(std::make_index_sequence<field_count<T>>{});
}

constexpr bool plain_key(std::string_view k) {
  for (char c : k) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}

// The key of field I as written: quoted, with the colon.
template <class T, std::size_t I>
struct QuotedKey {
  static constexpr std::string_view key = field_at<T, I>.key;
  static constexpr auto text = [] {
    std::array<char, key.size() + 3> a{};
    a[0] = '"';
    for (std::size_t i = 0; i < key.size(); ++i) a[i + 1] = key[i];
    a[key.size() + 1] = '"';
    a[key.size() + 2] = ':';
    return a;
  }();
};

template <Sink O, class T>
void write_fields(O& o, const T& x) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          constexpr auto& f = field_at<T, I>;
          const auto& m = x.*(f.member);
          if (omitted<f.omit>(m)) return;
          if constexpr (plain_key(f.key)) {
            o.known_key(f.key, QuotedKey<T, I>::text);
          } else {
            o.key(f.key);
          }
          json_write(o, m);
        }(),
        ...);
  }(std::make_index_sequence<field_count<T>>{});
}

template <Sink O, class T>
void write_record(O& o, const T& x, std::size_t extra = 0) {
  if constexpr (std::is_same_v<O, ValueBuilder>) {
    o.begin_object(written_count(x) + extra);
  } else {
    o.begin_object();
  }
  write_fields(o, x);
  o.end_object();
}

// ---------------------------------------------------------------- data enumerations

template <class... A>
std::variant<A...>& as_variant(std::variant<A...>& v) {
  return v;
}
template <class... A>
const std::variant<A...>& as_variant(const std::variant<A...>& v) {
  return v;
}

template <class V>
inline constexpr std::size_t alternative_count =
    std::variant_size_v<std::remove_cvref_t<decltype(as_variant(std::declval<V&>()))>>;

template <class V, std::size_t I>
using Alternative =
    std::variant_alternative_t<I, std::remove_cvref_t<decltype(as_variant(std::declval<V&>()))>>;

template <class V, std::size_t I>
inline constexpr const schema::Variant& variant_at = schema_of<V>.variants[I];

template <class V, class F>
void with_variant(std::size_t i, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((i == I && (f(std::integral_constant<std::size_t, I>{}), true)) || ...);
  }(std::make_index_sequence<alternative_count<V>>{});
}

template <class V, std::size_t I>
constexpr Names variant_names() {
  if constexpr (variant_at<V, I>.kind == VariantKind::fields) {
    return Names{schema_of<V>.name, variant_at<V, I>.name};
  } else {
    return names_of<Alternative<V, I>>;
  }
}

template <class V>
constexpr void check_enum() {
  static_assert(alternative_count<V> == schema_of<V>.variants.size(),
                "one variant descriptor per alternative");
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if constexpr (variant_at<V, I>.kind == VariantKind::unit) {
            static_assert(std::is_empty_v<Alternative<V, I>>, "a unit variant holds nothing");
          } else if constexpr (variant_at<V, I>.kind == VariantKind::fields) {
            static_assert(kind_of<Alternative<V, I>> == 1, "a struct variant holds a record");
          }
          if constexpr (schema_of<V>.tagging == Tagging::internal &&
                        variant_at<V, I>.kind == VariantKind::newtype) {
            static_assert(kind_of<Alternative<V, I>> == 1,
                          "an internally tagged variant holds a record");
          }
        }(),
        ...);
  }(std::make_index_sequence<alternative_count<V>>{});
}

// The payload of variant I from text, after its name.
template <class V, std::size_t I>
void read_payload_text(Reader& r, V& out) {
  auto& alt = out.template emplace<I>();
  if constexpr (variant_at<V, I>.kind == VariantKind::unit) {
    r.read_null(msg::kExpectUnit);
  } else if constexpr (variant_at<V, I>.kind == VariantKind::newtype) {
    json_read(r, alt);
  } else {
    read_record_text(r, alt, variant_names<V, I>());
  }
}

// The payload of variant I from a tree.
template <class V, std::size_t I>
void read_payload_tree(const Value& v, ValueMode m, V& out) {
  auto& alt = out.template emplace<I>();
  if constexpr (variant_at<V, I>.kind == VariantKind::unit) {
    unit_payload_tree(v, m);
  } else if constexpr (variant_at<V, I>.kind == VariantKind::newtype) {
    json_read(v, m, alt);
  } else {
    if (!v.is_object() && !v.is_array()) {
      fail_tree(msg::invalid_type(describe(v), msg::kExpectStructVariant));
    }
    read_record_tree(v, m, alt, variant_names<V, I>());
  }
}

// A variant named without a payload.
template <class V, std::size_t I>
void read_bare_variant(Reader* r, V& out) {
  if constexpr (variant_at<V, I>.kind == VariantKind::unit) {
    out.template emplace<I>();
  } else if constexpr (variant_at<V, I>.kind == VariantKind::newtype) {
    fail_unit_variant(r, msg::kExpectNewtypeVariant);
  } else {
    fail_unit_variant(r, msg::kExpectStructVariant);
  }
}

// The body of an internally tagged variant I: the members other than the
// tag (an object, skipping `skip`), or the elements after the tag.
template <class V, std::size_t I>
void read_body_object(const Object& o, V& out, const std::string_view* skip) {
  auto& alt = out.template emplace<I>();
  if constexpr (variant_at<V, I>.kind != VariantKind::unit) {
    read_object_tree(o, ValueMode::buffered, alt, skip);
  }
}
template <class V, std::size_t I>
void read_body_array(std::span<const Value> rest, V& out) {
  auto& alt = out.template emplace<I>();
  if constexpr (variant_at<V, I>.kind == VariantKind::unit) {
    unit_body_array(rest);
  } else {
    read_array_tree(rest, ValueMode::buffered, alt, variant_names<V, I>());
  }
}

template <class V>
void read_external_text(Reader& r, V& out) {
  constexpr auto& s = schema_of<V>;
  bool braced = false;
  const int i = enum_open_text(r, s.names, braced);
  with_variant<V>(static_cast<std::size_t>(i), [&](auto I) {
    if (braced) {
      read_payload_text<V, I>(r, out);
      enum_close_text(r);
    } else {
      read_bare_variant<V, I>(&r, out);
    }
  });
}

template <class V>
void read_external_tree(const Value& v, ValueMode m, V& out) {
  constexpr auto& s = schema_of<V>;
  const Value* payload = nullptr;
  const int i = enum_open_tree(v, s.names, payload);
  with_variant<V>(static_cast<std::size_t>(i), [&](auto I) {
    if (payload) {
      read_payload_tree<V, I>(*payload, m, out);
    } else {
      read_bare_variant<V, I>(nullptr, out);
    }
  });
}

template <class V>
void read_internal_text(Reader& r, V& out) {
  constexpr auto& s = schema_of<V>;
  const int c = r.peek();
  if (c == '{') {
    r.begin_object();
    Object held;
    int tag = -1;
    bool first = true;
    std::string_view key;
    while (r.next_key(first, key)) {
      if (key == s.tag) {
        if (tag >= 0) r.fail(msg::duplicate_field(s.tag));
        r.read_colon();
        tag = tag_text(r, s.names);
      } else {
        std::string k(key);
        r.read_colon();
        held.append(std::move(k), r.read_value(true));
      }
    }
    r.end_object();
    if (tag < 0) r.fail(msg::missing_field(s.tag));
    with_variant<V>(static_cast<std::size_t>(tag),
                    [&](auto I) { read_body_object<V, I>(held, out, nullptr); });
  } else if (c == '[') {
    r.begin_array();
    bool first = true;
    if (!r.next_element(first)) {
      r.end_array();
      r.fail(msg::missing_field(s.tag));
    }
    const int tag = tag_text(r, s.names);
    Array rest;
    while (r.next_element(first)) rest.push_back(r.read_value(true));
    r.end_array();
    with_variant<V>(static_cast<std::size_t>(tag),
                    [&](auto I) { read_body_array<V, I>(rest, out); });
  } else {
    r.fail_invalid_type(msg::expect_internally_tagged(s.name));
  }
}

template <class V>
void read_internal_tree(const Value& v, ValueMode m, V& out) {
  constexpr auto& s = schema_of<V>;
  if (v.is_object()) {
    int tag = -1;
    for (const auto& [k, e] : v.as_object()) {
      if (k != s.tag) continue;
      if (tag >= 0) fail_tree(msg::duplicate_field(s.tag));
      tag = tag_tree(e, m, s.names);
    }
    if (tag < 0) fail_tree(msg::missing_field(s.tag));
    with_variant<V>(static_cast<std::size_t>(tag),
                    [&](auto I) { read_body_object<V, I>(v.as_object(), out, &s.tag); });
  } else if (v.is_array()) {
    const auto& a = v.as_array();
    if (a.empty()) fail_tree(msg::missing_field(s.tag));
    const int tag = tag_tree(a[0], m, s.names);
    with_variant<V>(static_cast<std::size_t>(tag), [&](auto I) {
      read_body_array<V, I>(std::span<const Value>(a).subspan(1), out);
    });
  } else {
    fail_tree(msg::invalid_type(describe(v), msg::expect_internally_tagged(s.name)));
  }
}

template <class V>
void read_adjacent_text(Reader& r, V& out) {
  constexpr auto& s = schema_of<V>;
  const int c = r.peek();
  if (c == '{') {
    r.begin_object();
    int tag = -1;
    bool have_content = false;
    std::optional<Value> held;
    bool first = true;
    std::string_view key;
    while (r.next_key(first, key)) {
      if (key == s.tag) {
        if (tag >= 0) r.fail(msg::duplicate_field(s.tag));
        r.read_colon();
        tag = tag_text(r, s.names);
        if (held) {
          with_variant<V>(static_cast<std::size_t>(tag), [&](auto I) {
            read_payload_tree<V, I>(*held, ValueMode::buffered, out);
          });
        }
      } else if (key == s.content) {
        if (have_content) r.fail(msg::duplicate_field(s.content));
        have_content = true;
        r.read_colon();
        if (tag >= 0) {
          with_variant<V>(static_cast<std::size_t>(tag),
                          [&](auto I) { read_payload_text<V, I>(r, out); });
        } else {
          held = r.read_value(true);
        }
      } else {
        r.read_colon();
        r.skip_value();
      }
    }
    r.end_object();
    if (tag < 0) r.fail(msg::missing_field(s.tag));
    if (!have_content) {
      with_variant<V>(static_cast<std::size_t>(tag), [&](auto I) {
        if constexpr (variant_at<V, I>.kind == VariantKind::unit) {
          out.template emplace<I>();
        } else {
          r.fail(msg::missing_field(s.content));
        }
      });
    }
  } else if (c == '[') {
    r.begin_array();
    bool first = true;
    if (!r.next_element(first)) {
      r.end_array();
      r.fail(msg::invalid_length(0, msg::expect_adjacently_tagged(s.name)));
    }
    const int tag = tag_text(r, s.names);
    if (!r.next_element(first)) {
      r.end_array();
      r.fail(msg::invalid_length(1, msg::expect_adjacently_tagged(s.name)));
    }
    with_variant<V>(static_cast<std::size_t>(tag),
                    [&](auto I) { read_payload_text<V, I>(r, out); });
    r.end_array();
  } else {
    r.fail_invalid_type(msg::expect_adjacently_tagged(s.name));
  }
}

template <class V>
void read_adjacent_tree(const Value& v, ValueMode m, V& out) {
  constexpr auto& s = schema_of<V>;
  if (v.is_object()) {
    int tag = -1;
    const Value* content = nullptr;
    for (const auto& [k, e] : v.as_object()) {
      if (k == s.tag) {
        if (tag >= 0) fail_tree(msg::duplicate_field(s.tag));
        tag = tag_tree(e, m, s.names);
      } else if (k == s.content) {
        if (content) fail_tree(msg::duplicate_field(s.content));
        content = &e;
      }
    }
    if (tag < 0) fail_tree(msg::missing_field(s.tag));
    with_variant<V>(static_cast<std::size_t>(tag), [&](auto I) {
      if (content) {
        read_payload_tree<V, I>(*content, m, out);
      } else if constexpr (variant_at<V, I>.kind == VariantKind::unit) {
        out.template emplace<I>();
      } else {
        fail_tree(msg::missing_field(s.content));
      }
    });
  } else if (v.is_array()) {
    const auto& a = v.as_array();
    if (a.empty()) fail_tree(msg::invalid_length(0, msg::expect_adjacently_tagged(s.name)));
    const int tag = tag_tree(a[0], m, s.names);
    if (a.size() < 2) fail_tree(msg::invalid_length(1, msg::expect_adjacently_tagged(s.name)));
    with_variant<V>(static_cast<std::size_t>(tag),
                    [&](auto I) { read_payload_tree<V, I>(a[1], m, out); });
    if (a.size() > 2) fail_too_long(m, a.size(), 2);
  } else {
    fail_tree(msg::invalid_type(describe(v), msg::expect_adjacently_tagged(s.name)));
  }
}

// One untagged variant against a held value; false when it does not fit.
template <class V, std::size_t I>
bool try_untagged(const Value& v, V& out) {
  try {
    auto& alt = out.template emplace<I>();
    if constexpr (variant_at<V, I>.kind == VariantKind::unit) {
      return v.is_null();
    } else if constexpr (variant_at<V, I>.kind == VariantKind::newtype) {
      json_read(v, ValueMode::buffered, alt);
    } else {
      read_record_tree(v, ValueMode::buffered, alt, variant_names<V, I>(), false);
    }
    return true;
  } catch (const Failure&) {
    return false;
  }
}

template <class V>
bool read_untagged(const Value& v, V& out) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (try_untagged<V, I>(v, out) || ...);
  }(std::make_index_sequence<alternative_count<V>>{});
}

template <class V>
void read_data_enum_text(Reader& r, V& out) {
  check_enum<V>();
  constexpr auto& s = schema_of<V>;
  if constexpr (s.tagging == Tagging::external) {
    read_external_text(r, out);
  } else if constexpr (s.tagging == Tagging::internal) {
    read_internal_text(r, out);
  } else if constexpr (s.tagging == Tagging::adjacent) {
    read_adjacent_text(r, out);
  } else {
    const Value v = r.read_value(true);
    if (!read_untagged(v, out)) r.fail(msg::untagged_mismatch(s.name));
  }
}

template <class V>
void read_data_enum_tree(const Value& v, ValueMode m, V& out) {
  check_enum<V>();
  constexpr auto& s = schema_of<V>;
  if constexpr (s.tagging == Tagging::external) {
    read_external_tree(v, m, out);
  } else if constexpr (s.tagging == Tagging::internal) {
    read_internal_tree(v, m, out);
  } else if constexpr (s.tagging == Tagging::adjacent) {
    read_adjacent_tree(v, m, out);
  } else {
    if (!read_untagged(v, out)) fail_tree(msg::untagged_mismatch(s.name));
  }
}

template <Sink O, class V>
void write_data_enum(O& o, const V& x) {
  check_enum<V>();
  constexpr auto& s = schema_of<V>;
  const auto& var = as_variant(x);
  with_variant<V>(var.index(), [&](auto I) {
    constexpr auto& d = variant_at<V, I>;
    const auto& alt = std::get<I>(var);
    if constexpr (s.tagging == Tagging::external) {
      if constexpr (d.kind == VariantKind::unit) {
        o.string(d.name);
      } else {
        o.begin_object(1);
        o.key(d.name);
        if constexpr (d.kind == VariantKind::newtype) {
          json_write(o, alt);
        } else {
          write_record(o, alt);
        }
        o.end_object();
      }
    } else if constexpr (s.tagging == Tagging::internal) {
      if constexpr (d.kind == VariantKind::unit) {
        o.begin_object(1);
        o.key(s.tag);
        o.string(d.name);
        o.end_object();
      } else {
        if constexpr (std::is_same_v<O, ValueBuilder>) {
          o.begin_object(written_count(alt) + 1);
        } else {
          o.begin_object();
        }
        o.key(s.tag);
        o.string(d.name);
        write_fields(o, alt);
        o.end_object();
      }
    } else if constexpr (s.tagging == Tagging::adjacent) {
      o.begin_object(d.kind == VariantKind::unit ? 1 : 2);
      o.key(s.tag);
      o.string(d.name);
      if constexpr (d.kind != VariantKind::unit) {
        o.key(s.content);
        if constexpr (d.kind == VariantKind::newtype) {
          json_write(o, alt);
        } else {
          write_record(o, alt);
        }
      }
      o.end_object();
    } else {
      if constexpr (d.kind == VariantKind::unit) {
        o.null();
      } else if constexpr (d.kind == VariantKind::newtype) {
        json_write(o, alt);
      } else {
        write_record(o, alt);
      }
    }
  });
}

// ---------------------------------------------------------------- entries of the hooks

template <class T>
void schema_read(Reader& r, T& out) {
  constexpr int kind = kind_of<T>;
  static_assert(kind != 0, "json_schema does not return a schema");
  constexpr auto& s = schema_of<T>;
  if constexpr (kind == 1) {
    read_record_text(r, out, names_of<T>);
  } else if constexpr (kind == 2) {
    if (r.peek() == 'n') {
      r.read_null();
    } else {
      r.fail_invalid_type(msg::expect_unit_struct(s.name));
    }
  } else if constexpr (kind == 3) {
    bool braced = false;
    const int i = enum_open_text(r, s.names, braced);
    if (braced) {
      r.read_null(msg::kExpectUnit);
      enum_close_text(r);
    }
    out = static_cast<T>(i);
  } else {
    read_data_enum_text(r, out);
  }
}

template <class T>
void schema_read(const Value& v, ValueMode m, T& out) {
  constexpr int kind = kind_of<T>;
  static_assert(kind != 0, "json_schema does not return a schema");
  constexpr auto& s = schema_of<T>;
  if constexpr (kind == 1) {
    read_record_tree(v, m, out, names_of<T>);
  } else if constexpr (kind == 2) {
    const bool empty = (v.is_object() && v.as_object().empty()) || (v.is_array() && v.as_array().empty());
    if (!v.is_null() && !(m == ValueMode::buffered && empty)) {
      fail_tree(msg::invalid_type(describe(v), msg::expect_unit_struct(s.name)));
    }
  } else if constexpr (kind == 3) {
    const Value* payload = nullptr;
    const int i = enum_open_tree(v, s.names, payload);
    if (payload) unit_payload_tree(*payload, m);
    out = static_cast<T>(i);
  } else {
    read_data_enum_tree(v, m, out);
  }
}

template <Sink O, class T>
void schema_write(O& o, const T& x) {
  constexpr int kind = kind_of<T>;
  static_assert(kind != 0, "json_schema does not return a schema");
  constexpr auto& s = schema_of<T>;
  if constexpr (kind == 1) {
    write_record(o, x);
  } else if constexpr (kind == 2) {
    o.null();
  } else if constexpr (kind == 3) {
    o.string(s.names[static_cast<std::size_t>(x)]);
  } else {
    write_data_enum(o, x);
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
