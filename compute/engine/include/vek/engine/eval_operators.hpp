#pragma once
// Operators on values: arithmetic, power, concatenation, comparison and the
// prefix and postfix operators, with the spreadsheet coercions, error
// propagation and element-wise array broadcasting. Pure functions of their
// operands: they never read cells and never fail with an engine error.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "vek/parser/ast.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::engine {

using parser::BinaryOperator;
using parser::UnaryOperator;
using types::CellArray;
using types::CellErrorKind;
using types::CellValue;

CellValue apply_binary_operator(BinaryOperator op, const CellValue& left, const CellValue& right);
CellValue apply_unary_operator(UnaryOperator op, const CellValue& operand);

// An error value carrying `message` as shared text.
CellValue error_with_message(CellErrorKind kind, std::string_view message);

// A number result: not finite gives #NUM!, negative zero becomes zero.
CellValue number_result(double x) noexcept;

// Three-way comparison of two non-error, non-array values, in the order the
// lookups match by (functions::compare_lookup_values): numbers after
// rounding to 15 significant digits, texts with ASCII letters lower-cased,
// Empty as 0, "" or FALSE against a number, text or boolean, otherwise by
// the kind order Empty, Number, Text, Boolean and checkbox (any checkbox
// equal to any boolean), Error, Array and Image.
int compare_operands(const CellValue& a, const CellValue& b);

// The longest text, in bytes of UTF-8, that concatenation builds: a longer
// result is #VALUE!. Far above any text a sheet holds, it only keeps a
// formula that doubles a text again and again from exhausting memory.
inline constexpr std::size_t kMaxConcatenationBytes = std::size_t{16} << 20;

// Whether a and b agree to 15 significant digits (the subtraction snap).
bool nearly_equal(double a, double b) noexcept;

}  // namespace vek::engine
