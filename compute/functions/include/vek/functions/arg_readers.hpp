#pragma once
// Readers of one argument of a call by its position, shared by the function
// families, on top of the value readers of text_args.hpp. An argument
// position beyond the call's arguments reads as the empty value.
#include <cstddef>
#include <expected>
#include <span>

#include "vek/functions/text_args.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::functions {

// A number argument: an error value is returned whole (kind and message);
// any other value is read by coerce_to_number, whose failure is a Value
// error without message. The number arguments of the engineering functions
// and of the date functions read this way (the date functions know it as
// number_arg_at).
std::expected<double, types::CellValue> number_arg(std::span<const types::CellValue> args, std::size_t index);

// A text argument: an error value is returned whole; any other value is
// read by coerce_to_text (an array gives a Value error without message).
std::expected<ArgText, types::CellValue> text_arg(std::span<const types::CellValue> args, std::size_t index);

// A number argument of the statistical and financial functions with a
// default: `fallback` when the argument is absent or empty, otherwise
// coerce_to_number (an error value gives its kind, its message dropped).
// Without a default that rule is coerce_to_number itself.
std::expected<double, types::CellErrorKind> number_arg_or(std::span<const types::CellValue> args, std::size_t index,
                                                          double fallback);

}  // namespace vek::functions
