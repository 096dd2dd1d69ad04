#pragma once
// The failure of a JSON read, and the message texts every reader reports.
//
// A JsonError carries the reason and, when it was found while reading text,
// the line (from 1) and the column (bytes from the start of the line) of the
// fault. Its display text is "<reason> at line L column C", or the reason
// alone when the fault has no position (a value read from a tree).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vek::json {

class JsonError {
 public:
  JsonError() = default;
  explicit JsonError(std::string reason);
  JsonError(std::string reason, std::size_t line, std::size_t column);

  // The full display text (reason and position).
  const std::string& message() const noexcept { return message_; }
  const std::string& reason() const noexcept { return reason_; }
  bool has_position() const noexcept { return line_ != 0; }
  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }

  friend bool operator==(const JsonError&, const JsonError&) = default;

 private:
  std::string reason_;
  std::string message_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

// Syntax failures of the reader.
namespace msg {
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// Expectation texts shared by the value readers.
inline constexpr std::string_view kExpectBoolean = "a boolean";
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectMap = "a map";
inline constexpr std::string_view kExpectUnit = "unit";
inline constexpr std::string_view kExpectF64 = "f64";
inline constexpr std::string_view kExpectStringOrMap = "string or map";
inline constexpr std::string_view kExpectSingleKeyMap = "map with a single key";
inline constexpr std::string_view kExpectVariantIdentifier = "variant identifier";
inline constexpr std::string_view kExpectNewtypeVariant = "newtype variant";
inline constexpr std::string_view kExpectStructVariant = "struct variant";
inline constexpr std::string_view kExpectFewerInArray = "fewer elements in array";

// A number read where only finite values are taken.
inline constexpr std::string_view kNonFiniteNumber = "expected finite f64, got NaN or Infinity";

// Descriptions of a value met where another was expected.
inline constexpr std::string_view kFoundNull = "null";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";
inline constexpr std::string_view kFoundUnitVariant = "unit variant";

std::string found_bool(bool b);                 // boolean `true`
std::string found_integer(std::uint64_t n);     // integer `5`
std::string found_integer(std::int64_t n);      // integer `-5`
std::string found_float(double d);              // floating point `5.0`
std::string found_string(std::string_view s);   // string "a\"b"

// Record failures.
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_field(std::string_view key, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string untagged_mismatch(std::string_view enum_name);

// Expectation texts built from names.
std::string expect_struct(std::string_view name);                       // struct X
std::string expect_struct_len(std::string_view name, std::size_t n);    // struct X with N elements
std::string expect_struct_variant(std::string_view e, std::string_view v);  // struct variant E::V
std::string expect_struct_variant_len(std::string_view e, std::string_view v, std::size_t n);
std::string expect_unit_struct(std::string_view name);                  // unit struct X
std::string expect_internally_tagged(std::string_view name);            // internally tagged enum X
std::string expect_adjacently_tagged(std::string_view name);            // adjacently tagged enum X
std::string expect_in_sequence(std::size_t n);                          // N elements in sequence
std::string expect_array_of_length(std::size_t n);                      // an array of length N
std::string expect_tuple_of_size(std::size_t n);                        // a tuple of size N
std::string expect_variant_index(std::size_t n);                        // variant index 0 <= i < N
}  // namespace msg

}  // namespace vek::json
