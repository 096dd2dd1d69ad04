#pragma once
// The pull reader over JSON text.
//
// A Reader walks one text from the front: whitespace (space, tab, line feed,
// carriage return) is skipped before every token, numbers keep their kind,
// strings come back as views into the text when they hold no escape, and
// every object or array that is read (not skipped) takes one of 128 nesting
// levels. Line and column are worked out only when a failure is reported.
//
// The reading operations throw on the first fault; they are meant to run
// inside an entry point (`parse`, `read_with`, the record readers of
// record.hpp), which catches the failure and returns it as a JsonError. No
// exception leaves an entry point.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vek/json/error.hpp"
#include "vek/json/value.hpp"

namespace vek::json {

namespace detail {
// A failure on its way to the entry point. `offset` is the number of bytes
// before the place reported (its line and column), or `kNoOffset` when the
// failure was found in a tree and has no place in the text.
struct Failure {
  static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);
  std::string reason;
  std::size_t offset = kNoOffset;
};

// How wide the reader's block scans are: byte by byte, 16-byte SSE2 blocks,
// or 32-byte AVX2 blocks. Readers take the level current when they are made;
// it starts at the widest the processor offers. Every level reads every text
// to the same result and the same failure (the tests run them side by side).
enum class ScanLevel : std::uint8_t { scalar, sse2, avx2 };
ScanLevel best_scan_level() noexcept;
ScanLevel scan_level() noexcept;
// Sets the level for readers made afterwards, at most the best one.
void set_scan_level(ScanLevel level) noexcept;

// The white space JSON allows between tokens.
constexpr bool is_json_space(unsigned char c) noexcept {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
}  // namespace detail

// Fails the read in progress without a position: for a hook reading a tree
// (`json_read(const Value&, ValueMode, T&)`) that refuses the value it got.
// Call it only inside an entry point, like the reading operations below.
[[noreturn]] void fail_tree(std::string reason);

// A number as read: its kind decides which fields readers accept.
struct Number {
  enum class Kind : std::uint8_t { uint, int_, floating };
  Kind kind = Kind::uint;
  union {
    std::uint64_t u = 0;
    std::int64_t i;
    double d;
  };
  // "integer `5`" or "floating point `5.0`".
  std::string describe() const;
  Value to_value() const;
};

class Reader {
 public:
  static constexpr int kMaxDepth = 128;

  explicit Reader(std::string_view text) noexcept
      : begin_(text.data()), cur_(text.data()), end_(text.data() + text.size()), level_(detail::scan_level()) {}

  std::string_view text() const noexcept {
    return {begin_, static_cast<std::size_t>(end_ - begin_)};
  }
  std::size_t offset() const noexcept { return static_cast<std::size_t>(cur_ - begin_); }

  // A place to come back to: the position and the nesting levels in use. A
  // reader that tried a quick form of a value rewinds to read it again.
  struct Mark {
    const char* cur;
    int depth;
  };
  Mark mark() const noexcept { return {cur_, depth_}; }
  void rewind(Mark m) noexcept {
    cur_ = m.cur;
    depth_ = m.depth;
  }

  // The next byte after whitespace (not consumed), or -1 at the end.
  int peek() noexcept {
    if (cur_ != end_ && static_cast<unsigned char>(*cur_) > ' ') return static_cast<unsigned char>(*cur_);
    return peek_after_space();
  }
  // Consumes the byte returned by peek().
  void advance() noexcept { ++cur_; }

  // Failures. `fail` reports the place after the last consumed byte,
  // `fail_peek` the next byte.
  [[noreturn]] void fail(std::string reason) const;
  [[noreturn]] void fail_peek(std::string reason) const;
  // Fails with "invalid type: <found>, expected <expected>", describing the
  // value ahead (a scalar is read to describe it; its own syntax faults win);
  // at the end of the text with "EOF while parsing a value".
  [[noreturn]] void fail_invalid_type(std::string_view expected);

