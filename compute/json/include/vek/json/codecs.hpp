#pragma once
// JSON hooks for the standard containers: std::optional (null is none),
// std::vector (an array), std::array and std::pair (an array of exactly that
// many elements), std::map with string keys (an object).
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vek/json/record.hpp"

namespace vek::json {

namespace detail {
// Fails a tree array that has more elements than were read.
[[noreturn]] void fail_too_long(ValueMode m, std::size_t length, std::size_t read);
}  // namespace detail

// ---------------------------------------------------------------- optional
template <class T>
void json_read(Reader& r, std::optional<T>& out) {
  if (r.try_null()) {
    out.reset();
    return;
  }
  json_read(r, out.emplace());
}
template <class T>
void json_read(const Value& v, ValueMode m, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return;
  }
  json_read(v, m, out.emplace());
}
template <Sink O, class T>
void json_write(O& o, const std::optional<T>& x) {
  if (x) {
    json_write(o, *x);
  } else {
    o.null();
  }
}

// ---------------------------------------------------------------- vector
template <class T>
void json_read(Reader& r, std::vector<T>& out) {
  const int c = r.peek();
  if (c != '[') r.fail_invalid_type(msg::kExpectSequence);
  r.begin_array();
  bool first = true;
  bool counted = false;
  while (r.next_element(first)) {
    // A long array is counted once, so its storage is allocated at its size
    // instead of growing through copies.
    if (!counted && out.size() == out.capacity() && out.size() >= 32) {
      counted = true;
      out.reserve(out.size() + r.remaining_elements(sizeof(T)));
    }
    json_read(r, out.emplace_back());
  }
  r.end_array();
}
template <class T>
void json_read(const Value& v, ValueMode m, std::vector<T>& out) {
  if (!v.is_array()) fail_tree(msg::invalid_type(describe(v), msg::kExpectSequence));
  out.reserve(v.as_array().size());
  for (const Value& e : v.as_array()) json_read(e, m, out.emplace_back());
}
template <Sink O, class T>
void json_write(O& o, const std::vector<T>& x) {
  o.begin_array(x.size());
  for (const auto& e : x) json_write(o, e);
  o.end_array();
}

// ---------------------------------------------------------------- fixed-length arrays
namespace detail {
template <class F>
void read_fixed_text(Reader& r, std::size_t n, std::string (*expected)(std::size_t), F&& element) {
  const int c = r.peek();
  if (c != '[') r.fail_invalid_type(expected(n));
  r.begin_array();
  bool first = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (!r.next_element(first)) {
      r.end_array();
      r.fail(msg::invalid_length(i, expected(n)));
    }
    element(i);
  }
  r.end_array();
}
template <class F>
void read_fixed_tree(const Value& v, ValueMode m, std::size_t n,
                     std::string (*expected)(std::size_t), F&& element) {
  if (!v.is_array()) fail_tree(msg::invalid_type(describe(v), expected(n)));
  const auto& a = v.as_array();
  for (std::size_t i = 0; i < n; ++i) {
    if (i == a.size()) fail_tree(msg::invalid_length(i, expected(n)));
    element(i, a[i]);
  }
  if (a.size() > n) fail_too_long(m, a.size(), n);
}
}  // namespace detail

template <class T, std::size_t N>
void json_read(Reader& r, std::array<T, N>& out) {
  detail::read_fixed_text(r, N, &msg::expect_array_of_length,
                          [&](std::size_t i) { json_read(r, out[i]); });
}
template <class T, std::size_t N>
void json_read(const Value& v, ValueMode m, std::array<T, N>& out) {
  detail::read_fixed_tree(v, m, N, &msg::expect_array_of_length,
                          [&](std::size_t i, const Value& e) { json_read(e, m, out[i]); });
}
template <Sink O, class T, std::size_t N>
void json_write(O& o, const std::array<T, N>& x) {
  o.begin_array(N);
  for (const auto& e : x) json_write(o, e);
  o.end_array();
}

template <class A, class B>
void json_read(Reader& r, std::pair<A, B>& out) {
  detail::read_fixed_text(r, 2, &msg::expect_tuple_of_size, [&](std::size_t i) {
    if (i == 0) {
      json_read(r, out.first);
    } else {
      json_read(r, out.second);
    }
  });
}
template <class A, class B>
void json_read(const Value& v, ValueMode m, std::pair<A, B>& out) {
  detail::read_fixed_tree(v, m, 2, &msg::expect_tuple_of_size, [&](std::size_t i, const Value& e) {
    if (i == 0) {
      json_read(e, m, out.first);
    } else {
      json_read(e, m, out.second);
    }
  });
}
template <Sink O, class A, class B>
void json_write(O& o, const std::pair<A, B>& x) {
  o.begin_array(2);
  json_write(o, x.first);
  json_write(o, x.second);
  o.end_array();
}

// ---------------------------------------------------------------- map
template <class T, class C>
void json_read(Reader& r, std::map<std::string, T, C>& out) {
  const int c = r.peek();
  if (c != '{') r.fail_invalid_type(msg::kExpectMap);
  r.begin_object();
  bool first = true;
  std::string_view k;
  while (r.next_key(first, k)) {
    std::string key(k);
    r.read_colon();
    T value{};
    json_read(r, value);
    out.insert_or_assign(std::move(key), std::move(value));
  }
  r.end_object();
}
template <class T, class C>
void json_read(const Value& v, ValueMode m, std::map<std::string, T, C>& out) {
  if (!v.is_object()) fail_tree(msg::invalid_type(describe(v), msg::kExpectMap));
  for (const auto& [k, e] : v.as_object()) {
    T value{};
    json_read(e, m, value);
    out.insert_or_assign(k, std::move(value));
  }
}
template <Sink O, class T, class C>
void json_write(O& o, const std::map<std::string, T, C>& x) {
  o.begin_object(x.size());
  for (const auto& [k, e] : x) {
    o.key(k);
    json_write(o, e);
  }
  o.end_object();
}

// ---------------------------------------------------------------- small shared readers

// After an object key: the `:` and the value, skipped (its syntax checked).
inline void json_skip_map_value(Reader& r) {
  r.read_colon();
  r.skip_value();
}

// An optional integer: null gives none.
inline std::optional<std::int32_t> json_deserialize_opt_i32(Reader& r) {
  std::optional<std::int32_t> out;
  json_read(r, out);
  return out;
}
inline std::optional<std::int64_t> json_deserialize_opt_i64(Reader& r) {
  std::optional<std::int64_t> out;
  json_read(r, out);
  return out;
}

}  // namespace vek::json
