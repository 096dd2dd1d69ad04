#pragma once
// The formula printer: a tree back to A1 text, without a leading '='. It
// reproduces the tree exactly and adds no parentheses of its own (grouping
// shows only where the tree holds Paren nodes). Every tree the parser builds
// prints to a text that parses back to the same tree: so a range operator's
// ':' gets a space before it where its operands would otherwise read as one
// reference, and an external name or a table column name that would read
// back differently is written between apostrophes.
#include <cstdint>
#include <string>
#include <string_view>

#include "vek/parser/ast.hpp"

namespace vek::parser {

// Appends the text of `node` to `out`.
void format_formula(const ASTNode& node, std::string& out);
std::string formula_text(const ASTNode& node);

// Appends one structured-reference specifier in its bracketed form
// ("[Amount]", "[Jan]:[Mar]", "[#This Row]", "[#Totals]").
void format_structured_specifier(const StructuredRefSpecifier& spec, std::string& out);

// The text of an infix operator ("+", "<>", a single space for Intersect).
std::string_view binary_operator_text(BinaryOperator op) noexcept;

// Column letters of a 0-based column index (0 -> "A", 26 -> "AA").
std::string col_letters(std::uint32_t col);

}  // namespace vek::parser
