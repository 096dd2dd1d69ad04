// The readers and writers that walk the schema tables.
#include "vek/json/schema.hpp"

#include <memory>

namespace vek::json::detail {

std::string Names::expecting() const {
  return variant.empty() ? msg::expect_struct(first) : msg::expect_struct_variant(first, variant);
}

std::string Names::expecting_len(std::size_t n) const {
  return variant.empty() ? msg::expect_struct_len(first, n)
                         : msg::expect_struct_variant_len(first, variant, n);
}

namespace {

// ---------------------------------------------------------------- records

// The fields of one record already given: the first 64 in a word that can
// stay in a register, the others (records are rarely that long) on the heap.
class Seen {
 public:
  explicit Seen(std::size_t n) {
    if (n > 64) rest_ = std::make_unique<std::uint64_t[]>((n - 1) / 64);
  }
  bool test(std::size_t i) const noexcept {
    return i < 64 ? (first_ >> i) & 1 : (rest_[i / 64 - 1] >> (i % 64)) & 1;
  }
  void set(std::size_t i) noexcept {
    if (i < 64) {
      first_ |= std::uint64_t{1} << i;
    } else {
      rest_[i / 64 - 1] |= std::uint64_t{1} << (i % 64);
    }
  }

 private:
  std::uint64_t first_ = 0;
  std::unique_ptr<std::uint64_t[]> rest_;
};

bool same_key(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The field named by `key`, or -1. `hint` is the field expected next (keys
// usually come in declaration order).
int match_key(const RecordInfo& rec, std::string_view key, std::size_t& hint) noexcept {
  if (hint < rec.fields.size() && same_key(rec.keys[hint].key, key)) {
    return static_cast<int>(hint++);
  }
  for (const KeyInfo& k : rec.keys) {
    if (same_key(k.key, key)) {
      hint = k.field + 1;
      return static_cast<int>(k.field);
    }
  }
  return -1;
}

// The first required field not given, or null.
const FieldInfo* first_missing(const RecordInfo& rec, const Seen& seen) noexcept {
  for (std::size_t i = 0; i < rec.fields.size(); ++i) {
    if (rec.fields[i].presence == Presence::required && !seen.test(i)) return &rec.fields[i];
  }
  return nullptr;
}

void read_object_text(Reader& r, const RecordInfo& rec, void* obj) {
  r.begin_object();
  Seen seen(rec.fields.size());
  bool first = true;
  std::string_view key;
  std::size_t hint = 0;
  for (;;) {
    // Keys usually come in declaration order, as written: try the next
    // field's key first, straight against the text.
    if (hint < rec.fields.size() && !seen.test(hint)) {
      const FieldInfo& f = rec.fields[hint];
      if (f.quoted_len && r.try_key(first, f.quoted, f.quoted_len)) {
        seen.set(hint++);
        f.read_text(r, obj, f.member);
        continue;
      }
    }
    if (!r.next_key(first, key)) break;
    const int i = match_key(rec, key, hint);
    if (i < 0) {
      if (rec.deny_unknown) r.fail(msg::unknown_field(key, rec.main_keys));
      r.read_colon();
      r.skip_value();
      continue;
    }
    const FieldInfo& f = rec.fields[static_cast<std::size_t>(i)];
    if (seen.test(static_cast<std::size_t>(i))) r.fail(msg::duplicate_field(f.key));
    seen.set(static_cast<std::size_t>(i));
    r.read_colon();
    f.read_text(r, obj, f.member);
  }
  r.end_object();
  if (const FieldInfo* f = first_missing(rec, seen)) r.fail(msg::missing_field(f->key));
}

void read_array_text(Reader& r, const RecordInfo& rec, void* obj, const Names& names) {
  r.begin_array();
  bool first = true;
  bool ended = false;
  for (std::size_t i = 0; i < rec.fields.size(); ++i) {
    const FieldInfo& f = rec.fields[i];
    if (!ended && !r.next_element(first)) ended = true;
    if (ended) {
      if (f.presence == Presence::defaulted) continue;
      r.end_array();
      r.fail(msg::invalid_length(i, names.expecting_len(rec.fields.size())));
    }
    f.read_text(r, obj, f.member);
  }
  r.end_array();
}

void read_object_tree(const Object& o, ValueMode m, const RecordInfo& rec, void* obj,
                      const std::string_view* skip) {
  Seen seen(rec.fields.size());
  std::size_t hint = 0;
  for (const auto& [k, v] : o) {
    if (skip && k == *skip) continue;
    const int i = match_key(rec, k, hint);
    if (i < 0) {
      if (rec.deny_unknown) fail_tree(msg::unknown_field(k, rec.main_keys));
      continue;
    }
    const FieldInfo& f = rec.fields[static_cast<std::size_t>(i)];
    if (seen.test(static_cast<std::size_t>(i))) fail_tree(msg::duplicate_field(f.key));
    seen.set(static_cast<std::size_t>(i));
    f.read_tree(v, m, obj, f.member);
  }
  if (const FieldInfo* f = first_missing(rec, seen)) fail_tree(msg::missing_field(f->key));
}

void read_array_tree(std::span<const Value> a, ValueMode m, const RecordInfo& rec, void* obj,
                     const Names& names) {
  for (std::size_t i = 0; i < rec.fields.size(); ++i) {
    const FieldInfo& f = rec.fields[i];
    if (i >= a.size()) {
      if (f.presence == Presence::defaulted) continue;
      fail_tree(msg::invalid_length(i, names.expecting_len(rec.fields.size())));
    }
    f.read_tree(a[i], m, obj, f.member);
  }
  if (a.size() > rec.fields.size()) fail_too_long(m, a.size(), rec.fields.size());
}

void read_record_tree_impl(const Value& v, ValueMode m, const RecordInfo& rec, void* obj,
                           const Names& names, bool allow_array) {
  if (v.is_object()) {
    read_object_tree(v.as_object(), m, rec, obj, nullptr);
  } else if (v.is_array() && allow_array) {
    read_array_tree(v.as_array(), m, rec, obj, names);
  } else {
    fail_tree(msg::invalid_type(describe(v), names.expecting()));
  }
}

template <Sink O>
void write_fields(O& o, const RecordInfo& rec, const void* obj) {
  for (const FieldInfo& f : rec.fields) {
    if (f.omitted && f.omitted(obj, f.member)) continue;
    if (f.quoted_len) {
      o.known_key(f.key, f.quoted, f.quoted_len);
    } else {
      o.key(f.key);
    }
    if constexpr (std::is_same_v<O, Writer>) {
      f.write_text(o, obj, f.member);
    } else {
      f.write_tree(o, obj, f.member);
    }
  }
}

std::size_t written_count(const RecordInfo& rec, const void* obj) {
  std::size_t n = 0;
  for (const FieldInfo& f : rec.fields) {
    if (!f.omitted || !f.omitted(obj, f.member)) ++n;
  }
  return n;
}

// ---------------------------------------------------------------- enumeration names

int find_name(std::string_view name, const NameSet& names) noexcept {
  for (const KeyInfo& k : names.matchers) {
    if (k.key == name) return static_cast<int>(k.field);
  }
  return -1;
}

std::size_t name_in_text(Reader& r, const NameSet& names, std::string_view expected) {
  const std::string_view name = r.read_string(expected);
  const int i = find_name(name, names);
  if (i < 0) r.fail(msg::unknown_variant(name, names.names));
  return static_cast<std::size_t>(i);
}

std::size_t name_in_tree(std::string_view name, const NameSet& names) {
  const int i = find_name(name, names);
  if (i < 0) fail_tree(msg::unknown_variant(name, names.names));
  return static_cast<std::size_t>(i);
}

// The variant named in text: a string, or an object whose first key is the
// name (then `braced`, with the `:` consumed).
std::size_t enum_open_text(Reader& r, const NameSet& names, bool& braced) {
  switch (r.peek()) {
    case '"':
      braced = false;
      return name_in_text(r, names, msg::kExpectString);
    case '{': {
      r.begin_object();
      switch (r.peek()) {
        case '"': break;
        case '}': r.fail_peek(std::string(msg::kExpectedValue));
        case -1: r.fail_peek(std::string(msg::kEofValue));
        default: r.fail_peek(std::string(msg::kKeyMustBeString));
      }
      const std::size_t i = name_in_text(r, names, msg::kExpectString);
      r.read_colon();
      braced = true;
      return i;
    }
    case -1: r.fail_peek(std::string(msg::kEofValue));
    default: r.fail_peek(std::string(msg::kExpectedValue));
  }
}

// After the payload of a braced enumeration: the `}`.
void enum_close_text(Reader& r) {
  switch (r.peek()) {
    case '}':
      r.advance();
      r.leave();
      return;
    case -1: r.fail(std::string(msg::kEofObject));
    default: r.fail(std::string(msg::kExpectedValue));
  }
}

// The variant named by a tree: a string, or an object of one member whose
// value is returned as the payload.
std::size_t enum_open_tree(const Value& v, const NameSet& names, const Value*& payload) {
  if (v.is_string()) {
    payload = nullptr;
    return name_in_tree(v.as_string(), names);
  }
  if (v.is_object()) {
    const Object& o = v.as_object();
    if (o.size() != 1) fail_tree(msg::invalid_value(msg::kFoundMap, msg::kExpectSingleKeyMap));
    payload = &o[0].second;
    return name_in_tree(o[0].first, names);
  }
  fail_tree(msg::invalid_type(describe(v), msg::kExpectStringOrMap));
}

// The payload of a unit variant in a tree.
void unit_payload_tree(const Value& v, ValueMode m) {
  if (v.is_null()) return;
  if (m == ValueMode::buffered && v.is_object() && v.as_object().empty()) return;
  fail_tree(msg::invalid_type(describe(v), msg::kExpectUnit));
}

std::size_t tag_text(Reader& r, const NameSet& names) {
  return name_in_text(r, names, msg::kExpectVariantIdentifier);
}

// A tag in a tree; a held value may also give the variant's index.
std::size_t tag_tree(const Value& v, ValueMode m, const NameSet& names) {
  if (v.is_string()) return name_in_tree(v.as_string(), names);
  if (v.is_uint() && m == ValueMode::buffered) {
    if (v.as_uint() < names.names.size()) return static_cast<std::size_t>(v.as_uint());
    fail_tree(msg::invalid_value(msg::found_integer(v.as_uint()),
                                 msg::expect_variant_index(names.names.size())));
  }
  fail_tree(msg::invalid_type(describe(v), msg::kExpectVariantIdentifier));
}

[[noreturn]] void fail_unit_variant(Reader* r, std::string_view expected) {
  std::string m = msg::invalid_type(msg::kFoundUnitVariant, expected);
  if (r) r->fail(std::move(m));
  fail_tree(std::move(m));
}

// ---------------------------------------------------------------- enumeration payloads

Names variant_names(const EnumInfo& e, const VariantInfo& v) {
  if (v.kind == VariantKind::fields) return Names{e.name, v.name};
  return Names{v.record->name, {}};
}

void read_payload_text(Reader& r, const EnumInfo& e, const VariantInfo& v, void* obj) {
  void* alt = v.emplace(obj);
  switch (v.kind) {
    case VariantKind::unit: r.read_null(msg::kExpectUnit); return;
    case VariantKind::newtype: v.read_text(r, alt); return;
    case VariantKind::fields: read_record_text(r, *v.record, alt, Names{e.name, v.name}); return;
  }
}

void read_payload_tree(const Value& val, ValueMode m, const EnumInfo& e, const VariantInfo& v,
                       void* obj) {
  void* alt = v.emplace(obj);
  switch (v.kind) {
    case VariantKind::unit: unit_payload_tree(val, m); return;
    case VariantKind::newtype: v.read_tree(val, m, alt); return;
    case VariantKind::fields:
      if (!val.is_object() && !val.is_array()) {
        fail_tree(msg::invalid_type(describe(val), msg::kExpectStructVariant));
      }
      read_record_tree(val, m, *v.record, alt, Names{e.name, v.name});
      return;
  }
}

// A variant named without a payload.
void read_bare_variant(Reader* r, const VariantInfo& v, void* obj) {
  switch (v.kind) {
    case VariantKind::unit: v.emplace(obj); return;
    case VariantKind::newtype: fail_unit_variant(r, msg::kExpectNewtypeVariant);
    case VariantKind::fields: fail_unit_variant(r, msg::kExpectStructVariant);
  }
}

// The body of an internally tagged variant: the members other than the tag
// (skipping `skip`), or the elements after the tag.
void read_body_object(const Object& o, const VariantInfo& v, void* obj,
                      const std::string_view* skip) {
  void* alt = v.emplace(obj);
  if (v.kind != VariantKind::unit) read_object_tree(o, ValueMode::buffered, *v.record, alt, skip);
}

void read_body_array(std::span<const Value> rest, const EnumInfo& e, const VariantInfo& v,
                     void* obj) {
  void* alt = v.emplace(obj);
  if (v.kind == VariantKind::unit) {
    if (!rest.empty()) fail_tree(msg::invalid_length(rest.size(), msg::expect_in_sequence(0)));
    return;
  }
  read_array_tree(rest, ValueMode::buffered, *v.record, alt, variant_names(e, v));
}

void read_internal_text(Reader& r, const EnumInfo& e, void* obj) {
  const int c = r.peek();
  if (c == '{') {
    r.begin_object();
    Object held;
    const VariantInfo* tag = nullptr;
    bool first = true;
    std::string_view key;
    while (r.next_key(first, key)) {
      if (key == e.tag) {
        if (tag) r.fail(msg::duplicate_field(e.tag));
        r.read_colon();
        tag = &e.variants[tag_text(r, e.names)];
      } else {
        std::string k(key);
        r.read_colon();
        held.append(std::move(k), r.read_value(true));
      }
    }
    r.end_object();
    if (!tag) r.fail(msg::missing_field(e.tag));
    read_body_object(held, *tag, obj, nullptr);
  } else if (c == '[') {
    r.begin_array();
    bool first = true;
    if (!r.next_element(first)) {
      r.end_array();
      r.fail(msg::missing_field(e.tag));
    }
    const VariantInfo& tag = e.variants[tag_text(r, e.names)];
    Array rest;
    while (r.next_element(first)) rest.push_back(r.read_value(true));
    r.end_array();
    read_body_array(rest, e, tag, obj);
  } else {
    r.fail_invalid_type(msg::expect_internally_tagged(e.name));
  }
}

void read_internal_tree(const Value& v, ValueMode m, const EnumInfo& e, void* obj) {
  if (v.is_object()) {
    const VariantInfo* tag = nullptr;
    for (const auto& [k, val] : v.as_object()) {
      if (k != e.tag) continue;
      if (tag) fail_tree(msg::duplicate_field(e.tag));
      tag = &e.variants[tag_tree(val, m, e.names)];
    }
    if (!tag) fail_tree(msg::missing_field(e.tag));
    read_body_object(v.as_object(), *tag, obj, &e.tag);
  } else if (v.is_array()) {
    const Array& a = v.as_array();
    if (a.empty()) fail_tree(msg::missing_field(e.tag));
    const VariantInfo& tag = e.variants[tag_tree(a[0], m, e.names)];
    read_body_array(std::span<const Value>(a).subspan(1), e, tag, obj);
  } else {
    fail_tree(msg::invalid_type(describe(v), msg::expect_internally_tagged(e.name)));
  }
}

void read_adjacent_text(Reader& r, const EnumInfo& e, void* obj) {
  const int c = r.peek();
  if (c == '{') {
    r.begin_object();
    const VariantInfo* tag = nullptr;
    bool have_content = false;
    std::optional<Value> held;
    bool first = true;
    std::string_view key;
    while (r.next_key(first, key)) {
      if (key == e.tag) {
        if (tag) r.fail(msg::duplicate_field(e.tag));
        r.read_colon();
        tag = &e.variants[tag_text(r, e.names)];
        if (held) read_payload_tree(*held, ValueMode::buffered, e, *tag, obj);
      } else if (key == e.content) {
        if (have_content) r.fail(msg::duplicate_field(e.content));
        have_content = true;
        r.read_colon();
        if (tag) {
          read_payload_text(r, e, *tag, obj);
        } else {
          held = r.read_value(true);
        }
      } else {
        r.read_colon();
        r.skip_value();
      }
    }
    r.end_object();
    if (!tag) r.fail(msg::missing_field(e.tag));
    if (!have_content) {
      if (tag->kind != VariantKind::unit) r.fail(msg::missing_field(e.content));
      tag->emplace(obj);
    }
  } else if (c == '[') {
    r.begin_array();
    bool first = true;
    if (!r.next_element(first)) {
      r.end_array();
      r.fail(msg::invalid_length(0, msg::expect_adjacently_tagged(e.name)));
    }
    const VariantInfo& tag = e.variants[tag_text(r, e.names)];
    if (!r.next_element(first)) {
      r.end_array();
      r.fail(msg::invalid_length(1, msg::expect_adjacently_tagged(e.name)));
    }
    read_payload_text(r, e, tag, obj);
    r.end_array();
  } else {
    r.fail_invalid_type(msg::expect_adjacently_tagged(e.name));
  }
}

void read_adjacent_tree(const Value& v, ValueMode m, const EnumInfo& e, void* obj) {
  if (v.is_object()) {
    const VariantInfo* tag = nullptr;
    const Value* content = nullptr;
    for (const auto& [k, val] : v.as_object()) {
      if (k == e.tag) {
        if (tag) fail_tree(msg::duplicate_field(e.tag));
        tag = &e.variants[tag_tree(val, m, e.names)];
      } else if (k == e.content) {
        if (content) fail_tree(msg::duplicate_field(e.content));
        content = &val;
      }
    }
    if (!tag) fail_tree(msg::missing_field(e.tag));
    if (content) {
      read_payload_tree(*content, m, e, *tag, obj);
    } else if (tag->kind == VariantKind::unit) {
      tag->emplace(obj);
    } else {
      fail_tree(msg::missing_field(e.content));
    }
  } else if (v.is_array()) {
    const Array& a = v.as_array();
    if (a.empty()) fail_tree(msg::invalid_length(0, msg::expect_adjacently_tagged(e.name)));
    const VariantInfo& tag = e.variants[tag_tree(a[0], m, e.names)];
    if (a.size() < 2) fail_tree(msg::invalid_length(1, msg::expect_adjacently_tagged(e.name)));
    read_payload_tree(a[1], m, e, tag, obj);
    if (a.size() > 2) fail_too_long(m, a.size(), 2);
  } else {
    fail_tree(msg::invalid_type(describe(v), msg::expect_adjacently_tagged(e.name)));
  }
}

// One untagged variant against a held value; false when it does not fit.
bool try_untagged(const Value& v, const EnumInfo& e, const VariantInfo& variant, void* obj) {
  try {
    void* alt = variant.emplace(obj);
    switch (variant.kind) {
      case VariantKind::unit: return v.is_null();
      case VariantKind::newtype: variant.read_tree(v, ValueMode::buffered, alt); return true;
      case VariantKind::fields:
        read_record_tree_impl(v, ValueMode::buffered, *variant.record, alt,
                              Names{e.name, variant.name}, false);
        return true;
    }
  } catch (const Failure&) {
  }
  return false;
}

bool read_untagged(const Value& v, const EnumInfo& e, void* obj) {
  for (const VariantInfo& variant : e.variants) {
    if (try_untagged(v, e, variant, obj)) return true;
  }
  return false;
}

template <Sink O>
void write_payload(O& o, const VariantInfo& v, const void* alt) {
  if (v.kind == VariantKind::newtype) {
    if constexpr (std::is_same_v<O, Writer>) {
      v.write_text(o, alt);
    } else {
      v.write_tree(o, alt);
    }
  } else {
    write_record(o, *v.record, alt);
  }
}

template <Sink O>
void write_enum_impl(O& o, const EnumInfo& e, const void* obj) {
  const VariantInfo& v = e.variants[e.index(obj)];
  const void* alt = v.get(obj);
  switch (e.tagging) {
    case Tagging::external:
      if (v.kind == VariantKind::unit) {
        o.string(v.name);
      } else {
        o.begin_object(1);
        o.key(v.name);
        write_payload(o, v, alt);
        o.end_object();
      }
      return;
    case Tagging::internal:
      o.begin_object(v.kind == VariantKind::unit ? 1 : written_count(*v.record, alt) + 1);
      o.key(e.tag);
      o.string(v.name);
      if (v.kind != VariantKind::unit) write_fields(o, *v.record, alt);
      o.end_object();
      return;
    case Tagging::adjacent:
      o.begin_object(v.kind == VariantKind::unit ? 1 : 2);
      o.key(e.tag);
      o.string(v.name);
      if (v.kind != VariantKind::unit) {
        o.key(e.content);
        write_payload(o, v, alt);
      }
      o.end_object();
      return;
    case Tagging::untagged:
      if (v.kind == VariantKind::unit) {
        o.null();
      } else {
        write_payload(o, v, alt);
      }
      return;
  }
}

}  // namespace

// ---------------------------------------------------------------- entries

void read_record_text(Reader& r, const RecordInfo& rec, void* obj, const Names& names) {
  switch (r.peek()) {
    case '{': read_object_text(r, rec, obj); return;
    case '[': read_array_text(r, rec, obj, names); return;
    default: r.fail_invalid_type(names.expecting());
  }
}

void read_record_tree(const Value& v, ValueMode m, const RecordInfo& rec, void* obj,
                      const Names& names) {
  read_record_tree_impl(v, m, rec, obj, names, true);
}

void write_record(Writer& w, const RecordInfo& rec, const void* obj) {
  w.begin_object();
  write_fields(w, rec, obj);
  w.end_object();
}

void write_record(ValueBuilder& b, const RecordInfo& rec, const void* obj) {
  b.begin_object(written_count(rec, obj));
  write_fields(b, rec, obj);
  b.end_object();
}

void read_enum_text(Reader& r, const EnumInfo& e, void* obj) {
  switch (e.tagging) {
    case Tagging::external: {
      bool braced = false;
      const VariantInfo& v = e.variants[enum_open_text(r, e.names, braced)];
      if (braced) {
        read_payload_text(r, e, v, obj);
        enum_close_text(r);
      } else {
        read_bare_variant(&r, v, obj);
      }
      return;
    }
    case Tagging::internal: read_internal_text(r, e, obj); return;
    case Tagging::adjacent: read_adjacent_text(r, e, obj); return;
    case Tagging::untagged: {
      const Value v = r.read_value(true);
      if (!read_untagged(v, e, obj)) r.fail(msg::untagged_mismatch(e.name));
      return;
    }
  }
}

void read_enum_tree(const Value& v, ValueMode m, const EnumInfo& e, void* obj) {
  switch (e.tagging) {
    case Tagging::external: {
      const Value* payload = nullptr;
      const VariantInfo& variant = e.variants[enum_open_tree(v, e.names, payload)];
      if (payload) {
        read_payload_tree(*payload, m, e, variant, obj);
      } else {
        read_bare_variant(nullptr, variant, obj);
      }
      return;
    }
    case Tagging::internal: read_internal_tree(v, m, e, obj); return;
    case Tagging::adjacent: read_adjacent_tree(v, m, e, obj); return;
    case Tagging::untagged:
      if (!read_untagged(v, e, obj)) fail_tree(msg::untagged_mismatch(e.name));
      return;
  }
}

void write_enum(Writer& w, const EnumInfo& e, const void* obj) { write_enum_impl(w, e, obj); }
void write_enum(ValueBuilder& b, const EnumInfo& e, const void* obj) { write_enum_impl(b, e, obj); }

std::size_t read_unit_enum_text(Reader& r, const NameSet& names) {
  bool braced = false;
  const std::size_t i = enum_open_text(r, names, braced);
  if (braced) {
    r.read_null(msg::kExpectUnit);
    enum_close_text(r);
  }
  return i;
}

std::size_t read_unit_enum_tree(const Value& v, ValueMode m, const NameSet& names) {
  const Value* payload = nullptr;
  const std::size_t i = enum_open_tree(v, names, payload);
  if (payload) unit_payload_tree(*payload, m);
  return i;
}

void read_unit_record_text(Reader& r, std::string_view name) {
  if (r.peek() != 'n') r.fail_invalid_type(msg::expect_unit_struct(name));
  r.read_null();
}

void read_unit_record_tree(const Value& v, ValueMode m, std::string_view name) {
  if (v.is_null()) return;
  const bool empty = (v.is_object() && v.as_object().empty()) || (v.is_array() && v.as_array().empty());
  if (m == ValueMode::buffered && empty) return;
  fail_tree(msg::invalid_type(describe(v), msg::expect_unit_struct(name)));
}

}  // namespace vek::json::detail
