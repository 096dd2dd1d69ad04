#pragma once
// The shared source of fresh 128-bit ids for cells, rows and columns: the
// document's client id as high word, an atomic counter as low word.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "vek/types/ids.hpp"

namespace vek::types {

inline constexpr std::string_view kVirtualNamespaceClientIdMessage =
    "client_id collides with virtual CellId namespace";
// The counter reached its last value: handing out more would repeat ids.
inline constexpr std::string_view kAllocatorExhaustedMessage = "cell id allocator exhausted";

class CellIdAllocator {
 public:
  // Refuses the client id reserved for virtual cell ids. The counter starts at 1.
  static std::expected<std::shared_ptr<CellIdAllocator>, std::string> create(std::uint64_t client_id);

  explicit CellIdAllocator(std::uint64_t client_id, std::uint64_t next = 1) noexcept
      : client_id_(client_id), next_(next) {}
  CellIdAllocator(const CellIdAllocator&) = delete;
  CellIdAllocator& operator=(const CellIdAllocator&) = delete;

  std::uint64_t client_id() const noexcept { return client_id_; }
  // The low word the next allocation receives.
  std::uint64_t next() const noexcept { return next_.load(std::memory_order_relaxed); }

  // A fresh id (client id, counter). Panics once the counter is exhausted.
  U128 allocate_raw();
  CellId allocate() { return CellId{allocate_raw()}; }
  // Raises the counter to at least the id's low word + 1 (saturating); never lowers it.
  void observe(U128 id) noexcept;

 private:
  std::uint64_t client_id_;
  std::atomic<std::uint64_t> next_;
};

}  // namespace vek::types