  // Scalars. Each fails with "EOF while parsing a value" at the end of the
  // text and with the invalid-type failure for a value of another kind.
  void read_null(std::string_view expected = msg::kExpectUnit);
  // `null` ahead: consumes it and returns true (an `n` must begin `null`).
  bool try_null();
  bool read_bool();
  Number read_number(std::string_view expected) {
    const int c = peek();
    if (c == '-') {
      ++cur_;
      return parse_number(true);
    }
    if (c >= '0' && c <= '9') return parse_number(false);
    fail_invalid_type(expected);
  }
  // An integer within [min, max] of a kind named `expected` ("u32").
  std::uint64_t read_unsigned(std::uint64_t max, std::string_view expected);
  std::int64_t read_signed(std::int64_t min, std::int64_t max, std::string_view expected);
  double read_f64();
  // The decoded text; a view into the text or into the reader's scratch
  // buffer, valid until the next string is read.
  std::string_view read_string(std::string_view expected = msg::kExpectString);

  // Objects: begin_object() with `{` ahead (takes a nesting level), then
  // next_key() until it returns false (at `}`), read_colon() before each
  // value, and end_object() to consume the `}`.
  void begin_object() {
    enter();
    ++cur_;
  }
  bool next_key(bool& first, std::string_view& key) {
    const int c = peek();
    if (c == ',' && !first) {
      ++cur_;
      if (peek() == '"') {
        ++cur_;
        key = parse_string();
        return true;
      }
      after_comma_in_object();
    }
    if (c == '"' && first) {
      first = false;
      ++cur_;
      key = parse_string();
      return true;
    }
    if (c == '}') return false;
    bad_key(first, c);
  }
  // When the next key (after a comma unless `first`) is exactly the given
  // text, a quoted key without escapes followed by its colon, consumes it
  // and returns true; otherwise consumes nothing. The text is the start of
  // a block of at least 24 bytes.
  bool try_key(bool& first, const char* quoted_with_colon, std::size_t len) noexcept {
    const char* p = cur_;
    while (p != end_ && detail::is_json_space(static_cast<unsigned char>(*p))) ++p;
    if (!first) {
      if (p == end_ || *p != ',') return false;
      ++p;
      while (p != end_ && detail::is_json_space(static_cast<unsigned char>(*p))) ++p;
    }
    if (static_cast<std::size_t>(end_ - p) < len || !same_bytes(p, quoted_with_colon, len)) return false;
    cur_ = p + len;
    first = false;
    return true;
  }
  void read_colon() {
    if (peek() == ':') {
      ++cur_;
      return;
    }
    bad_colon();
  }
  void end_object() {
    if (peek() != '}') bad_end_object();
    ++cur_;
    leave();
  }
  // Arrays likewise: begin_array() with `[` ahead, next_element() before each
  // element, end_array() (which refuses further elements).
  void begin_array() {
    enter();
    ++cur_;
  }
  bool next_element(bool& first) {
    const int c = peek();
    if (c == ']') return false;
    if (first && c != -1) {
      first = false;
      return true;
    }
    if (c == ',' && !first) {
      ++cur_;
      const int d = peek();
      if (d != ']' && d != -1) return true;
      after_comma_in_array(d);
    }
    bad_element(c);
  }
  void end_array() {
    if (peek() != ']') bad_end_array();
    ++cur_;
    leave();
  }
  // The elements left in the array being read, the one ahead included, when
  // the reader is just before an element: counted by a scan to the closing
  // bracket, for reserving room. 0 when the scan does not find the bracket
  // (the reading will then fail), and never more than `element_size`-byte
  // elements that take four bytes for each byte of the text scanned.
  std::size_t remaining_elements(std::size_t element_size) noexcept;

  // Skips one value, checking its syntax; takes no nesting levels.
  void skip_value();
  // Reads one value into a tree. Objects keep the last value of a repeated
  // key unless `keep_duplicates`, which appends every member.
  Value read_value(bool keep_duplicates = false);

  // Only whitespace may follow ("trailing characters").
  void finish();

  // Nesting levels: enter() fails with "recursion limit exceeded" at the
  // next byte when no level is left.
  void enter() {
    if (--depth_ == 0) fail_depth();
  }
  void leave() noexcept { ++depth_; }

