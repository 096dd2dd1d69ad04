#pragma once
// The one call path of every registered function: name resolution, the
// argument-count check, and the lifting of scalar functions over arrays.
//
// The evaluator's own dispatch does the same steps around argument
// evaluation: lookup (unknown_function_error when nothing is found), then
// omitted_arg_value for each argument written as omitted, then
// check_arg_count on the evaluated list, then array_lift.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "vek/functions/registry.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::functions {

inline constexpr std::string_view kUnknownFunctionPrefix = "Unknown function '";
inline constexpr std::string_view kUnknownFunctionSuffix = "'";
inline constexpr std::string_view kRequiresAtLeast = " requires at least ";
inline constexpr std::string_view kAcceptsAtMost = " accepts at most ";
inline constexpr std::string_view kArgumentsGot = " argument(s), got ";

// Name error "Unknown function '<name>'", the name exactly as written.
types::CellValue unknown_function_error(std::string_view name_as_written);

// The value of an argument written as omitted at `position`: the function's
// default there, else the empty value.
types::CellValue omitted_arg_value(const RegisteredFunction& function, std::size_t position);

// The Value error of a wrong argument count, or none when `count` lies within
// the function's bounds. The minimum is tested first; the messages use the
// name as written.
std::optional<types::CellValue> check_arg_count(const RegisteredFunction& function,
                                                std::string_view name_as_written, std::size_t count);

// The kind of the first argument, in order, that is itself an error value at
// a position whose kind lets no error through (a Range or Scalar position of
// a criteria function's spec).
std::optional<types::CellErrorKind> first_argument_error(std::span<const types::CellValue> args,
                                                         const CriteriaArgSpec& spec) noexcept;

// Evaluates the function once, or once per element of the arrays that stand
// at lifted positions, gathering the results into an array. The argument
// count must already lie within the function's bounds.
types::CellValue array_lift(const RegisteredFunction& function, std::span<const types::CellValue> args);

// Checks the count (messages use `name_as_written`) and calls array_lift.
types::CellValue call_registered_function(const RegisteredFunction& function, std::string_view name_as_written,
                                          std::span<const types::CellValue> args);

// Resolves the name, checks the count and calls array_lift; every failure is
// an error value.
types::CellValue call_registry_function(std::string_view name, std::span<const types::CellValue> args);

}  // namespace vek::functions
