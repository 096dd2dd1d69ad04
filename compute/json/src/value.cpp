#include "vek/json/value.hpp"

#include <absl/hash/hash.h>

#include <algorithm>
#include <new>
#include <tuple>

namespace vek::json {

namespace {
// Objects with more members than this get a hash index.
constexpr std::size_t kIndexFrom = 12;

std::size_t hash_key(std::string_view key) noexcept { return absl::Hash<std::string_view>{}(key); }
}  // namespace

// ---------------------------------------------------------------- Object

Object::Object() noexcept = default;
Object::Object(const Object& other)
    : members_(other.members_),
      index_(other.index_ ? std::make_unique<std::vector<std::uint32_t>>(*other.index_) : nullptr) {}
Object::Object(Object&& other) noexcept = default;
Object& Object::operator=(const Object& other) {
  if (this != &other) {
    Object copy(other);
    *this = std::move(copy);
  }
  return *this;
}
Object& Object::operator=(Object&& other) noexcept = default;
Object::~Object() = default;

void Object::clear() noexcept {
  members_.clear();
  index_.reset();
}

std::ptrdiff_t Object::find_index(std::string_view key) const noexcept {
  if (!index_) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].first == key) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  const auto& table = *index_;
  const std::size_t mask = table.size() - 1;
  for (std::size_t slot = hash_key(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = table[slot];
    if (entry == 0) return -1;
    if (members_[entry - 1].first == key) return static_cast<std::ptrdiff_t>(entry - 1);
  }
}

const Value* Object::find(std::string_view key) const noexcept {
  const auto i = find_index(key);
  return i < 0 ? nullptr : &members_[static_cast<std::size_t>(i)].second;
}

Value* Object::find(std::string_view key) noexcept {
  const auto i = find_index(key);
  return i < 0 ? nullptr : &members_[static_cast<std::size_t>(i)].second;
}

void Object::rebuild_index() {
  std::size_t capacity = 32;
  while (capacity < members_.size() * 2) capacity *= 2;
  auto table = std::make_unique<std::vector<std::uint32_t>>(capacity, 0);
  index_ = std::move(table);
  for (std::size_t i = 0; i < members_.size(); ++i) index_member(i);
}

void Object::index_member(std::size_t i) {
  auto& table = *index_;
  if (members_.size() * 2 > table.size()) {
    rebuild_index();
    return;
  }
  const std::size_t mask = table.size() - 1;
  const std::string_view key = members_[i].first;
  for (std::size_t slot = hash_key(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = table[slot];
    if (entry == 0) {
      table[slot] = static_cast<std::uint32_t>(i + 1);
      return;
    }
    if (members_[entry - 1].first == key) return;  // keeps the first of duplicates
  }
}

void Object::indexed_append() {
  if (index_) {
    index_member(members_.size() - 1);
  } else if (members_.size() > kIndexFrom) {
    rebuild_index();
  }
}

Value& Object::append(std::string key, Value value) {
  members_.emplace_back(std::move(key), std::move(value));
  indexed_append();
  return members_.back().second;
}

Value& Object::append_copy(std::string_view key, Value&& value) {
  members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                        std::forward_as_tuple(std::move(value)));
  indexed_append();
  return members_.back().second;
}

Value& Object::insert(std::string_view key, Value value) {
  const auto i = find_index(key);
  if (i >= 0) {
    Value& slot = members_[static_cast<std::size_t>(i)].second;
    slot = std::move(value);
    return slot;
  }
  return append_copy(key, std::move(value));
}

bool Object::erase(std::string_view key) {
  const auto old_size = members_.size();
  std::erase_if(members_, [&](const Member& m) { return m.first == key; });
  if (members_.size() == old_size) return false;
  if (members_.size() > kIndexFrom) {
    rebuild_index();
  } else {
    index_.reset();
  }
  return true;
}

bool operator==(const Object& a, const Object& b) noexcept { return a.members_ == b.members_; }

// ---------------------------------------------------------------- Value

void Value::destroy() noexcept {
  switch (kind_) {
    case Kind::string: s_.~basic_string(); break;
    case Kind::array: a_.~Array(); break;
    case Kind::object: o_.~Object(); break;
    default: break;
  }
  kind_ = Kind::null;
}

void Value::construct_from(const Value& other) {
  switch (other.kind_) {
    case Kind::string: new (&s_) std::string(other.s_); break;
    case Kind::array: new (&a_) Array(other.a_); break;
    case Kind::object: new (&o_) Object(other.o_); break;
    default: u_ = other.u_; break;
  }
  kind_ = other.kind_;
}

void Value::construct_from(Value&& other) noexcept {
  kind_ = other.kind_;
  if (kind_ < Kind::string) {
    u_ = other.u_;
  } else {
    move_from(std::move(other));
  }
}

void Value::move_from(Value&& other) noexcept {
  switch (other.kind_) {
    case Kind::string:
      new (&s_) std::string(std::move(other.s_));
      other.s_.~basic_string();
      break;
    case Kind::array:
      new (&a_) Array(std::move(other.a_));
      other.a_.~Array();
      break;
    case Kind::object:
      new (&o_) Object(std::move(other.o_));
      other.o_.~Object();
      break;
    default: break;
  }
  other.kind_ = Kind::null;
}

Value::Value(const Value& other) : kind_(Kind::null), u_(0) { construct_from(other); }

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::assign(Value&& other) noexcept {
  if (this != &other) {
    // The source may be a member of this value: move it out first.
    Value tmp(std::move(other));
    destroy();
    construct_from(std::move(tmp));
  }
  return *this;
}

double Value::as_double() const noexcept {
  switch (kind_) {
    case Kind::uint: return static_cast<double>(u_);
    case Kind::int_: return static_cast<double>(i_);
    case Kind::floating: return d_;
    default: return 0.0;
  }
}

bool operator==(const Value& a, const Value& b) noexcept {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::null: return true;
    case Value::Kind::boolean: return a.b_ == b.b_;
    case Value::Kind::uint: return a.u_ == b.u_;
    case Value::Kind::int_: return a.i_ == b.i_;
    case Value::Kind::floating: return a.d_ == b.d_;
    case Value::Kind::string: return a.s_ == b.s_;
    case Value::Kind::array: return a.a_ == b.a_;
    case Value::Kind::object: return a.o_ == b.o_;
  }
  return false;
}

}  // namespace vek::json
