#pragma once
// A value read as a boolean, the rule shared by the logical, information and
// distribution functions.
#include <expected>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

// Number: TRUE unless zero. Text: "TRUE" or "FALSE" in any ASCII letter case,
// untrimmed, else Value. Boolean itself, checkbox its checked state, empty
// FALSE, an error its kind, an array or picture Value.
std::expected<bool, types::CellErrorKind> coerce_to_bool(const types::CellValue& value);

}  // namespace vek::functions
