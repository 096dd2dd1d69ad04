#pragma once
// Compact JSON text: no blanks, members in the order written, strings with
// the standard escapes (quote, backslash, \b \t \n \f \r, other control
// characters as \u00XX in lower-case hex; everything else, non-ASCII
// included, copied as it is), integers in decimal, doubles in their shortest
// round-trip text with ".0" on integral values and an exponent ("1e+16",
// "1.5e-7") below 1e-5 and from 1e16 up; a NaN or infinity is written null.
#include <cstdint>
#include <string>
#include <string_view>

namespace vek::json {

class Value;

// Appends the text of a double in the form above ("null" when not finite).
void append_double(std::string& out, double d);
// The text of a finite double in the form above.
std::string format_double(double d);
// Appends `s` as a quoted, escaped JSON string.
void append_quoted(std::string& out, std::string_view s);
void append_u64(std::string& out, std::uint64_t n);
void append_i64(std::string& out, std::int64_t n);

// Streams one JSON value into a string. Keys and values are written in the
// order of the calls; commas are placed by the writer.
class Writer {
 public:
  explicit Writer(std::string& out) noexcept : out_(out) {}

  void null() {
    sep();
    out_.append("null", 4);
  }
  void boolean(bool b) {
    sep();
    if (b) {
      out_.append("true", 4);
    } else {
      out_.append("false", 5);
    }
  }
  void u64(std::uint64_t n) {
    sep();
    append_u64(out_, n);
  }
  void i64(std::int64_t n) {
    sep();
    append_i64(out_, n);
  }
  void f64(double d) {
    sep();
    append_double(out_, d);
  }
  void string(std::string_view s) {
    sep();
    append_quoted(out_, s);
  }
  void begin_object(std::size_t /*members*/ = 0) {
    sep();
    out_.push_back('{');
    need_comma_ = false;
  }
  void key(std::string_view k) {
    sep();
    append_quoted(out_, k);
    out_.push_back(':');
    need_comma_ = false;
  }
  void end_object() {
    out_.push_back('}');
    need_comma_ = true;
  }
  void begin_array(std::size_t /*elements*/ = 0) {
    sep();
    out_.push_back('[');
    need_comma_ = false;
  }
  void end_array() {
    out_.push_back(']');
    need_comma_ = true;
  }
  // A whole tree.
  void value(const Value& v);
  // One complete JSON value given as text, inserted unchanged.
  void raw(std::string_view json) {
    sep();
    out_.append(json);
  }

  std::string& buffer() noexcept { return out_; }

 private:
  void sep() {
    if (need_comma_) out_.push_back(',');
    need_comma_ = true;
  }

  std::string& out_;
  bool need_comma_ = false;
};

// The compact text of a tree.
std::string to_text(const Value& v);

}  // namespace vek::json