 private:
  // The first `len` bytes at p (where `len` bytes may be read) and at
  // `block` (24 bytes) are the same. Keys short enough are compared in one
  // block or a word at a time, except when reading byte by byte.
  bool same_bytes(const char* p, const char* block, std::size_t len) const noexcept {
#if defined(__SSE2__)
    if (len <= 16 && end_ - p >= 16 && level_ != detail::ScanLevel::scalar) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
      const auto differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
      return (differ & ((1u << len) - 1)) == 0;
    }
#endif
    if (std::endian::native != std::endian::little || len > 24 || end_ - p < 24 ||
        level_ == detail::ScanLevel::scalar) {
      return std::memcmp(p, block, len) == 0;
    }
    std::uint64_t diff = 0;
    for (std::size_t i = 0; i < 24; i += 8) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, p + i, 8);
      std::memcpy(&b, block + i, 8);
      const std::size_t n = len > i ? len - i : 0;
      const std::uint64_t mask = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
      diff |= (a ^ b) & mask;
    }
    return diff == 0;
  }
  int peek_after_space() noexcept;
  [[noreturn]] void fail_at(std::string reason, std::size_t offset) const;
  [[noreturn]] void after_comma_in_object();
  [[noreturn]] void bad_key(bool first, int c);
  [[noreturn]] void bad_colon();
  [[noreturn]] void after_comma_in_array(int c);
  [[noreturn]] void bad_element(int c);
  [[noreturn]] void bad_end_object();
  [[noreturn]] void bad_end_array();
  [[noreturn]] void fail_depth();
  void parse_ident(const char* rest);
  Number parse_number(bool negative);
  Number parse_number_slow(bool negative);
  std::string_view parse_string();
  std::string_view parse_string_slow(const char* start);
  void parse_escape();
  std::uint16_t decode_hex_escape();
  void ignore_string();
  void ignore_number();

  const char* begin_;
  const char* cur_;
  const char* end_;
  detail::ScanLevel level_;
  int depth_ = kMaxDepth;
  std::string scratch_;
  // Members and elements of the trees being read, innermost last. A key is
  // kept as its place in the text, or in `keys_` when it held escapes, and
  // copied once into the finished object.
  struct PendingMember {
    const char* key;  // null: at `key_at` in keys_
    std::size_t key_at;
    std::size_t key_size;
    Value value;
  };
  std::vector<PendingMember> members_;
  std::string keys_;
  std::vector<Value> elements_;
};

namespace detail {
// Runs `fn(reader, ctx)` over `text`, then checks that only whitespace
// follows; a failure comes back as the error, a failed allocation as the
// error "out of memory".
std::optional<JsonError> run_text(std::string_view text, void (*fn)(Reader&, void*), void* ctx);
// Runs `fn(ctx)`, which reads a tree; a failure comes back as the error
// (without a position), a failed allocation as "out of memory".
std::optional<JsonError> run_tree(void (*fn)(void*), void* ctx);
// The error for a failure caught while reading `text`.
JsonError to_error(const Failure& f, std::string_view text, std::size_t fallback_offset);
}  // namespace detail

// Reads the whole text as one value (trailing whitespace only).
std::expected<Value, JsonError> parse(std::string_view text);

// Runs `fn(Reader&)` over the whole text and returns what it returns; only
// whitespace may follow what it read.
template <class F>
auto read_with(std::string_view text, F&& fn)
    -> std::expected<std::invoke_result_t<F&, Reader&>, JsonError> {
  using R = std::invoke_result_t<F&, Reader&>;
  struct Ctx {
    F* fn;
    std::optional<R> out;
  } ctx{&fn, std::nullopt};
  auto err = detail::run_text(
      text, [](Reader& r, void* p) {
        auto* c = static_cast<Ctx*>(p);
        c->out.emplace((*c->fn)(r));
      },
      &ctx);
  if (err) return std::unexpected(std::move(*err));
  return std::move(*ctx.out);
}

}  // namespace vek::json
