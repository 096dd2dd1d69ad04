#include "vek/pivot/pivot_result.hpp"

#include <algorithm>

namespace vek::pivot {

std::uint32_t grand_total_width(const PivotResult& result) noexcept {
  const PivotGrandTotals& g = result.grand_totals;
  std::size_t width = 1;
  if (g.grand) {
    width = g.grand->size();
  } else if (g.column && !g.column->empty()) {
    width = g.column->front().size();
  }
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(width, 1, UINT32_MAX));
}

}  // namespace vek::pivot
