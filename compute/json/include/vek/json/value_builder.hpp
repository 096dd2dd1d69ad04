#pragma once
// Builds a tree with the same calls as the text Writer, so one record writer
// serves both forms.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vek/json/value.hpp"

namespace vek::json {

class ValueBuilder {
 public:
  void null() { place(Value()); }
  void boolean(bool b) { place(Value(b)); }
  void u64(std::uint64_t n) { place(Value(n)); }
  void i64(std::int64_t n) { place(Value(n)); }
  // Non-finite doubles become null, as in the text form.
  void f64(double d);
  void string(std::string_view s) { place(Value(std::string(s))); }
  void begin_object(std::size_t members = 0);
  void key(std::string_view k) { key_.assign(k); }
  void known_key(std::string_view k, const char* /*block*/, std::size_t /*len*/) {
    key_.assign(k);
  }
  void end_object() { close(Value::Kind::object); }
  void begin_array(std::size_t elements = 0);
  void end_array() { close(Value::Kind::array); }
  void value(const Value& v) { place(v); }
  void value(Value&& v) { place(std::move(v)); }

  // The finished tree; the builder is empty afterwards.
  Value take();

 private:
  Value& place(Value v);
  // Ends the innermost open object or array, which must be of `kind`.
  void close(Value::Kind kind);

  Value root_;
  std::vector<Value*> open_;
  std::string key_;
};

}  // namespace vek::json
