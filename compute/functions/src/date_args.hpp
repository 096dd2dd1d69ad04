#pragma once
// How the date and time functions read their arguments: the arguments each
// function checks first are looked at for errors in order, and the first is
// returned whole (kind and message); then the arguments convert in order,
// numbers by coerce_to_number, and the first failure is an error of its kind
// without message.
#include <algorithm>
#include <span>
#include <string>

#include "vek/functions/registry.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::functions::detail {

// The first error value among the first `checked` arguments.
inline const types::CellValue* checked_first_error(std::span<const types::CellValue> args,
                                                   std::size_t checked) noexcept {
  return first_error_arg(args.first(std::min(checked, args.size())));
}

// A Num error "<NAME>: <message><value>", the value as messages write numbers.
inline types::CellValue num_error_with(std::string_view name, std::string_view message, double value) {
  std::string text(name);
  text += ": ";
  text += message;
  text += message_number(value);
  return types::CellValue::error(types::CellErrorKind::Num, text);
}

// DATE, EDATE and EOMONTH given an argument that is still an array: the
// scalar body evaluated once per position of the largest array shape, each
// argument giving itself (not an array), its element there, or #N/A where
// its array does not reach. No array is stretched. None when no argument is
// an array.
std::optional<types::CellValue> element_wise(std::span<const types::CellValue> args, FunctionBody scalar);

}  // namespace vek::functions::detail
