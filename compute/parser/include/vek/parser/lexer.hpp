#pragma once
// Scanners of formula text. There is no token stream: the expression parser
// calls these at the points where a token may start. Each scanner takes the
// text and a cursor (a byte offset into it); on success it advances the cursor
// past what it took and returns the value, on failure it leaves the cursor
// where it was.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vek/types/cell_error_kind.hpp"

namespace vek::parser {

constexpr bool is_ascii_letter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) noexcept { return is_ascii_letter(c) || is_ascii_digit(c); }

// Space, tab, line feed and carriage return only. Never fails.
void skip_white_space(std::string_view text, std::size_t& pos) noexcept;

// A letter, '_' or '\', then letters, digits, '.' and '_'.
std::optional<std::string_view> scan_name(std::string_view text, std::size_t& pos) noexcept;

// The extent of a quoted text: `raw` is everything between the delimiters
// (doubled delimiters still doubled); `has_doubled` tells whether any occur.
struct QuotedSpan {
  std::string_view raw;
  bool has_doubled = false;
};
std::optional<QuotedSpan> scan_quoted_span(std::string_view text, std::size_t& pos,
                                           char delimiter) noexcept;
// The content of a quoted span with every doubled delimiter made single.
std::string unquote_span(const QuotedSpan& span, char delimiter);
std::optional<std::string> scan_quoted_text(std::string_view text, std::size_t& pos,
                                            char delimiter);

// One of the error literals, ASCII case ignored; nothing is required after it.
std::optional<types::CellErrorKind> scan_error_literal(std::string_view text,
                                                       std::size_t& pos) noexcept;

// TRUE or FALSE as a whole run of letters not followed by '(', a digit, '_' or
// a letter.
std::optional<bool> scan_boolean(std::string_view text, std::size_t& pos) noexcept;

// A number without sign: digits [. digits] [e [sign] digits], or . digits [exponent].
std::optional<double> scan_number(std::string_view text, std::size_t& pos) noexcept;

// An optional '+' or '-'; never fails.
std::optional<char> scan_sign(std::string_view text, std::size_t& pos) noexcept;

// '[' name ']', giving the name.
std::optional<std::string_view> scan_bracketed_parameter(std::string_view text,
                                                         std::size_t& pos) noexcept;

}  // namespace vek::parser
