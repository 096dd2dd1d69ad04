#pragma once
// Values stored in a shared document: what readers get back (`Value`, a view
// valid while the transaction it was read in is open) and what writers hand in
// (`InValue`, a non-owning description of the value to store).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vek::collab {

namespace detail {
class Store;
}

class MapRef;
class ArrayRef;
class Txn;

// The kind of a value found in the document. The first nine are plain values;
// the rest are shared objects. `Json` is the legacy JSON-text content: readers
// treat it like the shared kinds they do not know.
enum class ValueKind : std::uint8_t {
  Undefined,
  Null,
  Bool,
  Double,
  Int64,  // the document's 64-bit integer kind
  String,
  Bytes,
  List,    // plain array of plain values
  Object,  // plain map of plain values
  Json,
  Map,
  Array,
  Text,
  XmlElement,
  XmlFragment,
  XmlHook,
  XmlText,
  Doc,
};

// True for the kinds that are shared objects (editable in place) rather than
// plain values.
bool is_shared_kind(ValueKind kind);

class Value {
 public:
  Value() = default;

  ValueKind kind() const { return kind_; }
  bool is_shared() const { return is_shared_kind(kind_); }

  // Scalars; each panics when called on another kind.
  bool as_bool() const;
  double as_double() const;
  std::int64_t as_int64() const;
  // String, the raw text of Json, the name of an XmlElement or XmlHook.
  std::string_view as_string() const;
  std::span<const std::uint8_t> as_bytes() const;

  // Plain lists and objects: element count, elements in order, object keys.
  std::size_t size() const;
  Value at(std::size_t i) const;
  std::string_view key_at(std::size_t i) const;  // Object only
  std::optional<Value> find(std::string_view key) const;  // Object only

  // Shared maps and arrays. Every shared kind but Doc has a keyed part and a
  // sequence part (an XmlElement's attributes and children, say), which these
  // also give; other kinds panic.
  MapRef as_map() const;
  ArrayRef as_array() const;
  // The visible text of a shared type's sequence (Text, XmlText): its string
  // content, formatting and embeds left out.
  std::string text(const Txn& txn) const;

  bool operator==(const Value&) const = default;

 private:
  friend class detail::Store;
  Value(const detail::Store* store, std::uint32_t ref, ValueKind kind, bool prior)
      : store_(store), ref_(ref), kind_(kind), prior_(prior) {}

  const detail::Store* store_ = nullptr;
  std::uint32_t ref_ = 0;  // a value cell, or a shared type
  ValueKind kind_ = ValueKind::Undefined;
  bool prior_ = false;  // a shared object seen as it was before the open transaction
};

struct InEntry;

// A value to write. It does not own what it points to: strings, byte buffers
// and element lists must outlive the call that stores it. `map` and `array`
// create nested shared objects, prepared with the given entries or elements.
class InValue {
 public:
  enum class Kind : std::uint8_t { Undefined, Null, Bool, Double, Int64, String, Bytes, List, Object, Map, Array };

  InValue() = default;
  InValue(double v) : kind_(Kind::Double) { num_.d = v; }  // NOLINT: implicit on purpose
  InValue(std::string_view s) : kind_(Kind::String), data_(s.data()), size_(s.size()) {}  // NOLINT
  InValue(const char* s) : InValue(std::string_view(s)) {}  // NOLINT
  InValue(const std::string& s) : InValue(std::string_view(s)) {}  // NOLINT

  static InValue undefined() { return InValue(); }
  static InValue null() { return InValue(Kind::Null); }
  static InValue boolean(bool v) {
    InValue r(Kind::Bool);
    r.num_.b = v;
    return r;
  }
  static InValue number(double v) { return InValue(v); }
  static InValue integer(std::int64_t v) {
    InValue r(Kind::Int64);
    r.num_.i = v;
    return r;
  }
  static InValue text(std::string_view s) { return InValue(s); }
  static InValue bytes(std::span<const std::uint8_t> b) {
    InValue r(Kind::Bytes);
    r.data_ = b.data();
    r.size_ = b.size();
    return r;
  }
  static InValue list(std::span<const InValue> items) {
    InValue r(Kind::List);
    r.data_ = items.data();
    r.size_ = items.size();
    return r;
  }
  static InValue object(std::span<const InEntry> entries);
  static InValue map(std::span<const InEntry> entries = {});
  static InValue array(std::span<const InValue> items = {}) {
    InValue r(Kind::Array);
    r.data_ = items.data();
    r.size_ = items.size();
    return r;
  }

  Kind kind() const { return kind_; }
  bool is_shared() const { return kind_ == Kind::Map || kind_ == Kind::Array; }
  bool as_bool() const { return num_.b; }
  double as_double() const { return num_.d; }
  std::int64_t as_int64() const { return num_.i; }
  std::string_view as_string() const { return {static_cast<const char*>(data_), size_}; }
  std::span<const std::uint8_t> as_bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }
  std::span<const InValue> items() const { return {static_cast<const InValue*>(data_), size_}; }
  std::span<const InEntry> entries() const;

 private:
  explicit InValue(Kind k) : kind_(k) {}
  Kind kind_ = Kind::Undefined;
  union {
    bool b;
    double d;
    std::int64_t i;
  } num_{.i = 0};
  const void* data_ = nullptr;
  std::size_t size_ = 0;
};

struct InEntry {
  std::string_view key;
  InValue value;
};

inline InValue InValue::object(std::span<const InEntry> entries) {
  InValue r(Kind::Object);
  r.data_ = entries.data();
  r.size_ = entries.size();
  return r;
}
inline InValue InValue::map(std::span<const InEntry> entries) {
  InValue r(Kind::Map);
  r.data_ = entries.data();
  r.size_ = entries.size();
  return r;
}
inline std::span<const InEntry> InValue::entries() const {
  return {static_cast<const InEntry*>(data_), size_};
}

}  // namespace vek::collab
