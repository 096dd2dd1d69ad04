#pragma once
// Reading and writing typed records as JSON: the entry points and the hooks.
//
// Every type that travels as JSON has four hooks, found by argument-dependent
// lookup in the type's namespace:
//
//   void json_read(json::Reader&, T&);                      // from text
//   void json_read(const json::Value&, json::ValueMode, T&); // from a tree
//   void json_write(json::Writer&, const T&);               // to text
//   void json_write(json::ValueBuilder&, const T&);         // to a tree
//
// VEK_JSON_DECLARE(T) declares them next to the type; VEK_JSON_DEFINE(T)
// defines them from the type's schema (schema.hpp) in the one source file of
// the library that holds its records. The hooks for the scalars, strings and
// trees are here; those for std::optional, std::vector, std::array,
// std::pair and std::map are in codecs.hpp.
//
// The hooks throw on the first fault; the entry points below catch it and
// return a JsonError. A record is read into a default-constructed object, so
// a field left out keeps the value its member initializer gives it.
#include <cstdint>
#include <expected>
#include <limits>
#include <type_traits>
#include <string>
#include <string_view>

#include "vek/json/error.hpp"
#include "vek/json/reader.hpp"
#include "vek/json/value.hpp"
#include "vek/json/value_builder.hpp"
#include "vek/json/writer.hpp"

namespace vek::json {

// How a tree is read. `plain`: a parsed value handed over by a caller (an
// object's keys are unique; a unit variant's payload must be null; extra
// elements of an array form are "fewer elements in array"). `buffered`: a
// value held back while reading an enclosing one (the body of an internally
// tagged or untagged enumeration): repeated keys are kept, a unit variant
// also takes an empty object, a record without fields also an empty object
// or array, a variant tag may be its index, and extra elements are
// "<n> elements in sequence".
enum class ValueMode : std::uint8_t { plain, buffered };

// Names the type whose schema a `json_schema(Tag<T>)` function returns.
template <class T>
struct Tag {};

template <class O>
concept Sink = std::same_as<O, Writer> || std::same_as<O, ValueBuilder>;

// ---------------------------------------------------------------- scalar hooks
namespace detail {
template <class Int>
Int read_int(Reader& r, std::string_view name) {
  if constexpr (std::is_signed_v<Int>) {
    return static_cast<Int>(r.read_signed(std::numeric_limits<Int>::min(),
                                          std::numeric_limits<Int>::max(), name));
  } else {
    return static_cast<Int>(r.read_unsigned(std::numeric_limits<Int>::max(), name));
  }
}
}  // namespace detail

inline void json_read(Reader& r, bool& out) { out = r.read_bool(); }
inline void json_read(Reader& r, std::int8_t& out) { out = detail::read_int<std::int8_t>(r, "i8"); }
inline void json_read(Reader& r, std::uint8_t& out) { out = detail::read_int<std::uint8_t>(r, "u8"); }
inline void json_read(Reader& r, std::int16_t& out) { out = detail::read_int<std::int16_t>(r, "i16"); }
inline void json_read(Reader& r, std::uint16_t& out) { out = detail::read_int<std::uint16_t>(r, "u16"); }
inline void json_read(Reader& r, std::int32_t& out) { out = detail::read_int<std::int32_t>(r, "i32"); }
inline void json_read(Reader& r, std::uint32_t& out) { out = detail::read_int<std::uint32_t>(r, "u32"); }
inline void json_read(Reader& r, std::int64_t& out) { out = detail::read_int<std::int64_t>(r, "i64"); }
inline void json_read(Reader& r, std::uint64_t& out) { out = detail::read_int<std::uint64_t>(r, "u64"); }
inline void json_read(Reader& r, double& out) { out = r.read_f64(); }
inline void json_read(Reader& r, std::string& out) { out.assign(r.read_string()); }
void json_read(Reader& r, Value& out);

void json_read(const Value& v, ValueMode m, bool& out);
void json_read(const Value& v, ValueMode m, std::int8_t& out);
void json_read(const Value& v, ValueMode m, std::uint8_t& out);
void json_read(const Value& v, ValueMode m, std::int16_t& out);
void json_read(const Value& v, ValueMode m, std::uint16_t& out);
void json_read(const Value& v, ValueMode m, std::int32_t& out);
void json_read(const Value& v, ValueMode m, std::uint32_t& out);
void json_read(const Value& v, ValueMode m, std::int64_t& out);
void json_read(const Value& v, ValueMode m, std::uint64_t& out);
void json_read(const Value& v, ValueMode m, double& out);
void json_read(const Value& v, ValueMode m, std::string& out);
void json_read(const Value& v, ValueMode m, Value& out);

template <Sink O> void json_write(O& o, bool b) { o.boolean(b); }
template <Sink O> void json_write(O& o, std::int8_t n) { o.i64(n); }
template <Sink O> void json_write(O& o, std::uint8_t n) { o.u64(n); }
template <Sink O> void json_write(O& o, std::int16_t n) { o.i64(n); }
template <Sink O> void json_write(O& o, std::uint16_t n) { o.u64(n); }
template <Sink O> void json_write(O& o, std::int32_t n) { o.i64(n); }
template <Sink O> void json_write(O& o, std::uint32_t n) { o.u64(n); }
template <Sink O> void json_write(O& o, std::int64_t n) { o.i64(n); }
template <Sink O> void json_write(O& o, std::uint64_t n) { o.u64(n); }
template <Sink O> void json_write(O& o, double d) { o.f64(d); }
template <Sink O> void json_write(O& o, const std::string& s) { o.string(s); }
template <Sink O> void json_write(O& o, std::string_view s) { o.string(s); }
template <Sink O> void json_write(O& o, const char* s) { o.string(s); }
template <Sink O> void json_write(O& o, const Value& v) { o.value(v); }

// The description of a tree value in failure messages ("integer `5`", "map").
std::string describe(const Value& v);

// ---------------------------------------------------------------- entry points

// Reads the whole text as a T (only whitespace may follow).
template <class T>
std::expected<T, JsonError> read_json(std::string_view text) {
  T out{};
  auto err = detail::run_text(
      text, [](Reader& r, void* p) { json_read(r, *static_cast<T*>(p)); }, &out);
  if (err) return std::unexpected(std::move(*err));
  return out;
}

// Reads a T from a tree.
template <class T>
std::expected<T, JsonError> from_json_value(const Value& v, ValueMode mode = ValueMode::plain) {
  struct Ctx {
    const Value* v;
    ValueMode mode;
    T out{};
  } ctx{&v, mode};
  auto err = detail::run_tree(
      [](void* p) {
        auto* c = static_cast<Ctx*>(p);
        json_read(*c->v, c->mode, c->out);
      },
      &ctx);
  if (err) return std::unexpected(std::move(*err));
  return std::move(ctx.out);
}

// The compact text of a T.
template <class T>
std::string to_json(const T& x) {
  std::string out;
  out.reserve(128);
  {
    Writer w(out);
    json_write(w, x);
  }
  return out;
}

// The tree of a T.
template <class T>
Value to_json_value(const T& x) {
  ValueBuilder b;
  json_write(b, x);
  return b.take();
}

}  // namespace vek::json

// Declares the JSON hooks of T; place it in T's namespace.
#define VEK_JSON_DECLARE(T)                                                   \
  void json_read(::vek::json::Reader& r, T& out);                             \
  void json_read(const ::vek::json::Value& v, ::vek::json::ValueMode m, T& out); \
  void json_write(::vek::json::Writer& w, const T& x);                        \
  void json_write(::vek::json::ValueBuilder& w, const T& x)
