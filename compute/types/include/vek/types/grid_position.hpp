#pragma once
// A 0-based position on a sheet's grid, row first.
#include <cstdint>
#include <utility>

namespace vek::types {

struct GridPosition {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const GridPosition&, const GridPosition&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const GridPosition& p) {
    return H::combine(std::move(h), (std::uint64_t{p.row} << 32) | p.col);
  }
};

}  // namespace vek::types
