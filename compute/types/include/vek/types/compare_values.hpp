#pragma once
// The total order of cell values used for sorting, lookups and duplicate
// tests.
#include <compare>
#include <cstdint>

namespace vek::types {

class CellValue;

// Orders by variant rank first: Null, Number, Text, Boolean and Control,
// Error, then Array and Image. Numbers compare after rounding to 15
// significant digits (round_for_ordering), texts by their full lower-case
// characters in code-point order (a prefix first), booleans and checkboxes by
// the truth value they stand for, FALSE first; every other pair of the same
// rank is equal. Allocates nothing.
std::weak_ordering compare_values(const CellValue& a, const CellValue& b);

// The number compare_values compares in place of x: x rounded half away from
// zero to 15 significant digits when 1e-6 <= |x| < 1e15, x itself otherwise
// (zero and values that are not finite included).
double round_for_ordering(double x) noexcept;

// A hash that agrees with compare_values: values that compare equal hash
// alike (every error alike, every array and image alike).
std::uint64_t ordering_hash(const CellValue& v) noexcept;

}  // namespace vek::types
