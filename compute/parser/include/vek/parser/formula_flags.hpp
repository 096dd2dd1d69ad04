#pragma once
// What the engine asks of a formula or a sheet name: which kinds of function
// a formula calls, which of its references carry a sheet prefix, and whether
// a sheet name must be quoted inside a formula.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vek/parser/ast.hpp"

namespace vek::parser {

struct FunctionFlags {
  bool is_dynamic_array = false;
  bool is_volatile = false;
  friend bool operator==(const FunctionFlags&, const FunctionFlags&) = default;
};

// Sets the flags for every dynamic-array or volatile function the tree
// calls; flags already set stay set.
void scan_formula_function_flags(const ASTNode& tree, FunctionFlags& flags);

// One flag per reference of the formula, in walk order: true when the
// reference was written with a sheet (or workbook) prefix. None when the text
// does not parse or the number of references differs from `expected_count`.
std::optional<std::vector<bool>> reference_sheet_flags(std::string_view formula,
                                                       std::size_t expected_count);

// True when the sheet name must be written between apostrophes in a formula.
bool sheet_name_needs_quotes(std::string_view name) noexcept;

// An R1C1 column number at the start of `text`: digits up to the first
// non-digit, 1..16384; none when there is no digit, the value is 0 or it
// passes 16384. `consumed` receives the number of digits read.
std::optional<std::uint32_t> r1c1_column_number(std::string_view text,
                                                std::size_t& consumed) noexcept;

}  // namespace vek::parser
