#pragma once
// The total order of cell values used for sorting and lookups.
#include <compare>

namespace vek::types {

class CellValue;

// Orders by variant rank first: Null, Number, Text, Boolean and Control,
// Error, then Array and Image. Numbers compare after rounding to 15
// significant digits, texts by their full lower-case characters in code-point
// order (a prefix first), booleans false before true; every other pair of the
// same rank is equal.
std::weak_ordering compare_values(const CellValue& a, const CellValue& b);

}  // namespace vek::types
