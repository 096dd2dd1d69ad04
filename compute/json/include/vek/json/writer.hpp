#pragma once
// Compact JSON text: no blanks, members in the order written, strings with
// the standard escapes (quote, backslash, \b \t \n \f \r, other control
// characters as \u00XX in lower-case hex; everything else, non-ASCII
// included, copied as it is), integers in decimal, doubles in their shortest
// round-trip text with ".0" on integral values and an exponent ("1e+16",
// "1.5e-7") below 1e-5 and from 1e16 up; a NaN or infinity is written null.
#include <array>
#include <cstdint>
#include <cstring>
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

// Streams one JSON value onto the end of a string. Keys and values are
// written in the order of the calls; commas are placed by the writer. The
// writer works on the string's storage directly: the string holds the text
// (and no spare bytes) again once the writer is gone or after flush().
class Writer {
 public:
  explicit Writer(std::string& out) noexcept : out_(out), len_(out.size()) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { flush(); }

  void null() {
    sep();
    put("null", 4);
  }
  void boolean(bool b) {
    sep();
    if (b) {
      put("true", 4);
    } else {
      put("false", 5);
    }
  }
  void u64(std::uint64_t n);
  void i64(std::int64_t n);
  void f64(double d);
  void string(std::string_view s) {
    sep();
    quoted(s);
  }
  void begin_object(std::size_t /*members*/ = 0) {
    sep();
    put('{');
    need_comma_ = false;
  }
  void key(std::string_view k) {
    sep();
    quoted(k);
    put(':');
    need_comma_ = false;
  }
  // A key known to need no escapes, given as its quoted text and colon
  // ("\"k\":", `len` bytes) at the start of a block of kKeyBlock bytes.
  static constexpr std::size_t kKeyBlock = 48;
  void known_key(std::string_view /*key*/, const char* block, std::size_t len) {
    sep();
    std::memcpy(room(kKeyBlock), block, kKeyBlock);
    len_ += len;
    need_comma_ = false;
  }
  void end_object() {
    put('}');
    need_comma_ = true;
  }
  void begin_array(std::size_t /*elements*/ = 0) {
    sep();
    put('[');
    need_comma_ = false;
  }
  void end_array() {
    put(']');
    need_comma_ = true;
  }
  // A whole tree.
  void value(const Value& v);
  // One complete JSON value given as text, inserted unchanged.
  void raw(std::string_view json) {
    sep();
    put(json.data(), json.size());
  }

  // The text written so far (with what the string held before).
  std::string_view view() const noexcept { return {out_.data(), len_}; }
  // Gives the string its exact text; writing may go on afterwards.
  void flush() { out_.resize(len_); }

 private:
  void sep() {
    if (need_comma_) put(',');
    need_comma_ = true;
  }
  // Room for n more bytes at the end of the text.
  char* room(std::size_t n) {
    if (out_.size() - len_ < n) grow(n);
    return out_.data() + len_;
  }
  void grow(std::size_t n);
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void put(const char* s, std::size_t n) {
    if (n == 0) return;
    std::memcpy(room(n), s, n);
    len_ += n;
  }
  void quoted(std::string_view s);

  std::string& out_;
  std::size_t len_;
  bool need_comma_ = false;
};

// The compact text of a tree.
std::string to_text(const Value& v);

}  // namespace vek::json
