#pragma once
// The JSON tree: null, boolean, three kinds of number (non-negative integer,
// negative integer, floating), string, array and an object whose members keep
// the order in which they were inserted.
//
// A value moved from is null.
//
// Numbers keep their kind: 7 and 7.0 are different values. A non-negative
// integer is always held as `uint`, a negative one as `int`; `-0` and every
// number written with a fraction or an exponent are `floating`.
//
// Objects are a vector of members with an index that is built once the
// object grows past a few members, so lookups stay cheap on large objects.
// `insert` replaces the value of a key already present in place; `append`
// keeps duplicates (the buffered form of a value that must remember them).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vek::json {

class Value;
using Array = std::vector<Value>;

class Object {
 public:
  using Member = std::pair<std::string, Value>;
  using iterator = std::vector<Member>::iterator;
  using const_iterator = std::vector<Member>::const_iterator;

  Object() noexcept;
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  std::size_t size() const noexcept;
  bool empty() const noexcept;
  void reserve(std::size_t n);
  void clear() noexcept;

  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;
  iterator begin() noexcept;
  iterator end() noexcept;
  const Member& operator[](std::size_t i) const noexcept;
  Member& operator[](std::size_t i) noexcept;

  // The value under `key` (the first one when duplicates were appended), or null.
  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  // Stores `value` under `key`: replaces the value in place when the key is
  // present, else appends the member. Returns the stored value.
  Value& insert(std::string_view key, Value value);
  // Appends the member without looking for the key.
  Value& append(std::string key, Value value);
  // Removes every member under `key`; true when one was removed.
  bool erase(std::string_view key);

  friend bool operator==(const Object& a, const Object& b) noexcept;

 private:
  friend class Reader;
  // Appends a member whose key is copied from `key`, without looking for it.
  Value& append_copy(std::string_view key, Value&& value);
  // After a member was appended: indexes it, or builds the index when the
  // object has grown past a few members.
  void indexed_append();
  std::ptrdiff_t find_index(std::string_view key) const noexcept;
  void index_member(std::size_t i);
  void rebuild_index();

  std::vector<Member> members_;
  // Open-addressing table of member positions plus one (0 is an empty slot),
  // present only once the object has more than a few members.
  std::unique_ptr<std::vector<std::uint32_t>> index_;
};

class Value {
 public:
  // The kinds that own storage come last.
  enum class Kind : std::uint8_t { null, boolean, uint, int_, floating, string, array, object };

  Value() noexcept : kind_(Kind::null), u_(0) {}
  Value(std::nullptr_t) noexcept : Value() {}
  Value(bool b) noexcept : kind_(Kind::boolean), b_(b) {}
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Value(I i) noexcept {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        kind_ = Kind::int_;
        i_ = static_cast<std::int64_t>(i);
        return;
      }
    }
    kind_ = Kind::uint;
    u_ = static_cast<std::uint64_t>(i);
  }
  Value(double d) noexcept : kind_(Kind::floating), d_(d) {}
  Value(std::string s) noexcept : kind_(Kind::string), s_(std::move(s)) {}
  Value(std::string_view s) : kind_(Kind::string), s_(s) {}
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(Array a) noexcept : kind_(Kind::array), a_(std::move(a)) {}
  Value(Object o) noexcept : kind_(Kind::object), o_(std::move(o)) {}

  Value(const Value& other);
  Value(Value&& other) noexcept : kind_(other.kind_) {
    if (kind_ < Kind::string) {
      u_ = other.u_;
    } else {
      move_from(std::move(other));
    }
  }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept {
    if (kind_ < Kind::string && other.kind_ < Kind::string) {
      kind_ = other.kind_;
      u_ = other.u_;
      return *this;
    }
    return assign(std::move(other));
  }
  ~Value() {
    if (kind_ >= Kind::string) destroy();
  }

  Kind kind() const noexcept { return kind_; }
  bool is_null() const noexcept { return kind_ == Kind::null; }
  bool is_bool() const noexcept { return kind_ == Kind::boolean; }
  bool is_uint() const noexcept { return kind_ == Kind::uint; }
  bool is_int() const noexcept { return kind_ == Kind::int_; }
  bool is_integer() const noexcept { return kind_ == Kind::uint || kind_ == Kind::int_; }
  bool is_floating() const noexcept { return kind_ == Kind::floating; }
  bool is_number() const noexcept { return is_integer() || is_floating(); }
  bool is_string() const noexcept { return kind_ == Kind::string; }
  bool is_array() const noexcept { return kind_ == Kind::array; }
  bool is_object() const noexcept { return kind_ == Kind::object; }

  // Unchecked accessors: the kind must match.
  bool as_bool() const noexcept { return b_; }
  std::uint64_t as_uint() const noexcept { return u_; }
  std::int64_t as_int() const noexcept { return i_; }
  double as_floating() const noexcept { return d_; }
  // Any number as a double (integers converted to the nearest double).
  double as_double() const noexcept;
  const std::string& as_string() const noexcept { return s_; }
  std::string& as_string() noexcept { return s_; }
  const Array& as_array() const noexcept { return a_; }
  Array& as_array() noexcept { return a_; }
  const Object& as_object() const noexcept { return o_; }
  Object& as_object() noexcept { return o_; }

  // Member lookup on an object; null for other kinds or a missing key.
  const Value* find(std::string_view key) const noexcept {
    return kind_ == Kind::object ? o_.find(key) : nullptr;
  }

  // Deep equality; numbers compare by kind and value, objects member by
  // member in order.
  friend bool operator==(const Value& a, const Value& b) noexcept;

 private:
  void destroy() noexcept;
  void construct_from(const Value& other);
  void construct_from(Value&& other) noexcept;
  // Takes the string, array or object of `other` (of the same kind) and
  // leaves `other` null.
  void move_from(Value&& other) noexcept;
  Value& assign(Value&& other) noexcept;

  Kind kind_;
  union {
    bool b_;
    std::uint64_t u_;
    std::int64_t i_;
    double d_;
    std::string s_;
    Array a_;
    Object o_;
  };
};

// Stores an optional integer under `key`: the integer, or null when absent.
inline void value_map_insert_opt_i64(Object& o, std::string_view key, std::optional<std::int64_t> v) {
  o.insert(key, v ? Value(*v) : Value());
}
inline void value_map_insert_opt_i32(Object& o, std::string_view key, std::optional<std::int32_t> v) {
  o.insert(key, v ? Value(*v) : Value());
}
// Stores an optional text under `key`: a copy of the text, or null.
inline void variant_map_insert_opt_string(Object& o, std::string_view key,
                                          std::optional<std::string_view> v) {
  o.insert(key, v ? Value(*v) : Value());
}

inline std::size_t Object::size() const noexcept { return members_.size(); }
inline bool Object::empty() const noexcept { return members_.empty(); }
inline void Object::reserve(std::size_t n) { members_.reserve(n); }
inline Object::const_iterator Object::begin() const noexcept { return members_.begin(); }
inline Object::const_iterator Object::end() const noexcept { return members_.end(); }
inline Object::iterator Object::begin() noexcept { return members_.begin(); }
inline Object::iterator Object::end() noexcept { return members_.end(); }
inline const Object::Member& Object::operator[](std::size_t i) const noexcept { return members_[i]; }
inline Object::Member& Object::operator[](std::size_t i) noexcept { return members_[i]; }

}  // namespace vek::json
