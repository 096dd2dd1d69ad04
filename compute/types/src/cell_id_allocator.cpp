#include "vek/types/cell_id_allocator.hpp"

#include <limits>

#include "u128_words.hpp"
#include "vek/types/panic.hpp"

namespace vek::types {

std::expected<std::shared_ptr<CellIdAllocator>, std::string> CellIdAllocator::create(std::uint64_t client_id) {
  if (client_id == kVirtualCellIdHigh) return std::unexpected(std::string(kVirtualNamespaceClientIdMessage));
  return std::make_shared<CellIdAllocator>(client_id);
}

U128 CellIdAllocator::allocate_raw() {
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t current = next_.load(std::memory_order_relaxed);
  do {
    if (current == kLast) panic(kAllocatorExhaustedMessage);
  } while (!next_.compare_exchange_weak(current, current + 1, std::memory_order_relaxed));
  return make_u128(client_id_, current);
}

void CellIdAllocator::observe(U128 id) noexcept {
  const std::uint64_t low = u128_lo(id);
  const std::uint64_t target = low == std::numeric_limits<std::uint64_t>::max() ? low : low + 1;
  std::uint64_t current = next_.load(std::memory_order_relaxed);
  while (current < target && !next_.compare_exchange_weak(current, target, std::memory_order_relaxed)) {
  }
}

}  // namespace vek::types
