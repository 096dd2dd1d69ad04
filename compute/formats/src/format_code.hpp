#pragma once
// The parsed form of a number-format code that the renderers walk: tokens
// whose payloads are views into the code (or constants), held in buffers that
// live on the stack for ordinary codes, so rendering a value parses its code
// without allocating. The public NumberFormatCode is built from this form.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <absl/container/inlined_vector.h>

#include "vek/formats/number_format.hpp"

namespace vek::formats::detail {

using Kind = FormatTokenKind;

struct Token {
  Kind kind = Kind::Literal;
  bool plus = false;           // Exponent: shows "+" for positive exponents
  bool close_bracket = false;  // Literal of an unclosed bracket: a "]" follows the text
  std::string_view text;
};

struct Section {
  std::uint32_t begin = 0;  // token range in ParsedCode::tokens
  std::uint32_t end = 0;
  std::string_view color;   // the first Color token's text, when has_color
  bool has_color = false;
  bool has_condition = false;
  bool has_fraction_bar = false;
  bool has_general = false;  // a Literal "General"
  // The derived facts; its tokens and colour stay empty here.
  FormatSection facts;
};

struct ParsedCode {
  absl::InlinedVector<Token, 24> tokens;
  absl::InlinedVector<Section, 4> sections;

  std::span<const Token> tokens_of(const Section& s) const {
    return std::span<const Token>(tokens.data() + s.begin, s.end - s.begin);
  }
};

// Parses `code` into `out` (cleared first). The views point into `code`.
void parse_code(std::string_view code, ParsedCode& out);
// Appends one section tokenized from `text` to `out`.
void tokenize_section(std::string_view text, ParsedCode& out);

inline bool is_placeholder(Kind k) { return k == Kind::DigitZero || k == Kind::DigitHash || k == Kind::DigitSpace; }

inline void append_literal(std::string& out, const Token& t) {
  out += t.text;
  if (t.close_bracket) out += ']';
}

// The widest digit field rendered: longer runs of placeholders are capped.
inline constexpr std::size_t kMaxField = 65'535;

}  // namespace vek::formats::detail
