#pragma once
// Structured references: Table[Column], Table[#Headers], Table[@Column],
// Table[[#This Row],[Column]], Table[[#Headers],[Jan]:[Mar]].
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vek/parser/ast.hpp"
#include "vek/parser/parse.hpp"

namespace vek::parser {

// Why a text is no structured reference: the message and the byte span of
// the offending part of the text.
struct StructuredRefFailure {
  std::string message;
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  // As a parser error of kind MalformedStructuredRef.
  FormulaParseError error() const;
};

// Reads a whole structured reference (table name and bracket group). Names
// and lists are placed in `arena`.
std::expected<StructuredRef, StructuredRefFailure> parse_structured_ref(std::string_view text,
                                                                        AstArena& arena);

// A special item written with its '#' ("#Headers", "#This Row"); none when
// it is no item.
std::optional<StructuredRefItem> parse_special_item(std::string_view text) noexcept;

// A column name as stored: trimmed, one enclosing pair of apostrophes
// removed, and [[, ]] and '' made single.
std::string unescape_column_name(std::string_view text);

}  // namespace vek::parser
