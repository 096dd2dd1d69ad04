#pragma once
// The column store of a mirror sheet: per column, the values indexed by row.
//
// A column is a dense vector while its length stays within a bound set by
// the values it holds (kDenseFloor + kDensePerValue per non-empty value);
// past that bound it keeps only its non-empty values, by row, with the same
// length. So a few values far down many columns (from a snapshot, a peer's
// range view or a projection) cost memory in proportion to the values, not to
// the rows between them. A sparse column offers no slice: readers that want
// one take their general path, as for a missing column.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "vek/types/cell_value.hpp"

namespace vek::engine::mirror_detail {

using types::CellValue;

inline constexpr std::uint32_t kDenseFloor = 64;
inline constexpr std::uint32_t kDensePerValue = 16;

const CellValue& empty_value() noexcept;

class Column {
 public:
  Column() = default;
  // A column of `length` empty values, about to receive `expected_values`
  // non-empty ones (which decides its form up front).
  explicit Column(std::uint32_t length, std::uint32_t expected_values = 0);
  // A dense column taking the values as they are.
  static Column from_values(std::vector<CellValue> values);

  std::uint32_t length() const noexcept { return length_; }
  // The element at `row` (row < length()).
  const CellValue& at(std::uint32_t row) const {
    if (sparse_ == nullptr) return dense_[row];
    auto it = sparse_->find(row);
    return it == sparse_->end() ? empty_value() : it->second;
  }
  // The element at `row`, or null past the end.
  const CellValue* find(std::uint32_t row) const { return row < length_ ? &at(row) : nullptr; }
  // Stores a value at `row` (row < length()) and answers the previous one.
  CellValue replace(std::uint32_t row, CellValue value);
  // Lengthens the column with empty values (never shortens it).
  void grow_to(std::uint32_t length);
  std::optional<std::span<const CellValue>> dense_values() const {
    if (sparse_ != nullptr) return std::nullopt;
    return std::span<const CellValue>(dense_);
  }
  bool is_dense() const noexcept { return sparse_ == nullptr; }
  // Calls fn(row, value) for each non-empty value.
  template <class Fn>
  void for_each_value(Fn&& fn) const {
    if (sparse_ != nullptr) {
      for (const auto& [row, v] : *sparse_) fn(row, v);
      return;
    }
    for (std::uint32_t r = 0; r < length_; ++r)
      if (!dense_[r].is_null()) fn(r, dense_[r]);
  }

 private:
  static bool dense_fits(std::uint64_t length, std::uint64_t filled) noexcept {
    return length <= kDenseFloor + kDensePerValue * filled;
  }
  void make_sparse();
  void make_dense();

  std::vector<CellValue> dense_;
  std::unique_ptr<absl::flat_hash_map<std::uint32_t, CellValue>> sparse_;
  std::uint32_t length_ = 0;
  std::uint32_t filled_ = 0;  // non-empty values
};

}  // namespace vek::engine::mirror_detail
