// The parts of the schema-driven readers that do not depend on the type.
#include "vek/json/schema.hpp"

namespace vek::json::detail {

std::string Names::expecting() const {
  return variant.empty() ? msg::expect_struct(first) : msg::expect_struct_variant(first, variant);
}

std::string Names::expecting_len(std::size_t n) const {
  return variant.empty() ? msg::expect_struct_len(first, n)
                         : msg::expect_struct_variant_len(first, variant, n);
}

int find_name(std::string_view name, std::span<const std::string_view> names) noexcept {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

namespace {
int name_in_text(Reader& r, std::span<const std::string_view> names, std::string_view expected) {
  const std::string_view name = r.read_string(expected);
  const int i = find_name(name, names);
  if (i < 0) r.fail(msg::unknown_variant(name, names));
  return i;
}

int name_in_tree(std::string_view name, std::span<const std::string_view> names) {
  const int i = find_name(name, names);
  if (i < 0) fail_tree(msg::unknown_variant(name, names));
  return i;
}
}  // namespace

int enum_open_text(Reader& r, std::span<const std::string_view> names, bool& braced) {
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
      const int i = name_in_text(r, names, msg::kExpectString);
      r.read_colon();
      braced = true;
      return i;
    }
    case -1: r.fail_peek(std::string(msg::kEofValue));
    default: r.fail_peek(std::string(msg::kExpectedValue));
  }
}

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

int enum_open_tree(const Value& v, std::span<const std::string_view> names, const Value*& payload) {
  if (v.is_string()) {
    payload = nullptr;
    return name_in_tree(v.as_string(), names);
  }
  if (v.is_object()) {
    const Object& o = v.as_object();
    if (o.size() != 1) {
      fail_tree(msg::invalid_value(msg::kFoundMap, msg::kExpectSingleKeyMap));
    }
    payload = &o[0].second;
    return name_in_tree(o[0].first, names);
  }
  fail_tree(msg::invalid_type(describe(v), msg::kExpectStringOrMap));
}

void unit_payload_tree(const Value& v, ValueMode m) {
  if (v.is_null()) return;
  if (m == ValueMode::buffered && v.is_object() && v.as_object().empty()) return;
  fail_tree(msg::invalid_type(describe(v), msg::kExpectUnit));
}

int tag_text(Reader& r, std::span<const std::string_view> names) {
  return name_in_text(r, names, msg::kExpectVariantIdentifier);
}

int tag_tree(const Value& v, ValueMode m, std::span<const std::string_view> names) {
  if (v.is_string()) return name_in_tree(v.as_string(), names);
  if (v.is_uint() && m == ValueMode::buffered) {
    if (v.as_uint() < names.size()) return static_cast<int>(v.as_uint());
    fail_tree(msg::invalid_value(msg::found_integer(v.as_uint()),
                                 msg::expect_variant_index(names.size())));
  }
  fail_tree(msg::invalid_type(describe(v), msg::kExpectVariantIdentifier));
}

void unit_body_array(std::span<const Value> rest) {
  if (!rest.empty()) fail_tree(msg::invalid_length(rest.size(), msg::expect_in_sequence(0)));
}

void fail_unit_variant(Reader* r, std::string_view expected) {
  std::string m = msg::invalid_type(msg::kFoundUnitVariant, expected);
  if (r) r->fail(std::move(m));
  fail_tree(std::move(m));
}

}  // namespace vek::json::detail
