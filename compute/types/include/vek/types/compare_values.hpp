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

// A value prepared for compare_values: its rank, its number, its truth
// value, or a view of its text. Keys are
// for comparing one value with many: compare_keys of two keys is
// compare_values of their values. A key made from a text lives no longer
// than that text.
class OrderKey {
 public:
  OrderKey() noexcept = default;  // the key of an empty value
  explicit OrderKey(const CellValue& v) noexcept;
  bool is_empty() const noexcept { return rank_ == 0; }
  friend std::weak_ordering compare_keys(const OrderKey& a, const OrderKey& b) noexcept;

 private:
  std::uint8_t rank_ = 0;  // as compare_values ranks the kinds, 0 to 5
  bool truth_ = false;
  std::uint32_t length_ = 0;
  union {
    double number_ = 0;
    const char* text_;
  };
};

// A hash that agrees with compare_values: values that compare equal hash
// alike (every error alike, every array and image alike).
std::uint64_t ordering_hash(const CellValue& v) noexcept;

}  // namespace vek::types
