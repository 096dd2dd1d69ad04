// The JSON hooks of the scalar types, strings and trees.
#include <limits>

#include "vek/json/codecs.hpp"

namespace vek::json {

namespace {

template <class Int>
Int read_int_tree(const Value& v, std::string_view name) {
  switch (v.kind()) {
    case Value::Kind::uint:
      if (v.as_uint() > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        fail_tree(msg::invalid_value(msg::found_integer(v.as_uint()), name));
      }
      return static_cast<Int>(v.as_uint());
    case Value::Kind::int_:
      if constexpr (std::is_signed_v<Int>) {
        if (v.as_int() >= std::numeric_limits<Int>::min()) return static_cast<Int>(v.as_int());
      }
      fail_tree(msg::invalid_value(msg::found_integer(v.as_int()), name));
    default:
      fail_tree(msg::invalid_type(describe(v), name));
  }
}

}  // namespace

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: return std::string(msg::kFoundNull);
    case Value::Kind::boolean: return msg::found_bool(v.as_bool());
    case Value::Kind::uint: return msg::found_integer(v.as_uint());
    case Value::Kind::int_: return msg::found_integer(v.as_int());
    case Value::Kind::floating: return msg::found_float(v.as_floating());
    case Value::Kind::string: return msg::found_string(v.as_string());
    case Value::Kind::array: return std::string(msg::kFoundSequence);
    case Value::Kind::object: return std::string(msg::kFoundMap);
  }
  return {};
}

namespace detail {
void fail_too_long(ValueMode m, std::size_t length, std::size_t read) {
  fail_tree(msg::invalid_length(length, m == ValueMode::plain
                                            ? std::string(msg::kExpectFewerInArray)
                                            : msg::expect_in_sequence(read)));
}
}  // namespace detail

void json_read(Reader& r, Value& out) { out = r.read_value(); }

void json_read(const Value& v, ValueMode, bool& out) {
  if (!v.is_bool()) fail_tree(msg::invalid_type(describe(v), msg::kExpectBoolean));
  out = v.as_bool();
}
void json_read(const Value& v, ValueMode, std::int8_t& out) { out = read_int_tree<std::int8_t>(v, "i8"); }
void json_read(const Value& v, ValueMode, std::uint8_t& out) { out = read_int_tree<std::uint8_t>(v, "u8"); }
void json_read(const Value& v, ValueMode, std::int16_t& out) { out = read_int_tree<std::int16_t>(v, "i16"); }
void json_read(const Value& v, ValueMode, std::uint16_t& out) { out = read_int_tree<std::uint16_t>(v, "u16"); }
void json_read(const Value& v, ValueMode, std::int32_t& out) { out = read_int_tree<std::int32_t>(v, "i32"); }
void json_read(const Value& v, ValueMode, std::uint32_t& out) { out = read_int_tree<std::uint32_t>(v, "u32"); }
void json_read(const Value& v, ValueMode, std::int64_t& out) { out = read_int_tree<std::int64_t>(v, "i64"); }
void json_read(const Value& v, ValueMode, std::uint64_t& out) { out = read_int_tree<std::uint64_t>(v, "u64"); }
void json_read(const Value& v, ValueMode, double& out) {
  if (!v.is_number()) fail_tree(msg::invalid_type(describe(v), msg::kExpectF64));
  out = v.as_double();
}
void json_read(const Value& v, ValueMode, std::string& out) {
  if (!v.is_string()) fail_tree(msg::invalid_type(describe(v), msg::kExpectString));
  out = v.as_string();
}
void json_read(const Value& v, ValueMode, Value& out) { out = v; }

}  // namespace vek::json
